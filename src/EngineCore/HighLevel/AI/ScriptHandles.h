// How scripts refer to engine objects: a handle is a 1-based index into this list, which the game's AIStack owns
// and empties when the outermost handler returns.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"

#include <array>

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

// As wide as a pointer, because Lua carries it as one.
using ScriptHandle = uintptr_t;

// The handles of one target are found through a table keyed by its address, so that whoever frees something pays
// for the handles to it alone, whatever else the scripts hold. The table answers no question of order.
class ScriptHandles {
public:
    static constexpr ScriptHandle kInvalid = 0xFFFFFFFF;

    // Always a new handle, also for a target that has one. kInvalid when memory is exhausted.
    ScriptHandle Create(HandleKind kind, void* target);

    // None for a value that is not a handle.
    HandleKind GetKind(ScriptHandle handle) const
    {
        return handle - 1 < m_entries.GetCount() ? m_entries[handle - 1].kind : HandleKind::None;
    }

    // Null unless it is a handle of that kind whose target still exists.
    void* Resolve(ScriptHandle handle, HandleKind kind) const
    {
        return kind != HandleKind::None && GetKind(handle) == kind && !m_entries[handle - 1].freed
                   ? m_entries[handle - 1].target
                   : nullptr;
    }

    // For whoever frees, during a call, something that a script may hold a handle to.
    void Invalidate(const void* target);

    bool HasAny(HandleKind kind) const { return m_countsByKind[uint8_t(kind)] != 0; }
    uint32_t GetCount() const { return m_entries.GetCount(); }
    // Keeps the storage, for the next call.
    void Clear();

private:
    struct Entry {
        HandleKind kind;
        bool freed;
        uint32_t previous; // the target's handle before this one, or kNoIndex
        void* target;      // kept once it is freed, as the key of its handles
    };

    // A slot names the newest entry of its key; it is free unless it is of the current generation.
    struct Slot {
        uint32_t generation;
        uint32_t entry;
    };

    static constexpr uint32_t kFirstSlotCount = 64;

    uint32_t FindSlot(const void* key) const;
    bool AddToIndex(uint32_t entry);
    bool GrowIndex();

    Array<Entry, MemoryTag::AI> m_entries;
    Array<Slot, MemoryTag::AI> m_slots; // a power of two of them, at most half of them taken
    uint32_t m_generation = 1;
    std::array<uint32_t, 17> m_countsByKind{};
};

} // namespace Corvane::EngineCore
