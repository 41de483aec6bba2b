// A bounded first-in, first-out queue that allocates only in Create. Not synchronised.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"

namespace Corvane::EngineCore {

template <class T>
class Queue {
public:
    bool Create(uint32_t capacity)
    {
        Destroy();
        return m_slots.Resize(capacity);
    }

    void Destroy()
    {
        m_slots.RemoveAll(true);
        m_count = m_head = 0;
    }

    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_slots.GetCount(); }
    bool IsEmpty() const { return m_count == 0; }
    bool IsFull() const { return m_count == GetCapacity(); }

    // Counted from the front; null past the back.
    T* GetAt(uint32_t index) { return index < m_count ? &m_slots[SlotOf(index)] : nullptr; }
    const T* GetAt(uint32_t index) const { return index < m_count ? &m_slots[SlotOf(index)] : nullptr; }

    bool PushBack(T item)
    {
        if (IsFull())
            return false;
        m_slots[SlotOf(m_count++)] = std::move(item);
        return true;
    }

    void PopFirst()
    {
        if (IsEmpty())
            return;
        m_slots[m_head] = T();
        m_head = SlotOf(1);
        --m_count;
    }

    void Empty()
    {
        while (!IsEmpty())
            PopFirst();
        m_head = 0;
    }

private:
    uint32_t SlotOf(uint32_t index) const { return (m_head + index) % GetCapacity(); }

    Array<T> m_slots;
    uint32_t m_count = 0;
    uint32_t m_head = 0;
};

} // namespace Corvane::EngineCore
