#include "EngineCore/LowLevel/Core/Memory/Memory.h"

#include <atomic>
#include <cstdlib>

namespace Corvane::EngineCore::Memory {

namespace {

constexpr size_t kCountSize = sizeof(uint32_t);

constinit std::atomic<uint64_t> allocations = 0;
constinit std::atomic<uint64_t> releases = 0;
constinit std::atomic<size_t> usedBytes = 0;

void* Obtain(size_t size, size_t accountedSize)
{
    void* block = std::malloc(size);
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
