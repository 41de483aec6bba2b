#include "EngineCore/Kernel/KernelServices.h"

#include "EngineCore/HighLevel/Animation/AnimBank.h"
#include "EngineCore/HighLevel/HUD/HUDCursor.h"
#include "EngineCore/HighLevel/HUD/HUDTemplate.h"
#include "EngineCore/HighLevel/Sound/SoundBank.h"
#include "EngineCore/HighLevel/Terrain/TerrainHeightMap.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystem.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrail.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTextureClip.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTextureCube.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "EngineCore/LowLevel/Sound/SNDMusic.h"

namespace Corvane::EngineCore {

void RegisterResourceTypes(ResourceFactory& factory)
{
    factory.SetCreator(GFXTexture::kType, GFXTexture::Create);
    factory.SetCreator(GFXTextureClip::kType, GFXTextureClip::Create);
    factory.SetCreator(GFXTextureCube::kType, GFXTextureCube::Create);
    factory.SetCreator(GFXRenderMap::kType, GFXRenderMap::Create);
    factory.SetCreator(GFXMaterial::kType, GFXMaterial::Create);

    factory.SetCreator(GFXFont::kType, []() -> Ref<Resource> { return GFXFont::Create(GFXFontType::Texture); });
    factory.SetCreator(GFXPixelMap::kType, GFXPixelMap::Create);

    factory.SetCreator(GFXMesh::kType, GFXMesh::Create);
    factory.SetCreator(GFXSkeleton::kType, GFXSkeleton::Create);

    factory.SetCreator(GFXParticleSystem::kType, GFXParticleSystem::Create);
    factory.SetCreator(GFXPolygonTrail::kType, GFXPolygonTrail::Create);

    factory.Register<Script>();
    factory.Register<AIModel>();

    factory.SetCreator(AnimClip::kType, AnimClip::Create);
    factory.SetCreator(AnimBank::kType, AnimBank::Create);

    factory.SetCreator(SNDSound::kType, SNDSound::Create);
    factory.SetCreator(SNDMusic::kType, SNDMusic::Create);
    factory.SetCreator(SoundBank::kType, SoundBank::Create);

    factory.SetCreator(MOVMovie::kType, MOVMovie::Create);
    factory.SetCreator(HUDTemplate::kType, HUDTemplate::Create);
    factory.SetCreator(HUDCursor::kType, HUDCursor::Create);
    factory.SetCreator(TerrainHeightMap::kType, TerrainHeightMap::Create);
}

} // namespace Corvane::EngineCore
