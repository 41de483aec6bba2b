// The engine's growable array. It owns its items and moves them when it grows. Not synchronised.
// An operation that cannot get memory reports it and leaves the array as it was.
//
// Every item type tolerates being moved by a byte copy, so an insertion or a removal moves the items beside it as one
// block, and on the shorter side: the storage may keep room in front of the first item as well as behind the last, so
// that filling or emptying an array from the front costs no more than from the back. An array is a pointer and two
// counts: what it knows of that room lies in the storage itself (see GetFront).
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Memory.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"

#include <cassert>
#include <cstring>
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
    // Every slot of the storage, those in front of the first item as well: what the array holds in memory.
    uint32_t GetSlotCount() const { return GetSlots(); }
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
        if (count > m_capacity - m_count) {
            const uint32_t front = GetFront();
            if (front != 0 && front >= m_count)
                SlideToFront();
        }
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
        const bool frontIsShorter = index < m_count - index;
        uint32_t front = GetFront();
        if (front != 0 && !CanLeaveInFront(front - 1) && m_count == m_capacity)
            SlideToFront(), front = 0;
        if (front == 0 && m_count == m_capacity) {
            // The new room goes in front only where it can hold the word there, before the insertion and after it.
            const size_t capacity = NextCapacity(m_capacity);
            const size_t room = capacity - m_count;
            if (!Reallocate(capacity, frontIsShorter && CanLeaveInFront(room) && CanLeaveInFront(room - 1)))
                return false;
            front = GetFront();
        }
        if (front != 0 && CanLeaveInFront(front - 1) && (frontIsShorter || m_count == m_capacity)) {
            MoveBytes(begin() - 1, begin(), index);
            PlaceItems(m_items - front, front - 1, size_t(front) + m_capacity);
        } else {
            MoveBytes(begin() + index + 1, begin() + index, m_count - index);
        }
        ::new (m_items + index) T(std::move(item));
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
        // The run goes to whichever end is nearer and dies there once the array is whole without it, because an
        // item's destructor may look at this array. At the front, its last items make way for the word in front of
        // the first item that stays, so they die from a copy of theirs.
        const uint32_t after = m_count - index - count;
        const uint32_t front = index < after ? GetFront() : 0;
        if (after == 0) {
            Truncate(index);
        } else if (index < after && CanLeaveInFront(size_t(front) + count)) {
            T* run = begin();
            RotateBytes(begin(), begin() + index, begin() + index + count);
            const uint32_t held = std::min(count, kLeastFront);
            alignas(T) std::byte heldItems[kLeastFront * sizeof(T)];
            std::memcpy(heldItems, static_cast<const void*>(run + count - held), held * sizeof(T));
            PlaceItems(run - front, size_t(front) + count, size_t(front) + m_capacity);
            m_count -= count;
            std::destroy_n(run, count - held);
            std::destroy_n(std::launder(reinterpret_cast<T*>(heldItems)), held);
        } else {
            RotateBytes(begin() + index, begin() + index + count, end());
            Truncate(m_count - count);
        }
        if (m_count == 0)
            SlideToFront();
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

    // Room left in front of the items stays there until the array next needs it.
    void RemoveAll(bool releaseMemory = false)
    {
        Truncate(0);
        if (releaseMemory) {
            CountSlots(0);
            FreeBlock();
            m_capacity = 0;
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

    // Makes room for that many *more* items at the end.
    bool Reserve(size_t additional)
    {
        if (additional <= m_capacity - m_count)
            return true;
        if (additional <= size_t(GetFront()) + m_capacity - m_count) {
            SlideToFront();
            return true;
        }
        return additional <= kMaxCapacity && Reallocate(m_count + additional);
    }

    // Adds that much capacity at the end; 0 asks for the usual step.
    bool Grow(uint32_t additional = 0)
    {
        return Reallocate(additional ? size_t(m_capacity) + additional : NextCapacity(m_capacity));
    }

    void FreeExtra()
    {
        if (m_count < m_capacity || GetFront() != 0)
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
    static constexpr size_t kLeastStep = 1024;
    static constexpr size_t kStepShare = 4; // of the capacity, once that is more than a step
    static constexpr size_t kMaxCapacity = kNoIndex - 1;
    // Room in front of the first item is none or at least this many slots, enough for the word it holds.
    static constexpr uint32_t kLeastFront = uint32_t((sizeof(uint32_t) + sizeof(T) - 1) / sizeof(T));

    static constexpr bool CanLeaveInFront(size_t front) { return front == 0 || front >= kLeastFront; }

    // The word in front of the first item always holds the number of slots of the whole storage: where the items start
    // the storage it is the count that the allocator keeps there, and elsewhere a copy in the free room in front of
    // them. The free slots in front are that number less those from the first item on.
    uint32_t GetSlots() const { return m_items ? Memory::GetArrayCount(m_items) : 0; }
    uint32_t GetFront() const { return GetSlots() - (m_items ? m_capacity : 0); }

    // The items start `front` slots into the storage `block` of `slots` slots.
    void PlaceItems(T* block, size_t front, size_t slots)
    {
        m_items = block + front;
        m_capacity = uint32_t(slots - front);
        if (front != 0) {
            const auto word = uint32_t(slots);
            std::memcpy(reinterpret_cast<std::byte*>(m_items) - sizeof word, &word, sizeof word);
        }
    }

    // Doubles up to 1,024 items, then adds 1,024 up to 4,096 and a quarter from there on, so that an array filled one
    // item at a time moves each item a few times at most while its spare room stays small.
    static size_t NextCapacity(size_t capacity)
    {
        if (capacity == 0)
            return kFirstCapacity;
        const size_t leastStep = std::min(capacity, kLeastStep);
        size_t step = std::max(capacity / kStepShare, leastStep);
        // What scripts fill takes no more room past their bound than a step of 1,024 would.
        if constexpr (Tag == MemoryTag::ScriptValues)
            step = std::max(std::min(step, ScriptMemory::GetRoomForValues() / sizeof(T)), leastStep);
        return capacity + step;
    }

    // Room for `capacity` items from the first on; the new room lies in front of the items when `atFront` is set. The
    // items left behind die once the array holds the new storage, because their destructors may look at it.
    bool Reallocate(size_t capacity, bool atFront = false)
    {
        const size_t front = atFront ? capacity - m_count : 0;
        T* block = nullptr;
        if (capacity > kMaxCapacity || !Memory::AllocArray(block, uint32_t(capacity), false, Tag))
            return false;
        if (block)
            std::uninitialized_move(begin(), end(), block + front);
        CountSlots(capacity);
        T* const leftItems = m_items;
        T* leftBlock = m_items ? m_items - GetFront() : nullptr;
        if (block)
            PlaceItems(block, front, capacity);
        else
            m_items = nullptr, m_capacity = 0;
        std::destroy_n(leftItems, m_count);
        Memory::FreeArray(leftBlock, false);
        return true;
    }

    void FreeBlock()
    {
        T* block = m_items ? m_items - GetFront() : nullptr;
        Memory::FreeArray(block, false);
        m_items = nullptr;
    }

    // Before the storage changes to one of `slots` slots.
    void CountSlots(size_t slots) const
    {
        if constexpr (Tag == MemoryTag::ScriptValues)
            ScriptMemory::CountValues((int64_t(slots) - int64_t(GetSlots())) * int64_t(sizeof(T)));
    }

    void SlideToFront()
    {
        const uint32_t front = GetFront();
        if (front == 0)
            return;
        MoveBytes(m_items - front, m_items, m_count);
        m_items -= front;
        m_capacity += front;
    }

    static void MoveBytes(T* to, const T* from, size_t count)
    {
        if (count != 0)
            std::memmove(static_cast<void*>(to), static_cast<const void*>(from), count * sizeof(T));
    }

    // Exchanges the runs [first, middle) and [middle, last) as bytes. A run of one item, the common case, moves the
    // other in one block.
    static void RotateBytes(T* first, T* middle, T* last)
    {
        std::byte held[sizeof(T)];
        if (middle - first == 1) {
            std::memcpy(held, static_cast<const void*>(first), sizeof(T));
            MoveBytes(first, middle, last - middle);
            std::memcpy(static_cast<void*>(last - 1), held, sizeof(T));
        } else if (last - middle == 1) {
            std::memcpy(held, static_cast<const void*>(middle), sizeof(T));
            MoveBytes(first + 1, first, middle - first);
            std::memcpy(static_cast<void*>(first), held, sizeof(T));
        } else {
            const auto bytes = [](T* item) { return reinterpret_cast<std::byte*>(item); };
            std::rotate(bytes(first), bytes(middle), bytes(last));
        }
    }

    // An array that is emptied from the front as it fills at the back, as a queue is, takes back the room in front
    // once it is at least as much as the items need, and otherwise grows by the whole of its storage.
    [[gnu::noinline]] uint32_t GrowAndAdd(T&& item)
    {
        const uint32_t front = GetFront();
        if (front != 0 && front >= m_count)
            SlideToFront();
        else if (!Reallocate(NextCapacity(size_t(front) + m_capacity)))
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
    uint32_t m_capacity = 0; // from the first item on
};

} // namespace Corvane::EngineCore
