#include "EngineCore/LowLevel/Core/Memory/Memory.h"

#include "EngineCore/LowLevel/Core/Memory/AddressSanitizer.h"

#include <array>
#include <atomic>
#include <cstdio>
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
// each. The region is cut into spans of 16 KB that each serve one kind at a time, so that the kind of a block follows
// from its address and no block carries a header. Every span keeps its own freed blocks. A kind takes from the span
// that a block was last freed to: its freed blocks first, the last freed first, and otherwise the blocks after those
// handed out, so that blocks made one after another lie together in the order they were made.
// A span that becomes empty goes to a pool that every kind takes spans from, once its kind takes from another span.
// The pool keeps the pages of empty spans up to a quarter of the bytes in the blocks in use, at least a megabyte's, and
// more for a game that asks again for pages that it gave back; it gives the pages of further empty spans back to the
// system, and keeps their addresses.
// A small game's blocks stay in the 4 KB pages that they touch. Past the first 4 MB the region asks for huge pages, so
// that the scene's walks over many objects need few TLB entries.
// A freed block carries a seal made from its address, and a block that is freed twice stops the process. So does one
// whose span has since gone to the pool or to another kind, where its address is not that of a block handed out.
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
        if (state.first == kNone && !StartSpan(kind))
            return nullptr;
        const uint32_t index = state.first;
        Span& span = m_spans[index];
        FreeBlock* block = span.freed;
        if (block) {
            span.freed = block->next;
        } else {
            block = reinterpret_cast<FreeBlock*>(SpanStart(index) + span.end);
            span.end += uint16_t(kind * kGranule);
        }
        block->seal = 0;
        m_usedGranules += uint32_t(kind);
        if (++span.used == kCapacities[kind - 1])
            Unlink(state, index);
        return block;
    }

    // False for a block that is not from here.
    bool Give(void* block)
    {
        std::byte* const base = m_base.load(std::memory_order_acquire);
        const auto* bytes = static_cast<const std::byte*>(block);
        if (!base || bytes < base || bytes >= base + kRegionSize)
            return false;
        const auto index = uint32_t((bytes - base) / kSpanSize);
        const auto offset = uint32_t((bytes - base) % kSpanSize);
        auto* const freed = static_cast<FreeBlock*>(block);
        const std::lock_guard lock(m_mutex);
        Span& span = m_spans[index];
        // A span in the pool, as one that serves no kind, has none in use.
        if (span.used == 0 || offset >= span.end || !IsBlockStart(offset, span.kind) ||
            (freed->seal == Seal(freed) && IsFreed(span, freed)))
            FreedTwice(block);
        freed->next = span.freed;
        freed->seal = Seal(freed);
        span.freed = freed;
        m_usedGranules -= span.kind;
        Kind& state = m_kinds[span.kind - 1];
        if (span.used-- != kCapacities[span.kind - 1] && state.first == index)
            return true;
        // The span of the last freed block is taken from first. A kind keeps one empty span at most, the first.
        if (span.used != kCapacities[span.kind - 1] - 1)
            Unlink(state, index);
        if (state.first != kNone && m_spans[state.first].used == 0)
            Retire(state, state.first);
        PushFront(state, index);
        return true;
    }

