// The allocator of every Lua state: four pools of small blocks, and the heap for whatever they cannot serve.
// The kernel creates and destroys the pools. Main thread only.
#pragma once

#include <cstddef>

namespace Corvane::EngineCore::LUAMemoryWrapper {

void Init();
void Shutdown(); // every Lua state must be closed

// `newSize` is above 0. Null when memory is exhausted, and then the old block stays valid.
[[nodiscard]] void* Realloc(void* block, size_t oldSize, size_t newSize);
void Free(void* block, size_t size);

// How full the fullest pool is, from 0 to 1.
float GetMaxPoolUsage();

} // namespace Corvane::EngineCore::LUAMemoryWrapper
