// UTF-8 in its first, lenient form: sequences of up to six bytes, overlong ones and surrogates are all read.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore::Unicode {

inline constexpr uint32_t kMaxEncodedSize = 4;

// The length of the sequence that starts here, judged by its first byte; 0 when that starts none.
uint32_t UTF8CharByteCount(const char* text);

// Writes no terminator and gives the number of bytes, which is at most 3 for a 16-bit code.
uint32_t EncodeUTF8(uint32_t codePoint, char* bytes);

// Gives the number of bytes read; for an invalid sequence both that and the code point are 0. A terminator reads as one
// byte with the code 0, and nothing behind it is touched.
uint32_t DecodeUTF8(const char* text, uint32_t& codePoint);

} // namespace Corvane::EngineCore::Unicode
