// The engine's maps. Despite the name they do not hash: the keys lie in ascending order in one array, beside an array
// of values, and are found by bisection. Walking a table by index is therefore repeatable. Not synchronised.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <algorithm>
#include <functional>

namespace Corvane::EngineCore {

// `KeyView` is what a look-up takes, so that finding a string key allocates nothing.
template <class Key, class Value, MemoryTag Tag = MemoryTag::General, class KeyView = Key, class Less = std::less<>>
class HashTable {
public:
    HashTable() = default;
    HashTable(const HashTable& other) : m_keys(other.m_keys), m_values(other.m_values) { CountKeys(0, GetCount(), 1); }
    HashTable(HashTable&& other) noexcept = default;
    HashTable& operator=(const HashTable& other) { return *this = HashTable(other); }
    // The keys that this table held go with the table that took them, which counts them off.
    HashTable& operator=(HashTable&& other) noexcept
    {
        if (&other == this)
            return *this;
        HashTable old(std::move(*this));
        m_keys = std::move(other.m_keys);
        m_values = std::move(other.m_values);
        return *this;
    }
    ~HashTable() { CountKeys(0, GetCount(), -1); }

    uint32_t GetCount() const { return m_keys.GetCount(); }
    bool IsEmpty() const { return m_keys.IsEmpty(); }

    const Key& GetKeyAt(uint32_t index) const { return m_keys[index]; }
    Value& GetAt(uint32_t index) { return m_values[index]; }
    const Value& GetAt(uint32_t index) const { return m_values[index]; }

    std::span<const Key> GetKeys() const { return m_keys; }
    std::span<Value> GetValues() { return m_values; }
    std::span<const Value> GetValues() const { return m_values; }

    // The index of the first key that is not below `key`; the count when there is none.
    uint32_t SearchInsertionIndex(KeyView key) const
    {
        // Keys often arrive in ascending order.
        if (IsEmpty() || Less()(m_keys.GetLast(), key))
            return GetCount();
        return uint32_t(std::lower_bound(m_keys.begin(), m_keys.end(), key, Less()) - m_keys.begin());
    }

    // kNoIndex for an absent key.
    uint32_t SearchIndex(KeyView key) const
    {
        const uint32_t index = SearchInsertionIndex(key);
        return HoldsAt(index, key) ? index : kNoIndex;
    }

    bool Contains(KeyView key) const { return SearchIndex(key) != kNoIndex; }

    // Null for an absent key. The pointer lasts until the table next changes.
    const Value* Get(KeyView key) const
    {
        const uint32_t index = SearchIndex(key);
        return index == kNoIndex ? nullptr : &m_values[index];
    }
    Value* Get(KeyView key) { return const_cast<Value*>(std::as_const(*this).Get(key)); }

    // Never overwrites: false when the key is present or memory is exhausted.
    bool Add(KeyView key, Value value)
    {
        const uint32_t index = SearchInsertionIndex(key);
        if (HoldsAt(index, key) || !m_keys.InsertAt(index, Key(key)))
            return false;
        if (m_values.InsertAt(index, std::move(value)))
            return CountKeys(index, index + 1, 1), true;
        m_keys.RemoveAt(index);
        return false;
    }
    bool AddEmpty(KeyView key) { return Add(key, Value()); }

    // Never inserts: false when the key is absent.
    bool Set(KeyView key, Value value)
    {
        Value* slot = Get(key);
        if (slot)
            *slot = std::move(value);
        return slot != nullptr;
    }

    bool Remove(KeyView key) { return RemoveAt(SearchIndex(key)); }

    bool RemoveAt(uint32_t index)
    {
        if (index >= GetCount())
            return false;
        // The value dies once the table is whole again, because its destructor may look at the table.
        [[maybe_unused]] const Value removed = std::move(m_values[index]);
        CountKeys(index, index + 1, -1);
        m_keys.RemoveAt(index);
        m_values.RemoveAt(index);
        return true;
    }

    // One pass over the entries from `first` on, which is all of them by default. The predicate takes a key and its
    // value.
    template <class Predicate>
    void RemoveIf(Predicate predicate, uint32_t first = 0)
    {
        uint32_t kept = std::min(first, GetCount());
        for (uint32_t i = kept; i < GetCount(); ++i) {
            if (predicate(GetKeyAt(i), GetAt(i))) {
                CountKeys(i, i + 1, -1);
                continue;
            }
            m_keys.Swap(kept, i);
            m_values.Swap(kept++, i);
        }
        m_keys.RemoveAt(kept, m_keys.GetCount() - kept);
        m_values.RemoveAt(kept, m_values.GetCount() - kept);
    }

    void RemoveAll(bool releaseMemory = false)
    {
        CountKeys(0, GetCount(), -1);
        m_keys.RemoveAll(releaseMemory);
        m_values.RemoveAll(releaseMemory);
    }

    // Makes room for that many more entries.
    bool Reserve(size_t additional) { return m_keys.Reserve(additional) && m_values.Reserve(additional); }

private:
    // The texts of the keys of scripts' values count against the scripts' bound, as the arrays do.
    void CountKeys([[maybe_unused]] uint32_t first, [[maybe_unused]] uint32_t end, [[maybe_unused]] int sign) const
    {
        if constexpr (Tag == MemoryTag::ScriptValues && std::is_same_v<Key, String>) {
            int64_t bytes = 0;
            for (uint32_t i = first; i < end; ++i)
                bytes += m_keys[i].GetLength();
            ScriptMemory::CountValues(sign * bytes);
        }
    }

    bool HoldsAt(uint32_t insertionIndex, KeyView key) const
    {
        return insertionIndex < GetCount() && !Less()(key, m_keys[insertionIndex]);
    }

    Array<Key, Tag> m_keys;
    Array<Value, Tag> m_values;
};

// Shorter keys sort first. Saved files and scripts see this order.
struct ShorterFirst {
    bool operator()(std::string_view a, std::string_view b) const
    {
        return a.size() != b.size() ? a.size() < b.size() : a < b;
    }
};

template <class Value, MemoryTag Tag = MemoryTag::General>
using IntegerHashTable = HashTable<uint32_t, Value, Tag>;

template <class Value, MemoryTag Tag = MemoryTag::General>
using IntegerHashTable64 = HashTable<uint64_t, Value, Tag>;

template <class Value, MemoryTag Tag = MemoryTag::General>
using StringHashTable = HashTable<String, Value, Tag, std::string_view, ShorterFirst>;

// For look-ups only: its order depends on addresses and differs from run to run.
template <class Value, MemoryTag Tag = MemoryTag::General>
using PointerHashTable = HashTable<const void*, Value, Tag>;

} // namespace Corvane::EngineCore
