#include "EngineCore/HighLevel/Animation/AnimBank.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionIndices = 2; // before, the index was the entry's place
constexpr uint8_t kVersion = kVersionIndices;

} // namespace

Ref<Resource> AnimBank::Create()
{
    Ref<AnimBank> bank = MakeRef<AnimBank>(MemoryTag::Animations);
    if (!bank)
        Log::Error(LogCategory::None, "Not enougth memory to allocate anim Bank");
    return bank;
}

AnimBank::AnimBank() : Resource(kType)
{
    SetSavable(true);
}

void AnimBank::RemoveAllClips()
{
    m_clips.RemoveAll();
    SetModified(true);
}

bool AnimBank::SetClip(uint32_t index, AnimClip* clip)
{
    if (Ref<AnimClip>* held = m_clips.Get(index)) {
        if (*held == clip)
            return true;
        if (clip)
            *held = clip;
        else
            m_clips.Remove(index);
    } else if (!clip) {
        return true;
    } else if (!m_clips.Add(index, Ref<AnimClip>(clip))) {
        return false;
    }
    SetModified(true);
    return true;
}

bool AnimBank::Load()
{
    RemoveAllClips();
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, kVersion))
        return false;

    const uint32_t count = file.ReadCount(version >= kVersionIndices ? 8 : 4);
    for (uint32_t position = 0; position < count && !file.HasOverrun(); ++position) {
        const uint32_t index = version >= kVersionIndices ? file.Read<uint32_t>() : position;
        const String name = file.Read<String>();
        if (file.HasOverrun())
            break;
        if (const Ref<AnimClip> clip = GetFactory().GetReferencedResource<AnimClip>(name.View()))
            SetClip(index, clip);
    }
    return FinishLoad(file);
}

bool AnimBank::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;
    file << m_clips.GetCount();
    for (uint32_t i = 0; i < m_clips.GetCount(); ++i)
        file << m_clips.GetKeyAt(i) << m_clips.GetAt(i)->GetNameForSave().View();
    return FinishSave(file);
}

bool AnimBank::GetReferencedResources(ResourceSearch& search) const
{
    bool added = false;
    for (const Ref<AnimClip>& clip : m_clips.GetValues())
        added |= search.Add(clip.Get());
    return added;
}

} // namespace Corvane::EngineCore
