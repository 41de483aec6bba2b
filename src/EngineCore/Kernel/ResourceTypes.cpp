#include "EngineCore/Kernel/KernelServices.h"

#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

void RegisterResourceTypes(ResourceFactory& factory)
{
    // TODO(textures): factory.Register<GFXTexture>(), and likewise materials, clips, cubes and render maps.

    // TODO(fonts): fonts and pixel maps.

    factory.SetCreator(GFXMesh::kType, GFXMesh::Create);
    factory.SetCreator(GFXSkeleton::kType, GFXSkeleton::Create);

    // TODO(effects): particle systems and polygon trails.

    factory.Register<Script>();
    factory.Register<AIModel>();

    // TODO(animation): clips and banks.
    // TODO(sound): sounds, music and sound banks.
    // TODO(movie): movies.
    // TODO(hud): templates and cursors.
    // TODO(terrain): height maps.
}

} // namespace Corvane::EngineCore
