// The engine's growable array. It owns its items and moves them when it grows. Not synchronised.
// An operation that cannot get memory reports it and leaves the array as it was.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Memory.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"

#include <cassert>
#include <initializer_list>
#include <span>

namespace Corvane::EngineCore {

// "No such item": what searches and failed additions answer.
inline constexpr uint32_t kNoIndex = 0xFFFFFFFF;

template <class T, MemoryTag Tag = MemoryTag::General>
class Array {
public:
    using value_type = T;

    Array() = default;
    Array(std::initializer_list<T> items) { Append({items.begin(), items.size()}); }
    Array(const Array& other) { Append(other); }
    Array(Array&& other) noexcept { SwapWith(other); }
    ~Array() { RemoveAll(true); }

    Array& operator=(const Array& other) { return *this = Array(other); }
    Array& operator=(Array&& other) noexcept
    {
        Array(std::move(other)).SwapWith(*this);
        return *this;
    }

    uint32_t GetCount() const { return m_count; }
    uint32_t GetCapacity() const { return m_capacity; }
    bool IsEmpty() const { return m_count == 0; }

    T* GetData() { return m_items; }
    const T* GetData() const { return m_items; }
    T& operator[](size_t index) { return assert(index < m_count), m_items[index]; }
    const T& operator[](size_t index) const { return assert(index < m_count), m_items[index]; }
    T& GetLast() { return (*this)[m_count - 1]; }
    const T& GetLast() const { return (*this)[m_count - 1]; }

    // For range-for, <algorithm> and the conversion to std::span.
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

    // The index of the new item, or kNoIndex. The item may be one of this array's own.
    uint32_t Add(const T& item) { return Emplace(item); }
    uint32_t Add(T&& item) { return Emplace(std::move(item)); }

    template <class... Args>
    uint32_t Emplace(Args&&... args)
    {
        if (m_count == m_capacity) [[unlikely]]
            return GrowAndAdd(T(std::forward<Args>(args)...));
        ::new (m_items + m_count) T(std::forward<Args>(args)...);
        return m_count++;
    }

    // Appends value-initialised items. The index of the first, or kNoIndex.
    uint32_t AddEmpty(size_t count = 1)
    {
        if (count > kMaxCapacity - m_count)
            return kNoIndex;
        size_t capacity = m_capacity;
        while (capacity < m_count + count)
            capacity = NextCapacity(capacity);
        if (capacity != m_capacity && !Reallocate(capacity))
            return kNoIndex;
        std::uninitialized_value_construct_n(end(), count);
        return std::exchange(m_count, uint32_t(m_count + count));
    }

    bool AddIfNotPresent(const T& item) { return !Contains(item) && Add(item) != kNoIndex; }

    // The index of the first new item, or kNoIndex. Reserves exactly, so it is not for appending in a loop.
    uint32_t Append(std::span<const T> items)
    {
        const bool ownItems = !std::less()(items.data(), begin()) && std::less()(items.data(), end());
        const size_t ownOffset = ownItems ? items.data() - begin() : 0;
        if (!Reserve(items.size()))
            return kNoIndex;
        std::uninitialized_copy_n(ownItems ? begin() + ownOffset : items.data(), items.size(), end());
        return std::exchange(m_count, uint32_t(m_count + items.size()));
    }

    bool InsertAt(uint32_t index, T item)
    {
        if (index >= m_count)
            return index == m_count && Add(std::move(item)) != kNoIndex;
        if (m_count == m_capacity && !Grow())
            return false;
        ::new (end()) T(std::move(GetLast()));
        std::move_backward(begin() + index, end() - 1, end());
        m_items[index] = std::move(item);
        ++m_count;
        return true;
    }
    bool InsertEmptyAt(uint32_t index) { return InsertAt(index, T()); }

    void SetAt(uint32_t index, T item) { (*this)[index] = std::move(item); }
    void Swap(uint32_t first, uint32_t second)
    {
        if (first != second)
            std::swap((*this)[first], (*this)[second]);
    }

