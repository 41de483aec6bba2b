#include "EngineCore/LowLevel/Core/Files/Crc32.h"

#include <zlib.h>

namespace Corvane::EngineCore::Crc32 {

uint32_t Compute(uint32_t length, const void* bytes)
{
    return Compute({static_cast<const uint8_t*>(bytes), length});
}

// Every pack entry is checked as it is read, and zlib does long runs several bytes at a time.
uint32_t Compute(std::span<const uint8_t> bytes)
{
    return static_cast<uint32_t>(crc32_z(0, bytes.data(), bytes.size()));
}

} // namespace Corvane::EngineCore::Crc32
