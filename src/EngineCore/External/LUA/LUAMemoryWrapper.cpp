#include "EngineCore/External/LUA/LUAMemoryWrapper.h"

#include "EngineCore/LowLevel/Core/Containers/Pool.h"

namespace Corvane::EngineCore::LUAMemoryWrapper {

namespace {

template <size_t Size, uint32_t Count>
class BlockPool {
public:
    static constexpr size_t kBlockSize = Size;

    void Create()
    {
        if (m_pool.GetCapacity() == 0)
            m_pool.Create(Count);
    }
    void Destroy() { m_pool.Destroy(); }

    void* Take() { return m_pool.New(); }
    bool Return(void* block) { return m_pool.Delete(block); }
    float GetUsage() const { return static_cast<float>(m_pool.GetUsedCount()) / Count; }

private:
    struct Block {
        alignas(double) std::byte bytes[Size];
    };

    Pool<Block, MemoryTag::AI> m_pool;
};

BlockPool<16, 8192> pool16;
BlockPool<32, 8192> pool32;
BlockPool<96, 8192> pool96;
BlockPool<256, 1024> pool256;

// Calls the function with the smallest pool whose blocks hold that size. Null or false when none does.
template <class Function>
auto WithPoolFor(size_t size, Function function) -> decltype(function(pool16))
{
    if (size <= pool16.kBlockSize)
        return function(pool16);
    if (size <= pool32.kBlockSize)
        return function(pool32);
    if (size <= pool96.kBlockSize)
        return function(pool96);
    if (size <= pool256.kBlockSize)
        return function(pool256);
    return {};
}

template <class Function>
void ForEachPool(Function function)
{
    function(pool16);
    function(pool32);
    function(pool96);
    function(pool256);
}

} // namespace

void Init()
{
    ForEachPool([](auto& pool) { pool.Create(); });
}

void Shutdown()
{
    ForEachPool([](auto& pool) { pool.Destroy(); });
}

void* Realloc(void* block, size_t oldSize, size_t newSize)
{
    void* moved = WithPoolFor(newSize, [](auto& pool) { return pool.Take(); });
    if (!moved)
        moved = Memory::RawMalloc(newSize, MemoryTag::AI);
    if (moved && block) {
        std::memcpy(moved, block, std::min(oldSize, newSize));
        Free(block, oldSize);
    }
    return moved;
}

void Free(void* block, size_t size)
{
    if (block && !WithPoolFor(size, [block](auto& pool) { return pool.Return(block); }))
        Memory::RawFree(block, size);
}

float GetMaxPoolUsage()
{
    float usage = 0;
    ForEachPool([&usage](const auto& pool) { usage = std::max(usage, pool.GetUsage()); });
    return usage;
}

} // namespace Corvane::EngineCore::LUAMemoryWrapper
