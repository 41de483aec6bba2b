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

// A base class whose objects free themselves, as RefCounter's do: deleting one through its virtual destructor passes
// the size of its most derived class to the base's own `operator delete`, which gives the block back to Memory. An
// owner of such a base then remembers nothing, and is as small as a pointer, where many objects own one of each kind.
template <class T>
concept SelfSized = std::has_virtual_destructor_v<T> && requires(void* block, size_t size)
{
    T::operator delete(block, size);
};

struct SelfSizedDeleter {
    template <SelfSized T>
    void operator()(T* object) const
    {
        delete object;
    }
};

template <class T>
using OwnedSelfSized = std::unique_ptr<T, SelfSizedDeleter>;

// What MakeOwned made, as an owner of its base.
template <SelfSized Base, std::derived_from<Base> T>
OwnedSelfSized<Base> AsSelfSized(Owned<T> object)
{
    return OwnedSelfSized<Base>(object.release());
}

} // namespace Corvane::EngineCore
