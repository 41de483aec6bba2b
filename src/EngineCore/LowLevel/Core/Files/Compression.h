// The compression libraries behind files and packs. Any thread.
#pragma once

#include <cstdint>
#include <span>

namespace Corvane::EngineCore {

class Buffer;

// `destinationSize` comes in as the room and goes out as the number of bytes produced.
bool ZLIBCompress(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize);
bool ZLIBDecompress(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize);

// Keeps as much of the stream's beginning as fits, and gives that number of bytes. The rest is only checked: a stream
// that is corrupt anywhere gives 0.
uint32_t ZLIBDecompressBeginning(std::span<const uint8_t> source, void* destination, uint32_t room);

// No zlib stream inflates to more than this many times its size.
inline constexpr uint32_t kZLIBMaxRatio = 1032;

enum class Codec { ZLIB, NRV2B };

// The most that `packedSize` bytes of a stream may give. UCL's NRV2B encoder stays below 660 times; the same margin as
// zlib's is left above it.
inline constexpr uint64_t kNRV2BMaxRatio = 1032;
uint64_t GetMaxUnpackedSize(Codec codec, uint64_t packedSize);

// Replaces the output by at most `maxSize` bytes. The limit may come from an untrusted file: memory is taken only as
// the stream proves to need it, and never more than the source can expand to.
bool Decompress(Codec codec, std::span<const uint8_t> source, uint32_t maxSize, Buffer& output);

} // namespace Corvane::EngineCore
