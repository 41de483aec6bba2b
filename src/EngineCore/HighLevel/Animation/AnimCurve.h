// The keyed motion of one joint in a clip. An AnimCurve is a run of keys, each a key-frame time and a value, packed
// back to back in one buffer and kept in ascending time order. An AnimTrack is a curve that drives one kind of motion,
// and an AnimChannel holds a joint's tracks. A channel owns its tracks, and a clip owns its channels. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Math/Quaternion.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <cstring>

namespace Corvane::EngineCore {

class File;

// What every key of a curve holds after its time. Only the first two are ever evaluated; the others are kept.
enum class AnimCurveType : uint8_t { None, Vector3, Quaternion, Bytes4, Bytes8, Bytes16 };

// How a curve of each evaluated value type is read and blended.
template <class Value>
struct AnimValue;

template <>
struct AnimValue<Vector3> {
    static constexpr AnimCurveType kCurveType = AnimCurveType::Vector3;
    static Vector3 Interpolate(const Vector3& from, const Vector3& to, float factor)
    {
        return from + (to - from) * factor;
    }
};

template <>
struct AnimValue<Quaternion> {
    static constexpr AnimCurveType kCurveType = AnimCurveType::Quaternion;
    // Along the shorter arc, and not renormalised.
    static Quaternion Interpolate(const Quaternion& from, const Quaternion& to, float factor)
    {
        return Quaternion::FromSlerp(from, to, factor);
    }
};

class AnimCurve {
public:
    static constexpr uint32_t kNoKey = 0xFFFFFFFF;

    AnimCurveType GetCurveType() const { return m_type; }
    // Also sets the key size. A type outside the known ones has keys of no size, so the curve counts none.
    void SetCurveType(AnimCurveType type);
    uint8_t GetKeySize() const { return m_keySize; }
    uint32_t GetKeysCount() const { return m_keySize ? m_keys.GetSize() / m_keySize : 0; }
    uint32_t GetKeyTimeAt(uint32_t index) const;
    // Of a curve of the value's own type.
    template <class Value>
    void GetKeyValueAt(uint32_t index, Value& value) const;

    // The keys, for a writer that appends them in time order.
    Buffer& GetKeys() { return m_keys; }
    const Buffer& GetKeys() const { return m_keys; }

    // The keys around a time: before's time is at most the time, and after's is above it. At or past the last key
    // only before is set, and before the first key (or at a time that is not a number) only after.
    bool SearchKeys(float time, uint32_t& before, uint32_t& after) const;
    // False, with the value untouched, for a curve of another type or one without keys.
    template <class Value>
    bool Evaluate(float time, Value& value) const;

    // One section. Files before version 4 stored 16-bit times.
    bool Load(File& file, uint8_t version);
    bool Save(File& file) const;
    uint32_t GetMemorySize() const { return m_keys.GetSize(); }

private:
    const uint8_t* GetKeyAt(uint32_t index) const { return m_keys.GetData() + size_t(index) * m_keySize; }

    AnimCurveType m_type = AnimCurveType::None;
    uint8_t m_keySize = 0;
    Buffer m_keys;
};

class AnimTrack : public AnimCurve {
public:
    // The kind of motion, which keys a channel's tracks. Files may hold any number.
    enum class Type : uint32_t { Translation = 1, Rotation, Scale };
};

class AnimChannel {
public:
    using Tracks = IntegerHashTable<AnimTrack, MemoryTag::Animations>;

    // Adding a type that is there already changes nothing.
    void AddTrack(AnimTrack::Type type);
    // Null for a type that was never added, and for any type from 32 on, which is kept and saved but never found.
    const AnimTrack* GetTrack(AnimTrack::Type type) const;
    AnimTrack* GetTrack(AnimTrack::Type type) { return const_cast<AnimTrack*>(std::as_const(*this).GetTrack(type)); }
    const Tracks& GetTracks() const { return m_tracks; }

    const String& GetName() const { return m_name; }
    void SetName(const String& name) { m_name = name; }

    // One section. A type listed twice keeps the later record.
    bool Load(File& file, uint8_t version);
    bool Save(File& file) const;
    uint32_t GetMemorySize() const;

private:
    uint32_t m_trackMask = 0; // bit t for a type t below 32 that was added
    Tracks m_tracks;
    String m_name;
};

template <class Value>
void AnimCurve::GetKeyValueAt(uint32_t index, Value& value) const
{
    static_assert(sizeof(Value) % 4 == 0);
    // The buffer has no alignment to offer, and the value's words are copied one by one.
    std::memcpy(&value, GetKeyAt(index) + sizeof(uint32_t), sizeof(Value));
}

template <class Value>
bool AnimCurve::Evaluate(float time, Value& value) const
{
    uint32_t before, after;
    if (m_type != AnimValue<Value>::kCurveType || !SearchKeys(time, before, after))
        return false;
    if (before == kNoKey) {
        GetKeyValueAt(after, value);
    } else if (after == kNoKey) {
        GetKeyValueAt(before, value);
    } else {
        const float first = float(GetKeyTimeAt(before));
        const float factor = (time - first) * Math::InvIfNotNull(float(GetKeyTimeAt(after)) - first);
        Value from, to;
        GetKeyValueAt(before, from);
        GetKeyValueAt(after, to);
        value = AnimValue<Value>::Interpolate(from, to, factor);
    }
    return true;
}

} // namespace Corvane::EngineCore
