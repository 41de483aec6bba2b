#include "EngineCore/LowLevel/Core/Text/StringManager.h"

namespace Corvane::EngineCore {

namespace {

// AddressSanitizer sees an overrun only in a block of its own.
#ifdef __SANITIZE_ADDRESS__
constexpr bool kUsePools = false;
#else
constexpr bool kUsePools = true;
#endif

constexpr size_t kBytesPerPool = 128 * 1024;

template <class Block>
char* Take(Pool<Block, MemoryTag::Strings>& pool)
{
    if (pool.GetCapacity() == 0)
        pool.Create(kBytesPerPool / sizeof(Block));
    Block* block = pool.New();
    return block ? block->data() : nullptr;
}

} // namespace

StringManager& StringManager::GetInstance()
{
    static StringManager& instance = *new StringManager;
    return instance;
}

char* StringManager::AllocateStringBlock(uint32_t size)
{
    char* block = kUsePools ? AllocatePooled(size) : nullptr;
    if (!block && !Memory::AllocArray(block, size, false, MemoryTag::Strings))
        return nullptr;
    return block;
}

void StringManager::ReleaseStringBlock(char*& block)
{
    if (block && !ReleasePooled(block))
        Memory::FreeArray(block, false);
    block = nullptr;
}

char* StringManager::AllocatePooled(uint32_t size)
{
    if (size > 64)
        return nullptr;
    const std::scoped_lock lock(m_mutex);
    return size <= 16 ? Take(m_pool16) : size <= 32 ? Take(m_pool32) : Take(m_pool64);
}

bool StringManager::ReleasePooled(char* block)
{
    const std::scoped_lock lock(m_mutex);
    return m_pool16.Delete(block) || m_pool32.Delete(block) || m_pool64.Delete(block);
}

} // namespace Corvane::EngineCore
