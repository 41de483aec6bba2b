#include "EngineCore/HighLevel/Animation/AnimClip.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionJointIDs = 2;   // in place of the names
constexpr uint8_t kVersionJointNames = 3; // beside the identifiers
constexpr uint8_t kVersion = 4;

// The least that a channel takes: a 32-bit field and an empty section.
constexpr uint32_t kLeastChannelSize = 8;

} // namespace

Ref<Resource> AnimClip::Create()
{
    Ref<AnimClip> clip = MakeRef<AnimClip>(MemoryTag::Animations);
    if (!clip)
        Log::Error(LogCategory::None, "Not enougth memory to allocate anim clip");
    return clip;
}

AnimClip::AnimClip() : Resource(kType)
{
    SetSavable(true);
}

void AnimClip::RemoveAllChannels()
{
    m_channels.RemoveAll();
    SetModified(true);
}

bool AnimClip::AddChannel(uint32_t jointID, const String& name)
{
    if (!m_channels.AddEmpty(jointID))
        return false;
    m_channels.Get(jointID)->SetName(name);
    SetModified(true);
    return true;
}

void AnimClip::ComputeKeyFrameRange()
{
    m_firstKeyFrame = m_lastKeyFrame = 0;
    bool found = false;
    for (const AnimChannel& channel : m_channels.GetValues()) {
        for (const AnimTrack& track : channel.GetTracks().GetValues()) {
            const uint32_t count = track.GetKeysCount();
            if (count == 0)
                continue;
            const uint32_t first = track.GetKeyTimeAt(0), last = track.GetKeyTimeAt(count - 1);
            m_firstKeyFrame = found ? std::min(m_firstKeyFrame, first) : first;
            m_lastKeyFrame = found ? std::max(m_lastKeyFrame, last) : last;
            found = true;
        }
    }
}

bool AnimClip::Load()
{
    RemoveAllChannels();
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, kVersion))
        return false;

    const uint32_t count = file.ReadCount(kLeastChannelSize);
    for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
        uint32_t id = 0;
        String name;
        if (version >= kVersionJointIDs) {
            file >> id;
        } else {
            file >> name;
            id = Crc32::Compute(name.View());
        }
        if (version >= kVersionJointNames)
            file >> name;
        if (file.HasOverrun())
            break;
        if (!AddChannel(id, name)) {
            Log::WarningF(LogCategory::LoadSave, "Anim clip '%s' lists joint %08x twice", GetName().CStr(), id);
            return false;
        }
        m_channels.Get(id)->Load(file, version);
    }
    if (!FinishLoad(file))
        return false;
    ComputeKeyFrameRange();
    (void)LoadEditionData(); // optional: most clips have none
    return true;
}

bool AnimClip::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;
    file << m_channels.GetCount();
    for (uint32_t i = 0; i < m_channels.GetCount(); ++i) {
        const AnimChannel& channel = m_channels.GetAt(i);
        file << m_channels.GetKeyAt(i) << channel.GetName().View();
        channel.Save(file);
    }
    if (!FinishSave(file))
        return false;
    (void)SaveEditionData(); // false too for a clip that has none; the clip's own file is what counts
    return true;
}

uint32_t AnimClip::GetMemorySize() const
{
    uint32_t size = Resource::GetMemorySize();
    for (const AnimChannel& channel : m_channels.GetValues())
        size += channel.GetMemorySize();
    return size;
}

} // namespace Corvane::EngineCore
