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

// As wide as a pointer, because Lua carries it as one.
using ScriptHandle = uintptr_t;

class ScriptHandles {
public:
    static constexpr ScriptHandle kInvalid = 0xFFFFFFFF;

    // Always a new handle, also for a target that has one. kInvalid when memory is exhausted.
    ScriptHandle Create(HandleKind kind, void* target)
    {
        const uint32_t index = m_entries.Add({kind, target});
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
    void Invalidate(const void* target)
    {
        for (Entry& entry : m_entries) {
            if (entry.target == target)
                entry.target = nullptr;
        }
    }

    bool HasAny(HandleKind kind) const { return std::ranges::count(m_entries, kind, &Entry::kind) != 0; }
    uint32_t GetCount() const { return m_entries.GetCount(); }
    void Clear() { m_entries.RemoveAll(); }

private:
    struct Entry {
        HandleKind kind;
        void* target;
    };

    Array<Entry, MemoryTag::AI> m_entries;
};

} // namespace Corvane::EngineCore
