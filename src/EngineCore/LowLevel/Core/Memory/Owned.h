// Owned<T>: the single owner of an object allocated through Memory. It is a std::unique_ptr, and is used like one.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Memory.h"

namespace Corvane::EngineCore {

// Remembers the size that was allocated, so that an Owned<Base> may hold a derived object.
struct OwnedDeleter {
    size_t size = 0;

    template <class T>
    void operator()(T* object) const
    {
        Memory::Free(object, size);
    }
};

template <class T>
using Owned = std::unique_ptr<T, OwnedDeleter>;

// Null when memory is exhausted.
template <class T, class... Args>
[[nodiscard]] Owned<T> MakeOwned(Memory::Site site = {}, Args&&... args)
{
    return Owned<T>(Memory::Alloc<T>(site, std::forward<Args>(args)...), OwnedDeleter{sizeof(T)});
}

} // namespace Corvane::EngineCore
