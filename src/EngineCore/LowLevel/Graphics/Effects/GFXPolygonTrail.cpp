#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrail.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersion = 1;

} // namespace

Ref<Resource> GFXPolygonTrail::Create()
{
    Ref<Resource> resource = MakeRef<GFXPolygonTrail>();
    if (!resource)
        Log::Error(LogCategory::None, "Not enougth memory to allocate polygon trail");
    return resource;
}

void GFXPolygonTrail::SetTexture(GFXTexture* texture)
{
    if (texture != GetTexture())
        SetModified(true);
    GFXEffectResource::SetTexture(texture);
}

void GFXPolygonTrail::TransferBody(File& file)
{
    TrailSettings& s = m_settings;
    file.Transfer(s.flags, s.maxPointCount, s.pointLifeTime, s.middleColorPosition, s.pointInterval);
    file.Transfer(s.colors, s.endWidth);
    TransferTexture(file);
}

bool GFXPolygonTrail::Load()
{
    File file;
    uint8_t version;
    if (!OpenForLoad(file, version, kVersion))
        return false;
    TransferBody(file);
    return FinishLoad(file);
}

bool GFXPolygonTrail::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;
    TransferBody(file);
    return FinishSave(file);
}

} // namespace Corvane::EngineCore
