#include "EngineCore/HighLevel/Animation/AnimCurve.h"

#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::EngineCore {

namespace {

// Keys took a 32-bit time from here on, in place of a 16-bit one.
constexpr uint8_t kVersionWideTimes = 4;

// The least that a track takes in a channel record: its type and an empty section.
constexpr uint32_t kLeastTrackSize = 8;

constexpr uint8_t kKeySizes[] = {0, 16, 20, 8, 12, 20};

} // namespace

void AnimCurve::SetCurveType(AnimCurveType type)
{
    m_type = type;
    m_keySize = ToUnderlying(type) < std::size(kKeySizes) ? kKeySizes[ToUnderlying(type)] : 0;
}

uint32_t AnimCurve::GetKeyTimeAt(uint32_t index) const
{
    uint32_t time;
    std::memcpy(&time, GetKeyAt(index), sizeof(time));
    return time;
}

bool AnimCurve::SearchKeys(float time, uint32_t& before, uint32_t& after) const
{
    before = after = kNoKey;
    const uint32_t count = GetKeysCount();
    if (count == 0)
        return false;
    if (time >= float(GetKeyTimeAt(count - 1))) {
        before = count - 1;
        return true;
    }
    // Written so that NaN lands here too: no key lies around it.
    if (!(time > float(GetKeyTimeAt(0)))) {
        after = 0;
        return true;
    }
    uint32_t low = 0, high = count;
    while (high != low + 1) {
        const uint32_t middle = (low + high) / 2;
        (time >= float(GetKeyTimeAt(middle)) ? low : high) = middle;
    }
    before = low;
    after = low + 1;
    return true;
}

bool AnimCurve::Load(File& file, uint8_t version)
{
    const FileSection section(file);
    if (!section) {
        file.SetOverrun();
        return true;
    }
    SetCurveType(file.Read<AnimCurveType>());
    m_keys.Empty();
    const uint32_t length = file.ReadCount(1);
    if (length == 0)
        return true;

    if (version >= kVersionWideTimes) {
        const std::span<const uint8_t> bytes = file.ReadBytes(length);
        if (!m_keys.AddData(bytes))
            file.SetOverrun();
        return true;
    }

    // Older keys are two bytes shorter. A type without a key size has none to read.
    if (m_keySize == 0)
        return true;
    const uint32_t storedSize = m_keySize - 2u;
    const uint32_t count = length / storedSize;
    const uint64_t size = uint64_t(count) * m_keySize;
    if (size > UINT32_MAX || !m_keys.Reserve(uint32_t(size))) {
        file.SetOverrun();
        return true;
    }
    for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
        const uint32_t time = file.Read<uint16_t>();
        const std::span<const uint8_t> value = file.ReadBytes(storedSize - 2u);
        if (value.empty())
            break;
        m_keys.AddData(sizeof(time), &time);
        m_keys.AddData(value);
    }
    return true;
}

bool AnimCurve::Save(File& file) const
{
    const FileSection section(file);
    file << m_type << m_keys.GetSize();
    file.WriteBuffer(m_keys.GetData(), 1, m_keys.GetSize());
    return true;
}

void AnimChannel::AddTrack(AnimTrack::Type type)
{
    const uint32_t number = ToUnderlying(type);
    if (m_tracks.AddEmpty(number) && number < 32)
        m_trackMask |= 1u << number;
}

const AnimTrack* AnimChannel::GetTrack(AnimTrack::Type type) const
{
    const uint32_t number = ToUnderlying(type);
    return number < 32 && (m_trackMask & (1u << number)) ? m_tracks.Get(number) : nullptr;
}

bool AnimChannel::Load(File& file, uint8_t version)
{
    const FileSection section(file);
    if (!section) {
        file.SetOverrun();
        return true;
    }
    const uint32_t count = file.ReadCount(kLeastTrackSize);
    for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
        const auto type = file.Read<AnimTrack::Type>();
        AddTrack(type);
        // Looked up by number, so that a type of 32 or more is loaded into its entry as well.
        AnimTrack* track = m_tracks.Get(ToUnderlying(type));
        if (!track) {
            file.SetOverrun();
            break;
        }
        *track = AnimTrack();
        track->Load(file, version);
    }
    return true;
}

bool AnimChannel::Save(File& file) const
{
    const FileSection section(file);
    file << m_tracks.GetCount();
    for (uint32_t i = 0; i < m_tracks.GetCount(); ++i) {
        file << m_tracks.GetKeyAt(i);
        m_tracks.GetAt(i).Save(file);
    }
    return true;
}

uint32_t AnimChannel::GetMemorySize() const
{
    uint32_t size = 0;
    for (const AnimTrack& track : m_tracks.GetValues())
        size += track.GetMemorySize();
    return size;
}

} // namespace Corvane::EngineCore
