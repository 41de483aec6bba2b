// Objects in ascending order of their identifiers. It holds no references. Not synchronised.
//
// Games remove objects by the thousand and in any order, so a removal only leaves a hole. The holes are closed in one
// pass, when they outnumber the objects or when somebody asks for an object by its index.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"

namespace Corvane::EngineCore {

class Object;

class ObjectTable {
public:
    // Goes by identifier rather than by position, so the table may change in any way between two steps.
    class Cursor {
    public:
        Cursor() = default;
        explicit Cursor(const ObjectTable& table) : m_table(&table) {}

        // Null at the end.
        Object* Next()
        {
            const auto& entries = m_table->m_entries;
            if (m_position != 0 && !m_table->HasEntryAt(m_position - 1, m_lastID))
                m_position = m_table->FirstAbove(m_lastID);
            while (m_position < entries.GetCount()) {
                const Entry& entry = entries[m_position++];
                m_lastID = entry.id;
                if (entry.object)
                    return entry.object;
            }
            return nullptr;
        }

    private:
        const ObjectTable* m_table = nullptr;
        uint32_t m_position = 0;
        uint32_t m_lastID = 0;
    };

    // For range-for, with the cursor's tolerance of changes.
    class Iterator {
    public:
        explicit Iterator(const ObjectTable& table) : m_cursor(table), m_object(m_cursor.Next()) {}

        Object& operator*() const { return *m_object; }
        void operator++() { m_object = m_cursor.Next(); }
        bool operator==(std::default_sentinel_t) const { return m_object == nullptr; }

    private:
        Cursor m_cursor;
        Object* m_object;
    };

    Iterator begin() const { return Iterator(*this); }
    std::default_sentinel_t end() const { return {}; }

    // For a pass that adds and removes no objects, which then needs none of the cursor's care.
    template <class Function>
    void ForEach(Function function) const
    {
        for (const Entry& entry : m_entries) {
            if (entry.object)
                function(*entry.object);
        }
    }

    // The same, for a pass whose objects lie apart in memory: before an object, `lookAhead` may ask for what the pass
    // will read of those further on. It gets a function that returns the object a number of places on, up to its
    // `kReach`, or null in a hole; the last objects, which have too few after them, go without.
    template <class Function, class LookAhead>
    void ForEach(Function function, LookAhead lookAhead) const
    {
        const uint32_t count = m_entries.GetCount();
        for (uint32_t at = 0; at < count; ++at) {
            if (at + LookAhead::kReach < count)
                lookAhead([&](uint32_t distance) { return m_entries[at + distance].object; });
            if (Object* object = m_entries[at].object)
                function(*object);
        }
    }

    uint32_t GetCount() const { return m_entries.GetCount() - m_holeCount; }
    bool IsEmpty() const { return GetCount() == 0; }

    // Null when there is none.
    Object* GetAt(uint32_t index) const;
    Object* Find(uint32_t id) const;
    // The same, in constant time when the object is still at the index that it once had.
    Object* Find(uint32_t id, uint32_t formerIndex) const
    {
        return HasEntryAt(formerIndex, id) ? m_entries[formerIndex].object : Find(id);
    }
    // Replaces the list's contents and keeps its storage.
    void GetIDs(Array<uint32_t>& ids) const;

    // False when the identifier is taken or memory is exhausted.
    bool Add(uint32_t id, Object& object);
    void Remove(uint32_t id);
    // Frees the storage too.
    void RemoveAll();

private:
    struct Entry {
        uint32_t id;
        Object* object; // null in a hole
    };

    bool HasEntryAt(uint32_t index, uint32_t id) const
    {
        return index < m_entries.GetCount() && m_entries[index].id == id;
    }
    uint32_t FirstNotBelow(uint32_t id) const;
    uint32_t FirstAbove(uint32_t id) const;
    void CloseHoles() const;

    mutable Array<Entry> m_entries;
    mutable uint32_t m_holeCount = 0;
};

} // namespace Corvane::EngineCore
