#include "EngineCore/LowLevel/Core/Files/Compression.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"

#include <algorithm>

#include <ucl/ucl.h>
#include <zlib.h>

namespace Corvane::EngineCore {

namespace {

// Nearly all data fits the first attempt; the rest is decoded again with more room.
constexpr uint64_t kFirstAttemptSize = 0x400000;
constexpr uint64_t kFirstAttemptRatio = 16;
constexpr uint64_t kRoomGrowth = 4;

enum class Outcome { Done, NeedsRoom, Corrupt };

Outcome Inflate(std::span<const uint8_t> source, uint8_t* destination, uint32_t& size)
{
    const uint32_t room = size;
    if (ZLIBDecompress(source.data(), uint32_t(source.size()), destination, size))
        return Outcome::Done;
    return size == room ? Outcome::NeedsRoom : Outcome::Corrupt;
}

Outcome DecodeNRV2B(std::span<const uint8_t> source, uint8_t* destination, uint32_t& size)
{
    // Even UCL's checked decoder may fetch a few bytes of a broken stream before it notices the end.
    constexpr uint32_t kMargin = 32;
    Buffer padded;
    if (!padded.Reserve(uint32_t(source.size()) + kMargin) || !padded.AddData(source) ||
        !padded.AddData(kMargin, nullptr))
        return Outcome::Corrupt;
    std::ranges::fill(padded.GetBytes().last(kMargin), 0xFF);

    ucl_uint produced = size;
    const int result =
        ucl_nrv2b_decompress_safe_8(padded.GetData(), ucl_uint(source.size()), destination, &produced, nullptr);
    size = produced;
    if (result == UCL_E_OK)
        return Outcome::Done;
    return result == UCL_E_OUTPUT_OVERRUN ? Outcome::NeedsRoom : Outcome::Corrupt;
}

} // namespace

bool ZLIBCompress(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize)
{
    uLongf size = destinationSize;
    const int result = compress2(static_cast<Bytef*>(destination), &size, static_cast<const Bytef*>(source), sourceSize,
                                 Z_BEST_COMPRESSION);
    destinationSize = uint32_t(size);
    return result == Z_OK;
}

bool ZLIBDecompress(const void* source, uint32_t sourceSize, void* destination, uint32_t& destinationSize)
{
    uLongf size = destinationSize;
    const int result =
        uncompress(static_cast<Bytef*>(destination), &size, static_cast<const Bytef*>(source), sourceSize);
    destinationSize = uint32_t(size);
    return result == Z_OK;
}

uint32_t ZLIBDecompressBeginning(std::span<const uint8_t> source, void* destination, uint32_t room)
{
    z_stream stream = {};
    stream.next_in = const_cast<Bytef*>(source.data());
    stream.avail_in = uInt(source.size());
    stream.next_out = static_cast<Bytef*>(destination);
    stream.avail_out = room;
    if (inflateInit(&stream) != Z_OK)
        return 0;

    Bytef surplus[4096];
    int result;
    while ((result = inflate(&stream, Z_NO_FLUSH)) == Z_OK && stream.avail_out == 0) {
        stream.next_out = surplus;
        stream.avail_out = sizeof surplus;
    }
    const auto kept = uint32_t(std::min<uLong>(stream.total_out, room));
    inflateEnd(&stream);
    return result == Z_STREAM_END ? kept : 0;
}

uint64_t GetMaxUnpackedSize(Codec codec, uint64_t packedSize)
{
    return packedSize * (codec == Codec::ZLIB ? kZLIBMaxRatio : kNRV2BMaxRatio);
}

bool Decompress(Codec codec, std::span<const uint8_t> source, uint32_t maxSize, Buffer& output)
{
    output.Empty();
    maxSize = uint32_t(std::min<uint64_t>(maxSize, GetMaxUnpackedSize(codec, source.size())));
    for (uint64_t room = std::max(kFirstAttemptSize, source.size() * kFirstAttemptRatio);; room *= kRoomGrowth) {
        auto size = uint32_t(std::min<uint64_t>(room, maxSize));
        if (!output.Reserve(size))
            return false;
        const Outcome outcome = (codec == Codec::ZLIB ? Inflate : DecodeNRV2B)(source, output.GetData(), size);
        if (outcome == Outcome::Done)
            return output.SetDataSize(size);
        if (outcome == Outcome::Corrupt || room >= maxSize)
            return false;
    }
}

} // namespace Corvane::EngineCore
