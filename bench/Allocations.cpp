#include "Allocations.h"

#include "EngineCore/LowLevel/Core/Memory/Memory.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<uint64_t> newCount;

} // namespace

// The array and nothrow forms call these.
void* operator new(size_t size)
{
    newCount.fetch_add(1, std::memory_order_relaxed);
    void* block = std::malloc(size ? size : 1);
    return block ? block : throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, size_t) noexcept
{
    std::free(block);
}

uint64_t Corvane::Bench::CountAllocations()
{
    return EngineCore::Memory::GetAllocationCount() + newCount;
}
