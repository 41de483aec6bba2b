#include "EngineCore/LowLevel/Core/Text/Unicode.h"

#include <bit>

namespace Corvane::EngineCore::Unicode {

namespace {

// A first byte counts the bytes of its sequence in leading ones. Each further byte is 10xxxxxx.
constexpr uint32_t kContinuationMark = 0x80;
constexpr uint32_t kContinuationBits = 6;
constexpr uint32_t kContinuationMask = 0x3F;
constexpr uint32_t kMaxDecodedSize = 6;

} // namespace

uint32_t UTF8CharByteCount(const char* text)
{
    const uint32_t ones = std::countl_one(static_cast<uint8_t>(*text));
    if (ones == 0)
        return 1;
    return ones >= 2 && ones <= kMaxDecodedSize ? ones : 0;
}

uint32_t EncodeUTF8(uint32_t codePoint, char* bytes)
{
    const uint32_t count = codePoint < 0x80 ? 1 : codePoint < 0x800 ? 2 : codePoint < 0x10000 ? 3 : 4;
    for (uint32_t i = count - 1; i > 0; --i, codePoint >>= kContinuationBits)
        bytes[i] = static_cast<char>(kContinuationMark | (codePoint & kContinuationMask));
    bytes[0] = static_cast<char>(count == 1 ? codePoint : 0xFF00 >> count | codePoint);
    return count;
}

uint32_t DecodeUTF8(const char* text, uint32_t& codePoint)
{
    codePoint = 0;
    const uint32_t count = UTF8CharByteCount(text);
    if (count == 0)
        return 0;

    uint32_t value = static_cast<uint8_t>(text[0]) & 0xFF >> count;
    for (uint32_t i = 1; i < count; ++i) {
        const auto byte = static_cast<uint8_t>(text[i]);
        if ((byte & ~kContinuationMask) != kContinuationMark)
            return 0;
        value = value << kContinuationBits | (byte & kContinuationMask);
    }
    codePoint = value;
    return count;
}

} // namespace Corvane::EngineCore::Unicode
