#include "EngineCore/LowLevel/Graphics/Textures/GFXTextureCube.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {
namespace {

constexpr uint8_t kVersion = 1;

} // namespace

Ref<Resource> GFXTextureCube::Create()
{
    Ref<GFXTextureCube> cube = MakeRef<GFXTextureCube>();
    if (!cube)
        Log::Error(LogCategory::None, "Not enougth memory to allocate texture cube.");
    return cube;
}

GFXTextureCube::GFXTextureCube() : Resource(kType)
{
    SetSavable(true);
}

bool GFXTextureCube::Load()
{
    File file;
    uint8_t version = 0;
    return OpenForLoad(file, version, kVersion) && FinishLoad(file);
}

bool GFXTextureCube::Save()
{
    File file;
    return OpenForSave(file, kVersion) && FinishSave(file);
}

} // namespace Corvane::EngineCore
