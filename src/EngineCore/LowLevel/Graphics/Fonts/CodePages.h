// The code pages in which texture fonts are laid out.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore {

// Files store these numbers, which are those of the parts of ISO 8859.
enum class FontEncoding : uint8_t {
    Windows1252 = 0,
    Latin2 = 2,
    Cyrillic = 5,
    Arabic = 6, // with the letters' joined forms in the bytes that the standard leaves free
    Greek = 7,
    Turkish = 9,
    Latin9 = 15,
};

// The ligatures of LAM and ALEF in the Arabic code page.
inline constexpr uint8_t kIsolatedLamAlef = 0x7F;
inline constexpr uint8_t kFinalLamAlef = 0x1F;

// 0 for an unassigned byte, and for any byte of an unknown encoding.
char16_t GetCodePoint(FontEncoding encoding, uint8_t byte);

} // namespace Corvane::EngineCore