    // Does nothing unless the whole run lies inside the array.
    void RemoveAt(uint32_t index, uint32_t count = 1)
    {
        if (count == 0 || uint64_t(index) + count > m_count)
            return;
        std::move(begin() + index + count, end(), begin() + index);
        Truncate(m_count - count);
    }

    template <class Value>
    bool Remove(const Value& item)
    {
        const uint32_t index = Search(item);
        RemoveAt(index);
        return index != kNoIndex;
    }

    // One pass that keeps the order. The number of items removed.
    template <class Predicate>
    uint32_t RemoveIf(Predicate predicate)
    {
        const auto removed = uint32_t(end() - std::remove_if(begin(), end(), predicate));
        Truncate(m_count - removed);
        return removed;
    }

    bool RemoveLast()
    {
        if (IsEmpty())
            return false;
        Truncate(m_count - 1);
        return true;
    }

    void RemoveAll(bool releaseMemory = false)
    {
        Truncate(0);
        if (releaseMemory) {
            Memory::FreeArray(m_items, false);
            CountCapacity(0);
        }
    }

    // Drops items from the end, or appends value-initialised ones after reserving exactly.
    bool Resize(size_t count)
    {
        if (count > m_count)
            return Reserve(count - m_count) && AddEmpty(count - m_count) != kNoIndex;
        Truncate(uint32_t(count));
        return true;
    }

    // Makes room for that many *more* items.
    bool Reserve(size_t additional)
    {
        return additional <= m_capacity - m_count || (additional <= kMaxCapacity && Reallocate(m_count + additional));
    }

    // Adds that much capacity; 0 asks for the usual step.
    bool Grow(uint32_t additional = 0)
    {
        return Reallocate(additional ? size_t(m_capacity) + additional : NextCapacity(m_capacity));
    }

    void FreeExtra()
    {
        if (m_count < m_capacity)
            Reallocate(m_count);
    }

    // The index of the first equal item, or kNoIndex.
    template <class Value>
    uint32_t Search(const Value& item) const
    {
        const T* found = std::find(begin(), end(), item);
        return found == end() ? kNoIndex : uint32_t(found - begin());
    }

    template <class Value>
    bool Contains(const Value& item) const
    {
        return Search(item) != kNoIndex;
    }

private:
    static constexpr size_t kFirstCapacity = 4;
    static constexpr size_t kLinearGrowthStep = 1024;
    static constexpr size_t kMaxCapacity = kNoIndex - 1;

    static size_t NextCapacity(size_t capacity)
    {
        return capacity == 0 ? kFirstCapacity : capacity + std::min(capacity, kLinearGrowthStep);
    }

    bool Reallocate(size_t capacity)
    {
        T* items = nullptr;
        if (capacity > kMaxCapacity || !Memory::AllocArray(items, uint32_t(capacity), false, Tag))
            return false;
        if (items)
            std::uninitialized_move(begin(), end(), items);
        std::destroy(begin(), end());
        Memory::FreeArray(m_items, false);
        m_items = items;
        CountCapacity(capacity);
        return true;
    }

    void CountCapacity(size_t capacity)
    {
        if constexpr (Tag == MemoryTag::ScriptValues)
            ScriptMemory::CountValues((int64_t(capacity) - int64_t(m_capacity)) * int64_t(sizeof(T)));
        m_capacity = uint32_t(capacity);
    }

    [[gnu::noinline]] uint32_t GrowAndAdd(T&& item)
    {
        if (!Grow())
            return kNoIndex;
        ::new (end()) T(std::move(item));
        return m_count++;
    }

    // The count drops first, so an item's destructor that looks at this array finds it consistent.
    void Truncate(uint32_t count)
    {
        T* oldEnd = end();
        m_count = count;
        std::destroy(end(), oldEnd);
    }

    void SwapWith(Array& other) noexcept
    {
        std::swap(m_items, other.m_items);
        std::swap(m_count, other.m_count);
        std::swap(m_capacity, other.m_capacity);
    }

    T* m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

} // namespace Corvane::EngineCore
