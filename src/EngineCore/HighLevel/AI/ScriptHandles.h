// How scripts refer to engine objects: a handle is a 1-based index into this list, which the game's AIStack owns
// and empties when the outermost handler returns.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"

namespace Corvane::EngineCore {

enum class HandleKind : uint8_t {
    None,
    Object = 2,
    User,
    Scene,
    HUDComponent,
    HUDAction,
    HUDTimer,
    Table,   // an AITable
    Server,  // the target is an identifier, not an address
    Session, // likewise
    HashTable,
    XMLObject,
    XMLElement,
    XMLAttribute,
    PixelMap,
    Mesh,
};
static_assert(uint8_t(HandleKind::Mesh) < 32, "a kind is a bit of a 32-bit mask");

// As wide as a pointer, because Lua carries it as one.
using ScriptHandle = uintptr_t;

// Making and reading a handle touches its entry alone. The handles of one target are found, once a call holds more
// than a few, through a table keyed by its address that the first freeing builds and each later one brings up to
// date, so that whoever frees something pays for the handles to it and for those made since the last freeing,
// whatever else the scripts hold. The table answers no question of order.
class ScriptHandles {
public:
    static constexpr ScriptHandle kInvalid = 0xFFFFFFFF;

    // Always a new handle, also for a target that has one. kInvalid when memory is exhausted.
    ScriptHandle Create(HandleKind kind, void* target)
    {
        const uint32_t index = m_entries.Add({kind, kNoIndex, target});
        return index == kNoIndex ? kInvalid : index + 1;
    }

    // None for a value that is not a handle.
    HandleKind GetKind(ScriptHandle handle) const
    {
        return handle - 1 < m_entries.GetCount() ? m_entries[handle - 1].kind : HandleKind::None;
    }

    // Null unless it is a handle of that kind whose target still exists.
    void* Resolve(ScriptHandle handle, HandleKind kind) const
    {
        return kind != HandleKind::None && GetKind(handle) == kind ? m_entries[handle - 1].target : nullptr;
    }

    // For whoever frees, during a call, something that a script may hold a handle to.
    void Invalidate(const void* target);

    bool HasAny(HandleKind kind) const;
    uint32_t GetCount() const { return m_entries.GetCount(); }
    // Keeps the storage, for the next call.
    void Clear()
    {
        m_entries.RemoveAll();
        if ((m_indexedCount | m_kindsSeen) != 0)
            Forget();
    }

private:
    struct Entry {
        HandleKind kind;
        uint32_t previous; // once indexed, the handle to the same address before this one, or kNoIndex
        void* target;      // null once freed
    };

    // A slot names the newest entry of its key that is not freed, or kNoIndex; it is free unless it is of the current
    // generation.
    struct Slot {
        uint32_t generation;
        uint32_t entry;
        const void* key;
    };

    static constexpr uint32_t kFirstSlotCount = 64;
    // Up to this many handles, a freeing looks at each of them rather than build the table.
    static constexpr uint32_t kScannedCount = 32;

    uint32_t FindSlot(const void* key) const;
    bool UpdateIndex();
    bool GrowIndex(uint32_t entryCount);
    void AddToIndex(uint32_t entry);
    void Forget(); // what the freeings of the call learnt of its entries

    Array<Entry, MemoryTag::AI> m_entries;
    Array<Slot, MemoryTag::AI> m_slots; // a power of two of them, at most half of them taken
    uint32_t m_indexedCount = 0;        // the entries before this one are in the table
    uint32_t m_generation = 1;
    // A bit for each kind among the entries before m_kindsSeen, brought up to date by HasAny.
    mutable uint32_t m_kinds = 0;
    mutable uint32_t m_kindsSeen = 0;
};

} // namespace Corvane::EngineCore
