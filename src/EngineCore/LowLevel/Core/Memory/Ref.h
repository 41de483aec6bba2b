// Shared ownership: RefCounter is the base of counted objects, and Ref<T> is one reference to such an object.
// The count is atomic; the object is destroyed on the thread that drops the last reference.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Memory.h"

#include <atomic>
#include <concepts>

namespace Corvane::EngineCore {

class RefCounter {
public:
    RefCounter(const RefCounter&) = delete;
    RefCounter& operator=(const RefCounter&) = delete;

    void AddRef() { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release()
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            Destroy();
    }
    uint32_t GetRefCount() const { return m_refCount.load(std::memory_order_relaxed); }

    // Counted objects are made by MakeRef. Deleting one passes the size of its most derived class.
    static void* operator new(size_t) = delete;
    static void operator delete(void* block, size_t size) { Memory::RawFree(block, size); }

protected:
    RefCounter() = default;
    virtual ~RefCounter() = default;

    // The last reference is gone. An object that a factory lists overrides this to leave the list first.
    virtual void Destroy();

private:
    std::atomic<uint32_t> m_refCount = 1;
};

// T is any class with AddRef and Release. A Ref converts to and from T*, so functions that only use an object take a
// plain pointer or reference, and functions that hand out a new reference return a Ref.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_object(object)
    {
        if (m_object)
            m_object->AddRef();
    }
    Ref(const Ref& other) : Ref(other.m_object) {}
    Ref(Ref&& other) noexcept : m_object(other.Detach()) {}

    template <class U>
    requires std::convertible_to<U*, T*> Ref(Ref<U> other) : m_object(other.Detach()) {}

    ~Ref()
    {
        if (m_object)
            m_object->Release();
    }

    // Holds the new object before the old one is released, so assigning the object already held is safe.
    Ref& operator=(Ref other) noexcept
    {
        std::swap(m_object, other.m_object);
        return *this;
    }

    // Takes over a reference that the caller already holds, such as the first one of a new object.
    static Ref Adopt(T* object)
    {
        Ref ref;
        ref.m_object = object;
        return ref;
    }
    [[nodiscard]] T* Detach() { return std::exchange(m_object, nullptr); }

    T* Get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    operator T*() const { return m_object; }

private:
    T* m_object = nullptr;
};

// Null when memory is exhausted.
template <class T, class... Args>
[[nodiscard]] Ref<T> MakeRef(Memory::Site site = {}, Args&&... args)
{
    return Ref<T>::Adopt(Memory::Alloc<T>(site, std::forward<Args>(args)...));
}

template <class T, class U>
Ref<T> StaticRefCast(Ref<U> ref)
{
    return Ref<T>::Adopt(static_cast<T*>(ref.Detach()));
}

} // namespace Corvane::EngineCore
