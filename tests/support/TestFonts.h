// Font files made from the DejaVu package's outlines. Their coverage values are FreeType's and must not be asserted.
#pragma once

#include "support/ByteBuilder.h"

namespace Corvane::Testing {

inline Bytes ReadDejaVu()
{
    return ReadBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
}

inline ByteBuilder MakeDynamicFontFile(uint16_t pageSize, const Bytes& outlines = ReadDejaVu())
{
    return ByteBuilder().Header(3).U32(3, 0).U16(pageSize).U32(outlines.size()).Raw(outlines);
}

// That many different letters from U+0100 on, in UTF-8.
inline std::string MakeLetters(uint32_t count)
{
    std::string text;
    for (uint32_t letter = 0x100; letter < 0x100 + count; ++letter)
        text += {char(0xC0 | letter >> 6), char(0x80 | (letter & 0x3F))};
    return text;
}

} // namespace Corvane::Testing
