#pragma once

#include <cstdint>

namespace Corvane::Bench {

// Since the process started: through the engine's allocator, and through `operator new` by anyone, as the standard
// library's containers do. The engine calls `malloc` nowhere else, and the driver's own calls are not counted.
uint64_t CountAllocations();

} // namespace Corvane::Bench
