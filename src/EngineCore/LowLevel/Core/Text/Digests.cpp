#include "EngineCore/LowLevel/Core/Text/Digests.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <string>

namespace Corvane::EngineCore {

namespace {

constexpr size_t kWordsPerBlock = DigestBlock::kSize / sizeof(uint32_t);

// The shift of byte `index` within a number of `size` bytes.
constexpr size_t ShiftOfByte(size_t index, size_t size, std::endian order)
{
    return 8 * (order == std::endian::little ? index : size - 1 - index);
}

void LoadWords(const DigestBlock& block, uint32_t* words, std::endian order)
{
    std::fill_n(words, kWordsPerBlock, 0);
    for (size_t i = 0; i < DigestBlock::kSize; ++i)
        words[i / 4] |= uint32_t{block.bytes[i]} << ShiftOfByte(i % 4, 4, order);
}

template <size_t Count>
std::array<uint8_t, 4 * Count> StoreWords(const std::array<uint32_t, Count>& words, std::endian order)
{
    std::array<uint8_t, 4 * Count> bytes;
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<uint8_t>(words[i / 4] >> ShiftOfByte(i % 4, 4, order));
    return bytes;
}

// FIPS 180-1, section 7.
void ProcessBlock(SHA1Context& context)
{
    std::array<uint32_t, 80> words;
    LoadWords(context.block, words.data(), std::endian::big);
    for (size_t t = kWordsPerBlock; t < words.size(); ++t)
        words[t] = std::rotl(words[t - 3] ^ words[t - 8] ^ words[t - 14] ^ words[t - 16], 1);

    auto [a, b, c, d, e] = context.state;
    for (size_t t = 0; t < words.size(); ++t) {
        uint32_t sum = std::rotl(a, 5) + e + words[t];
        switch (t / 20) {
        case 0: sum += ((b & c) | (~b & d)) + 0x5A827999; break;
        case 1: sum += (b ^ c ^ d) + 0x6ED9EBA1; break;
        case 2: sum += ((b & c) | (b & d) | (c & d)) + 0x8F1BBCDC; break;
        default: sum += (b ^ c ^ d) + 0xCA62C1D6; break;
        }
        e = std::exchange(d, std::exchange(c, std::rotl(b, 30)));
        b = std::exchange(a, sum);
    }
    std::ranges::transform(context.state, std::array{a, b, c, d, e}, context.state.begin(), std::plus());
}

// RFC 1321, section 3.4.
void ProcessBlock(MD5Context& context)
{
    constexpr int kRotations[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};
    static const auto kSines = [] {
        std::array<uint32_t, 64> sines;
        for (size_t i = 0; i < sines.size(); ++i)
            sines[i] = static_cast<uint32_t>(0x1p32 * std::fabs(std::sin(i + 1.0)));
        return sines;
    }();

    uint32_t words[kWordsPerBlock];
    LoadWords(context.block, words, std::endian::little);

    auto [a, b, c, d] = context.state;
    for (size_t t = 0; t < kSines.size(); ++t) {
        const size_t round = t / kWordsPerBlock;
        uint32_t sum = a + kSines[t];
        switch (round) {
        case 0: sum += ((b & c) | (~b & d)) + words[t]; break;
        case 1: sum += ((d & b) | (~d & c)) + words[(5 * t + 1) % kWordsPerBlock]; break;
        case 2: sum += (b ^ c ^ d) + words[(3 * t + 5) % kWordsPerBlock]; break;
        default: sum += (c ^ (b | ~d)) + words[7 * t % kWordsPerBlock]; break;
        }
        a = std::exchange(d, std::exchange(c, b));
        b += std::rotl(sum, kRotations[round][t % 4]);
    }
    std::ranges::transform(context.state, std::array{a, b, c, d}, context.state.begin(), std::plus());
}

template <class Context>
void Absorb(Context& context, const void* bytes, size_t byteCount)
{
    DigestBlock& block = context.block;
    for (std::span rest(static_cast<const uint8_t*>(bytes), byteCount); !rest.empty();) {
        const size_t used = block.messageSize % DigestBlock::kSize;
        const size_t count = std::min(rest.size(), DigestBlock::kSize - used);
        std::ranges::copy(rest.first(count), block.bytes.begin() + used);
        rest = rest.subspan(count);
        block.messageSize += count;
        if (used + count == DigestBlock::kSize)
            ProcessBlock(context);
    }
}

// A one bit, then zeros, then the message's length in bits at the very end of a block.
template <class Context>
void PadMessage(Context& context, std::endian order)
{
    std::array<uint8_t, 8> bitCount;
    for (size_t i = 0; i < bitCount.size(); ++i)
        bitCount[i] = static_cast<uint8_t>(8 * context.block.messageSize >> ShiftOfByte(i, bitCount.size(), order));

    constexpr uint8_t kPadding[DigestBlock::kSize] = {0x80};
    Absorb(context, kPadding, DigestBlock::kSize - (context.block.messageSize + bitCount.size()) % DigestBlock::kSize);
    Absorb(context, bitCount.data(), bitCount.size());
}

String ToHex(std::span<const uint8_t> bytes)
{
    constexpr std::string_view kDigits = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes)
        text += {kDigits[byte >> 4], kDigits[byte & 0xF]};
    return String(text);
}

// Of the pieces laid end to end.
SHA1Digest ComputeSHA1(const auto&... pieces)
{
    SHA1Context context;
    (Absorb(context, pieces.data(), pieces.size()), ...);
    PadMessage(context, std::endian::big);
    return StoreWords(context.state, std::endian::big);
}

} // namespace

