#include "EngineCore/LowLevel/Graphics/Textures/GFXTextureClip.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <cmath>

namespace Corvane::EngineCore {
namespace {

constexpr uint8_t kVersionDuration = 2;
constexpr uint8_t kVersion = 2;

} // namespace

Ref<Resource> GFXTextureClip::Create()
{
    Ref<GFXTextureClip> clip = MakeRef<GFXTextureClip>();
    if (!clip)
        Log::Error(LogCategory::None, "Not enougth memory to allocate texture clip.");
    return clip;
}

GFXTextureClip::GFXTextureClip() : Resource(kType)
{
    SetSavable(true);
}

GFXTexture* GFXTextureClip::GetFrameAtTime(float time) const
{
    if (m_frames.IsEmpty())
        return nullptr;

    const float passes = time * Math::InvIfNotNull(m_duration);
    const auto index = Saturate<uint32_t>((passes - std::floor(passes)) * float(m_frames.GetCount()));
    return m_frames[index < m_frames.GetCount() ? index : 0];
}

bool GFXTextureClip::AddFrame(GFXTexture* texture)
{
    return texture && m_frames.Emplace(texture) != kNoIndex;
}

void GFXTextureClip::RemoveFrame(uint32_t index)
{
    m_frames.RemoveAt(index);
}

void GFXTextureClip::RemoveAllFrames()
{
    m_frames.RemoveAll();
}

bool GFXTextureClip::Load()
{
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, kVersion))
        return false;

    for (const String& name : file.Read<Array<String>>()) {
        if (!file.HasOverrun() && !AddFrame(GetFactory().GetReferencedResource<GFXTexture>(name)))
            Log::Warning(LogCategory::LoadSave, "Could not load texture");
    }
    if (version >= kVersionDuration)
        file >> m_duration;
    return FinishLoad(file);
}

bool GFXTextureClip::Reload()
{
    RemoveAllFrames();
    return Load();
}

bool GFXTextureClip::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;

    file << m_frames.GetCount();
    for (const GFXTexture* frame : m_frames)
        file << frame->GetNameForSave();
    file << m_duration;
    return FinishSave(file);
}

bool GFXTextureClip::GetReferencedResources(ResourceSearch& search) const
{
    bool added = false;
    for (const GFXTexture* frame : m_frames)
        added |= search.Add(frame);
    return added;
}

} // namespace Corvane::EngineCore
