// Serves the buffers of Strings, on any thread: short ones from three fixed pools, the rest from the heap.
// It is never destroyed, because static objects hold strings.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Pool.h"
#include "EngineCore/LowLevel/Core/Thread.h"

#include <array>

namespace Corvane::EngineCore {

class StringManager {
public:
    static StringManager& GetInstance();

    // Null when the heap is exhausted.
    char* AllocateStringBlock(uint32_t size);
    // Takes any block back, whatever its size is by now, and nulls the pointer.
    void ReleaseStringBlock(char*& block);

    // For a memory profiler, like Memory::ReportStatistics.
    void ReportStatistics() const {}

private:
    template <size_t Size>
    using BlockPool = Pool<std::array<char, Size>, MemoryTag::Strings>;

    StringManager() = default;

    char* AllocatePooled(uint32_t size);
    bool ReleasePooled(char* block);

    Mutex m_mutex;
    BlockPool<16> m_pool16;
    BlockPool<32> m_pool32;
    BlockPool<64> m_pool64;
};

} // namespace Corvane::EngineCore