void SHA1Reset(SHA1Context& context)
{
    context = {};
}

void SHA1Input(SHA1Context& context, const void* bytes, size_t byteCount)
{
    constexpr uint64_t kMaxMessageSize = UINT64_MAX / 8;
    if (byteCount == 0)
        return;
    context.corrupted |= context.computed || byteCount > kMaxMessageSize - context.block.messageSize;
    if (!context.corrupted)
        Absorb(context, bytes, byteCount);
}

bool SHA1Result(SHA1Context& context, SHA1Digest& digest)
{
    if (context.corrupted)
        return false;
    if (!std::exchange(context.computed, true))
        PadMessage(context, std::endian::big);
    digest = StoreWords(context.state, std::endian::big);
    return true;
}

void MD5Init(MD5Context& context)
{
    context = {};
}

void MD5Update(MD5Context& context, const void* bytes, size_t byteCount)
{
    Absorb(context, bytes, byteCount);
}

MD5Digest MD5Final(MD5Context& context)
{
    PadMessage(context, std::endian::little);
    return StoreWords(std::exchange(context, {}).state, std::endian::little);
}

String SHA1HexDigest(uint32_t byteCount, const void* bytes)
{
    return SHA1HexDigest({static_cast<const char*>(bytes), byteCount});
}

String SHA1HexDigest(std::string_view text)
{
    return ToHex(ComputeSHA1(text));
}

// RFC 2104.
String HMACSHA1HexDigest(std::string_view message, std::string_view key)
{
    constexpr uint8_t kInnerPad = 0x36;
    constexpr uint8_t kOuterPad = 0x5C;

    std::array<uint8_t, DigestBlock::kSize> keyBlock = {};
    if (key.size() > keyBlock.size())
        std::ranges::copy(ComputeSHA1(key), keyBlock.begin());
    else
        std::ranges::copy(key, keyBlock.begin());

    const auto keyMaskedWith = [&](uint8_t pad) {
        auto masked = keyBlock;
        for (uint8_t& byte : masked)
            byte ^= pad;
        return masked;
    };
    return ToHex(ComputeSHA1(keyMaskedWith(kOuterPad), ComputeSHA1(keyMaskedWith(kInnerPad), message)));
}

String MD5HexDigest(std::string_view text)
{
    MD5Context context;
    MD5Update(context, text.data(), text.size());
    return ToHex(MD5Final(context));
}

} // namespace Corvane::EngineCore
