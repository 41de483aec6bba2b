// SHA-1, HMAC-SHA1 and MD5, for the scripts, pack formats and peers that ask for them. Neither hash resists collisions.
#pragma once

#include "EngineCore/LowLevel/Core/Text/String.h"

#include <array>
#include <span>

namespace Corvane::EngineCore {

// In lower-case hexadecimal digits.
String SHA1HexDigest(uint32_t byteCount, const void* bytes);
String SHA1HexDigest(std::string_view text);
String HMACSHA1HexDigest(std::string_view message, std::string_view key);
String MD5HexDigest(std::string_view text);

// The same hashes for input that comes in pieces. A new context is ready for input.

// Both hashes take their message in blocks of one size.
struct DigestBlock {
    static constexpr size_t kSize = 64;

    std::array<uint8_t, kSize> bytes = {};
    uint64_t messageSize = 0; // in bytes, including earlier blocks
};

using SHA1Digest = std::array<uint8_t, 20>;

struct SHA1Context {
    std::array<uint32_t, 5> state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    DigestBlock block;
    bool computed = false;
    bool corrupted = false; // by input after the result, or by 2^64 bits of it
};

void SHA1Reset(SHA1Context& context);
void SHA1Input(SHA1Context& context, const void* bytes, size_t byteCount);
// May be asked again. False for a corrupted context.
bool SHA1Result(SHA1Context& context, SHA1Digest& digest);

using MD5Digest = std::array<uint8_t, 16>;

struct MD5Context {
    std::array<uint32_t, 4> state = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476};
    DigestBlock block;
};

void MD5Init(MD5Context& context);
void MD5Update(MD5Context& context, const void* bytes, size_t byteCount);
// Leaves no trace of the message in the context.
MD5Digest MD5Final(MD5Context& context);

} // namespace Corvane::EngineCore
