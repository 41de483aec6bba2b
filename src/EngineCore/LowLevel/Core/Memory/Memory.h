// The engine's heap: every object, array and container buffer comes from here and is counted. Any thread may call it.
// These are the building blocks of Owned, Ref and the containers; other code holds memory through those.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <source_location>
#include <utility>

namespace Corvane::EngineCore {

// The domain that owns a block. 1 to 10 are reserved for debugging.
enum class MemoryTag : uint8_t {
    General = 0,
    AI = 11,
    Animations,
    Dynamics,
    Meshes,
    Messages,
    Navigation,
    Network,
    Sectoring,
    Shaders,
    Sounds,
    Strings,
    Terrain,
    Textures,
    EditorScripting,
    ScriptValues, // the tables and hash tables of scripts' values, which also count against the scripts' bound
};

namespace Memory {

// Who asks for a block. A bare tag converts to it and picks up the caller's file and line.
struct Site {
    constexpr Site(MemoryTag tag = MemoryTag::General, std::source_location where = std::source_location::current())
        : tag(tag), where(where)
    {}

    MemoryTag tag;
    std::source_location where;
};

// Null on failure, which the caller logs. RawFree takes back the size that was asked for.
[[nodiscard]] void* RawMalloc(size_t size, Site site = {});
void RawFree(void* block, size_t size);

size_t GetUsedMemory();
size_t GetUsedBlocks();
uint64_t GetAllocationCount(); // since the process started; it stands still across an allocation-free path

// Where a memory profiler attaches: tag names, memory held by devices, and the report at shutdown. Empty in this build.
inline void RegisterTagName(MemoryTag, const char*) {}
inline void TrackExternalAlloc(MemoryTag, size_t) {}
inline void TrackExternalFree(MemoryTag, size_t) {}
inline void TrackExternalUse(const void*, size_t) {}
inline void ReportStatistics() {}

template <class T, class... Args>
[[nodiscard]] T* Alloc(Site site, Args&&... args)
{
    static_assert(alignof(T) <= alignof(std::max_align_t));
    void* block = RawMalloc(sizeof(T), site);
    return block ? ::new (block) T(std::forward<Args>(args)...) : nullptr;
}

// `size` is that of the object as it was allocated, which may be of a class derived from T.
template <class T>
void Free(T*& object, size_t size = sizeof(T))
{
    T* doomed = std::exchange(object, nullptr);
    if (!doomed)
        return;
    const void* block = doomed;
    if constexpr (std::is_polymorphic_v<T>)
        block = dynamic_cast<const void*>(doomed);
    doomed->~T();
    RawFree(const_cast<void*>(block), size);
}

// An array block keeps its item count in the four bytes before item 0.
[[nodiscard]] void* RawMallocArray(uint32_t count, size_t itemSize, size_t itemAlignment, Site site);
void RawFreeArray(void* items, size_t itemSize, size_t itemAlignment);

inline uint32_t GetArrayCount(const void* items)
{
    uint32_t count;
    std::memcpy(&count, static_cast<const std::byte*>(items) - sizeof count, sizeof count);
    return count;
}

// A count of 0 succeeds with a null pointer.
template <class T>
[[nodiscard]] bool AllocArray(T*& items, uint32_t count, bool construct, Site site = {})
{
    static_assert(alignof(T) <= alignof(std::max_align_t));
    items = count ? static_cast<T*>(RawMallocArray(count, sizeof(T), alignof(T), site)) : nullptr;
    if constexpr (std::is_default_constructible_v<T>) {
        if (items && construct)
            std::uninitialized_value_construct_n(items, count);
    }
    return items || count == 0;
}

template <class T>
bool FreeArray(T*& items, bool destruct)
{
    if (!items)
        return false;
    if (destruct)
        std::destroy_n(items, GetArrayCount(items));
    RawFreeArray(std::exchange(items, nullptr), sizeof(T), alignof(T));
    return true;
}

// Ask for the cache lines of a block ahead of its use, a hint that changes nothing else. They must be inlined where
// they are used: a call that only gives hints looks to the compiler like one without effect, and is dropped.
[[gnu::always_inline]] inline void Prefetch(const void* block, size_t size)
{
    constexpr size_t kLineSize = 64;
    const auto* bytes = static_cast<const char*>(block);
#pragma GCC unroll 8
    for (size_t offset = 0; offset < size; offset += kLineSize)
        __builtin_prefetch(bytes + offset);
    __builtin_prefetch(bytes + size - 1);
}

// A field that lies within one line.
template <class T>
requires(sizeof(T) <= alignof(T)) [[gnu::always_inline]] inline void Prefetch(const T& field)
{
    __builtin_prefetch(&field);
}

} // namespace Memory
} // namespace Corvane::EngineCore
