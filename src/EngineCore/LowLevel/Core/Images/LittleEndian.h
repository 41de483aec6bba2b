// The fixed-width fields of image files. The caller has checked that the bytes are there.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace Corvane::EngineCore::ImageUtils {

template <class T>
T ReadField(std::span<const uint8_t> bytes, size_t offset)
{
    T value = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        value |= T(T(bytes[offset + i]) << 8 * i);
    return value;
}

template <class T>
void WriteField(std::span<uint8_t> bytes, size_t offset, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        bytes[offset + i] = uint8_t(value >> 8 * i);
}

inline bool HasTag(std::span<const uint8_t> bytes, size_t offset, std::string_view tag)
{
    return std::memcmp(bytes.data() + offset, tag.data(), tag.size()) == 0;
}

} // namespace Corvane::EngineCore::ImageUtils
