// The one way in which a font reads a text.
#pragma once

#include "EngineCore/LowLevel/Core/Text/Unicode.h"

#include <string_view>

namespace Corvane::EngineCore {

// Calls `visit(character, byteOffset)` up to the first UTF-8 sequence that is invalid or cut short.
template <class Visitor>
void ForEachCharacter(std::string_view text, bool utf8, Visitor visit)
{
    for (size_t offset = 0, size = 1; offset < text.size(); offset += size) {
        uint32_t character = uint8_t(text[offset]);
        if (utf8) {
            const bool isWhole = Unicode::UTF8CharByteCount(&text[offset]) <= text.size() - offset;
            size = isWhole ? Unicode::DecodeUTF8(&text[offset], character) : 0;
            if (size == 0)
                return;
        }
        visit(character, offset);
    }
}

} // namespace Corvane::EngineCore