private:
    static constexpr size_t kGranule = 16;
    static constexpr size_t kKindCount = kLargest / kGranule;
    static constexpr size_t kSpanSize = 16 << 10;
    static constexpr size_t kRegionSize = size_t(1) << 30;
    static constexpr size_t kSpanCount = kRegionSize / kSpanSize;
    static constexpr size_t kHugePageSize = 2 << 20;
    static constexpr size_t kSmallPagesSize = 4 << 20;
    // Empty spans whose pages are kept: a share of the bytes in use, and at least the floor. Pages that were given back
    // and are wanted again show a game that frees and makes that much in turn, as it loads and unloads or makes and
    // destroys objects in every frame; the pool then keeps more, up to the most growth.
    static constexpr uint32_t kPooledFloor = (1 << 20) / kSpanSize;
    static constexpr uint32_t kPooledShare = 4; // one empty span kept for this many spans' worth of bytes in use
    static constexpr uint32_t kPooledGrowthMost = (24 << 20) / kSpanSize;
    static constexpr uintptr_t kSealKey = 0x9e3779b97f4a7c15;
    static_assert(kKindCount < 256);

    // Span 0 is never used, so that 0 can stand for none.
    static constexpr uint32_t kNone = 0;

    static constexpr auto kCapacities = [] {
        std::array<uint16_t, kKindCount> capacities{};
        for (size_t kind = 1; kind <= kKindCount; ++kind)
            capacities[kind - 1] = uint16_t(kSpanSize / (kind * kGranule));
        return capacities;
    }();

    // An offset n in a span is a multiple of the block size d exactly when n * ceil(2^64 / d), taken modulo 2^64, is
    // below ceil(2^64 / d): a multiplication where a division would take tens of cycles.
    static constexpr auto kBlockStartFactors = [] {
        std::array<uint64_t, kKindCount> factors{};
        for (size_t kind = 1; kind <= kKindCount; ++kind)
            factors[kind - 1] = UINT64_MAX / (kind * kGranule) + 1;
        return factors;
    }();

    struct FreeBlock {
        FreeBlock* next;
        uintptr_t seal;
    };
    static_assert(sizeof(FreeBlock) <= kGranule);

    struct Span {
        FreeBlock* freed = nullptr;
        uint32_t previous = kNone; // in its kind's list of spans with room
        uint32_t next = kNone;     // in that list, or in the pool
        uint16_t used = 0;         // blocks handed out and not given back; 0 also while the span serves no kind
        uint16_t end = 0;          // bytes from the start that were ever handed out since the span took its kind
        uint8_t kind = 0;
    };

    // The spans of a kind that have room, the one to take from first.
    struct Kind {
        uint32_t first = kNone;
    };

    static uintptr_t Seal(const FreeBlock* block) { return reinterpret_cast<uintptr_t>(block) ^ kSealKey; }

    [[noreturn, gnu::cold]] static void FreedTwice(const void* block)
    {
        std::fprintf(stderr, "Memory: double free of the small block at %p, or it was never handed out\n", block);
        std::abort();
    }

    static bool IsBlockStart(uint32_t offset, uint8_t kind)
    {
        const uint64_t factor = kBlockStartFactors[kind - 1];
        return offset * factor <= factor - 1;
    }

    // A live block may hold its seal by chance; only its span's list tells.
    static bool IsFreed(const Span& span, const FreeBlock* block)
    {
        const FreeBlock* freed = span.freed;
        for (size_t count = 0; freed && count < kSpanSize / kGranule; ++count, freed = freed->next) {
            if (freed == block)
                return true;
        }
        return false;
    }

    std::byte* SpanStart(uint32_t index) const { return m_base.load(std::memory_order_relaxed) + index * kSpanSize; }

    void PushFront(Kind& state, uint32_t index)
    {
        Span& span = m_spans[index];
        span.previous = kNone;
        span.next = state.first;
        if (state.first != kNone)
            m_spans[state.first].previous = index;
        state.first = index;
    }

    void Unlink(Kind& state, uint32_t index)
    {
        Span& span = m_spans[index];
        if (span.previous != kNone)
            m_spans[span.previous].next = span.next;
        else
            state.first = span.next;
        if (span.next != kNone)
            m_spans[span.next].previous = span.previous;
        span.previous = span.next = kNone;
    }

    // An empty span leaves its kind for the pool, which any kind takes from. The pool shrinks with the bytes in use.
    void Retire(Kind& state, uint32_t index)
    {
        Unlink(state, index);
        m_spans[index] = {};
        m_spans[index].next = m_pooled;
        m_pooled = index;
        ++m_pooledCount;
        const uint32_t usedSpans = m_usedGranules / uint32_t(kSpanSize / kGranule);
        const uint32_t kept = std::max(kPooledFloor, usedSpans / kPooledShare) + m_pooledGrowth;
        while (m_pooledCount > kept) {
            const uint32_t released = std::exchange(m_pooled, m_spans[m_pooled].next);
            --m_pooledCount;
            madvise(SpanStart(released), kSpanSize, MADV_DONTNEED);
            m_spans[released].next = m_released;
            m_released = released;
        }
    }

    // Spans whose pages are still there come first, then those given back, then those never used.
    bool StartSpan(size_t kind)
    {
        uint32_t index = kNone;
        if (m_pooled != kNone) {
            index = std::exchange(m_pooled, m_spans[m_pooled].next);
            --m_pooledCount;
        } else if (m_released != kNone) {
            index = std::exchange(m_released, m_spans[m_released].next);
            m_pooledGrowth += m_pooledGrowth < kPooledGrowthMost;
        } else {
            if (!m_base.load(std::memory_order_relaxed) && !Reserve())
                return false;
            if (m_spansStarted == kSpanCount - 1)
                return false;
            index = ++m_spansStarted;
        }
        m_spans[index] = {};
        m_spans[index].kind = uint8_t(kind);
        PushFront(m_kinds[kind - 1], index);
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
    uint32_t m_spansStarted = 0;
    uint32_t m_usedGranules = 0; // in the blocks handed out and not given back
    uint32_t m_pooled = kNone;   // empty spans whose pages are there, the last emptied first
    uint32_t m_pooledCount = 0;
    uint32_t m_pooledGrowth = 0; // above the share
    uint32_t m_released = kNone; // empty spans whose pages went back to the system
    Kind m_kinds[kKindCount];
    Span m_spans[kSpanCount];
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
