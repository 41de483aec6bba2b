#include "EngineCore/LowLevel/Core/Text/Base64.h"

#include <algorithm>
#include <string>

namespace Corvane::EngineCore {

String Base64Encode(uint32_t byteCount, const void* bytes)
{
    constexpr std::string_view kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

    std::string text;
    for (size_t start = 0; start < byteCount; start += 3) {
        const size_t count = std::min<size_t>(3, byteCount - start);
        uint32_t group = 0;
        for (size_t i = 0; i < count; ++i)
            group |= static_cast<const uint8_t*>(bytes)[start + i] << (16 - 8 * i);
        for (size_t i = 0; i < 4; ++i)
            text += i <= count ? kAlphabet[group >> (18 - 6 * i) & 0x3F] : '=';
    }
    return String(text);
}

} // namespace Corvane::EngineCore
