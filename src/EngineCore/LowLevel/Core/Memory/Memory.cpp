#include "EngineCore/LowLevel/Core/Memory/Memory.h"

#include "EngineCore/LowLevel/Core/Memory/AddressSanitizer.h"

#include <atomic>
#include <cstdlib>
#include <mutex>
#include <sys/mman.h>

namespace Corvane::EngineCore::Memory {

namespace {

#ifdef CORVANE_ADDRESS_SANITIZER
constexpr bool kSmallBlocks = false;
#else
constexpr bool kSmallBlocks = true;
#endif

constexpr size_t kCountSize = sizeof(uint32_t);

constinit std::atomic<uint64_t> allocations = 0;
constinit std::atomic<uint64_t> releases = 0;
constinit std::atomic<size_t> usedBytes = 0;

// Small blocks, the many that objects and their parts are made of, come from one reserved region in kinds of 16 bytes
// each. The region is cut into spans of 16 KB that each serve one kind, so that the kind of a block follows from its
// address and no block carries a header. A kind hands out its freed blocks first, the last freed first, and otherwise
// the next blocks of its span: blocks made one after another lie together in the order they were made.
// A small game's blocks stay in the 4 KB pages that they touch. Past the first 4 MB the region asks for huge pages, so
// that the scene's walks over many objects need few TLB entries.
// The address sanitizer must see every block on its own, so with it all blocks come from malloc.
class SmallBlocks {
public:
    static constexpr size_t kLargest = 512;

    // Null when the region is spent or cannot be had.
    void* Take(size_t size)
    {
        const size_t kind = std::max<size_t>(1, (size + kGranule - 1) / kGranule);
        const std::lock_guard lock(m_mutex);
        Kind& state = m_kinds[kind - 1];
        if (FreeBlock* block = state.freed) {
            state.freed = block->next;
            return block;
        }
        if (state.next == state.end && !StartSpan(kind))
            return nullptr;
        return std::exchange(state.next, state.next + kind * kGranule);
    }

    // False for a block that is not from here.
    bool Give(void* block)
    {
        std::byte* const base = m_base.load(std::memory_order_acquire);
        const auto* bytes = static_cast<const std::byte*>(block);
        if (!base || bytes < base || bytes >= base + kRegionSize)
            return false;
        const std::lock_guard lock(m_mutex);
        Kind& state = m_kinds[m_spanKinds[(bytes - base) / kSpanSize] - 1];
        state.freed = ::new (block) FreeBlock{state.freed};
        return true;
    }

private:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kKindCount = kLargest / kGranule;
    static constexpr size_t kSpanSize = 16 << 10;
    static constexpr size_t kRegionSize = size_t(1) << 30;
    static constexpr size_t kHugePageSize = 2 << 20;
    static constexpr size_t kSmallPagesSize = 4 << 20;
    static_assert(kKindCount < 256);

    struct FreeBlock {
        FreeBlock* next;
    };

    struct Kind {
        FreeBlock* freed = nullptr;
        std::byte* next = nullptr;
        std::byte* end = nullptr;
    };

    bool StartSpan(size_t kind)
    {
        if (!m_base.load(std::memory_order_relaxed) && !Reserve())
            return false;
        if (m_spanCount == kRegionSize / kSpanSize)
            return false;
        const size_t blockSize = kind * kGranule;
        std::byte* const span = m_base.load(std::memory_order_relaxed) + m_spanCount * kSpanSize;
        m_spanKinds[m_spanCount++] = uint8_t(kind);
        m_kinds[kind - 1].next = span;
        m_kinds[kind - 1].end = span + kSpanSize / blockSize * blockSize;
        return true;
    }

    // The region is aligned on a huge page, and only its pages that are touched take memory.
    bool Reserve()
    {
        if (m_unavailable)
            return false;
        void* mapped = mmap(nullptr, kRegionSize + kHugePageSize, PROT_READ | PROT_WRITE,
                            MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (mapped == MAP_FAILED) {
            m_unavailable = true;
            return false;
        }
        auto* const start = static_cast<std::byte*>(mapped);
        const size_t lead = (kHugePageSize - reinterpret_cast<uintptr_t>(start) % kHugePageSize) % kHugePageSize;
        std::byte* const base = start + lead;
        if (lead != 0)
            munmap(start, lead);
        munmap(base + kRegionSize, kHugePageSize - lead);
#ifdef MADV_HUGEPAGE
        madvise(base + kSmallPagesSize, kRegionSize - kSmallPagesSize, MADV_HUGEPAGE);
#endif
        m_base.store(base, std::memory_order_release);
        return true;
    }

    std::mutex m_mutex;
    std::atomic<std::byte*> m_base = nullptr; // set once, and read without the lock by Give
    bool m_unavailable = false;
    uint32_t m_spanCount = 0;
    Kind m_kinds[kKindCount];
    uint8_t m_spanKinds[kRegionSize / kSpanSize] = {};
};

// Blocks may still be freed while the process exits, after every destructor has run.
static_assert(std::is_trivially_destructible_v<SmallBlocks>);
constinit SmallBlocks smallBlocks;

void* Obtain(size_t size, size_t accountedSize)
{
    void* block = kSmallBlocks && size <= SmallBlocks::kLargest ? smallBlocks.Take(size) : nullptr;
    if (!block)
        block = std::malloc(size);
    if (block) {
        allocations.fetch_add(1, std::memory_order_relaxed);
        usedBytes.fetch_add(accountedSize, std::memory_order_relaxed);
    }
    return block;
}

// The padding that aligns the items is not accounted.
size_t ArrayHeaderSize(size_t itemAlignment)
{
    return std::max(kCountSize, itemAlignment);
}

} // namespace

void* RawMalloc(size_t size, Site)
{
    return Obtain(size, size);
}

void RawFree(void* block, size_t size)
{
    if (!block)
        return;
    releases.fetch_add(1, std::memory_order_relaxed);
    usedBytes.fetch_sub(size, std::memory_order_relaxed);
    if (!smallBlocks.Give(block))
        std::free(block);
}

void* RawMallocArray(uint32_t count, size_t itemSize, size_t itemAlignment, Site)
{
    const size_t headerSize = ArrayHeaderSize(itemAlignment);
    const size_t itemBytes = count * itemSize;
    auto* block = static_cast<std::byte*>(Obtain(headerSize + itemBytes, kCountSize + itemBytes));
    if (!block)
        return nullptr;
    std::memcpy(block + headerSize - kCountSize, &count, kCountSize);
    return block + headerSize;
}

void RawFreeArray(void* items, size_t itemSize, size_t itemAlignment)
{
    RawFree(static_cast<std::byte*>(items) - ArrayHeaderSize(itemAlignment),
            kCountSize + GetArrayCount(items) * itemSize);
}

size_t GetUsedMemory()
{
    return usedBytes.load(std::memory_order_relaxed);
}

size_t GetUsedBlocks()
{
    const uint64_t released = releases.load(std::memory_order_relaxed);
    return GetAllocationCount() - released;
}

uint64_t GetAllocationCount()
{
    return allocations.load(std::memory_order_relaxed);
}

} // namespace Corvane::EngineCore::Memory
