#include "EngineCore/LowLevel/Core/Text/Digests.h"
#include "EngineCore/LowLevel/Core/Text/Base64.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

namespace Corvane::EngineCore {
namespace {

constexpr size_t kLengths[] = {0, 1, 2, 3, 54, 55, 56, 57, 63, 64, 65, 119, 120, 127, 128, 129, 5000};

// Runs through every byte value, starting with zero.
std::string Sample(size_t length, int step = 37)
{
    std::string text;
    while (text.size() < length)
        text += static_cast<char>(text.size() * step);
    return text;
}

const uint8_t* BytesOf(const std::string& text)
{
    return reinterpret_cast<const uint8_t*>(text.data());
}

std::string Hex(std::span<const uint8_t> bytes)
{
    std::string text;
    for (const uint8_t byte : bytes)
        text += String::Format("%02x", byte).View();
    return text;
}

std::string OpenSSLDigest(const EVP_MD* type, const std::string& message)
{
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned size = 0;
    EVP_Digest(message.data(), message.size(), digest, &size, type, nullptr);
    return Hex({digest, size});
}

TEST(Digests, AgreeWithOpenSSLAroundTheBlockBoundaries)
{
    for (const size_t length : kLengths) {
        SCOPED_TRACE(length);
        const std::string message = Sample(length);
        EXPECT_EQ(SHA1HexDigest(length, message.data()).View(), OpenSSLDigest(EVP_sha1(), message));
        EXPECT_EQ(MD5HexDigest(message).View(), OpenSSLDigest(EVP_md5(), message));

        for (const int keyLength : {0, 20, 64, 65, 200}) {
            const std::string key = Sample(keyLength, 91);
            SHA1Digest expected;
            HMAC(EVP_sha1(), key.data(), keyLength, BytesOf(message), length, expected.data(), nullptr);
            EXPECT_EQ(HMACSHA1HexDigest(message, key).View(), Hex(expected)) << keyLength;
        }

        std::vector<uint8_t> base64(2 * length + 5);
        EVP_EncodeBlock(base64.data(), BytesOf(message), static_cast<int>(length));
        EXPECT_STREQ(Base64Encode(length, message.data()).CStr(), reinterpret_cast<const char*>(base64.data()));
    }
}

TEST(Digests, SHA1TakesPiecesButNothingAfterItsResult)
{
    const std::string message = Sample(150);
    SHA1Context context;
    for (size_t start = 0; start < message.size(); start += 50)
        SHA1Input(context, message.data() + start, 50);

    SHA1Digest digest;
    for (int repeat = 0; repeat < 2; ++repeat) {
        ASSERT_TRUE(SHA1Result(context, digest));
        EXPECT_EQ(Hex(digest), OpenSSLDigest(EVP_sha1(), message));
    }
    SHA1Input(context, "x", 1);
    EXPECT_FALSE(SHA1Result(context, digest));
}

} // namespace
} // namespace Corvane::EngineCore
