// A fixed number of equal blocks, handed out and taken back in constant time. The block freed last is reused first.
// T is plain storage: the pool neither initialises nor destroys it. Not synchronised.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Memory.h"

#include <functional>

namespace Corvane::EngineCore {

template <class T, MemoryTag Tag = MemoryTag::General>
class Pool {
    static_assert(std::is_trivial_v<T>);

public:
    Pool() = default;
    Pool(const Pool&) = delete;
    Pool& operator=(const Pool&) = delete;
    ~Pool() { Destroy(); }

    bool Create(uint32_t capacity)
    {
        Destroy();
        if (!Memory::AllocArray(m_elements, capacity, false, Tag))
            return false;
        m_capacity = capacity;
        return true;
    }

    void Destroy()
    {
        Memory::FreeArray(m_elements, false);
        m_free = nullptr;
        m_capacity = m_touchedCount = m_usedCount = 0;
    }

    uint32_t GetCapacity() const { return m_capacity; }
    uint32_t GetUsedCount() const { return m_usedCount; }

    // Null when every block is in use.
    T* New()
    {
        if (m_usedCount == m_capacity)
            return nullptr;
        ++m_usedCount;
        Element* element = m_free ? std::exchange(m_free, m_free->nextFree) : m_elements + m_touchedCount++;
        return &element->item;
    }

    // False for a block that is not from this pool.
    bool Delete(void* item)
    {
        if (!Contains(item))
            return false;
        auto* element = static_cast<Element*>(item);
        element->nextFree = std::exchange(m_free, element);
        --m_usedCount;
        return true;
    }

    bool Contains(const void* item) const
    {
        constexpr std::less<const void*> less;
        return m_usedCount != 0 && !less(item, m_elements) && less(item, m_elements + m_capacity);
    }

private:
    union Element {
        T item;
        Element* nextFree;
    };

    Element* m_elements = nullptr;
    Element* m_free = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_touchedCount = 0; // elements past this were never handed out, so their pages cost no memory yet
    uint32_t m_usedCount = 0;
};

} // namespace Corvane::EngineCore
