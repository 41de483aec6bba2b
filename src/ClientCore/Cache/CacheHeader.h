// The two kinds of file in the cache folder. A download lies behind a header that lets a server confirm it:
//
//     "QMC2", day of the year (32 bits), header size (16 bits), name, last-modified time, entity tag, content length,
//     \n
//
// Each text has a length byte and no terminator. Bytes that the engine stored have only the tag "SEC2" in front.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"

namespace Corvane::ClientCore {

inline constexpr std::string_view kCacheDataTag = "SEC2";

// As cut from an HTTP response, with the blank that follows the colon.
struct CacheValidators {
    String lastModified;
    String eTag;
    String contentLength;
};

struct CacheHeader {
    static constexpr uint16_t kMaxSize = 254;

    // Enough of a file to hold any header; empty for a missing one.
    static Buffer ReadStartOfFile(const String& path);
    static std::optional<CacheHeader> Parse(std::span<const uint8_t> startOfFile);
    // A text keeps as many characters as the low byte of its length says.
    static Buffer Build(uint32_t day, std::string_view name, const CacheValidators& validators);

    // Days are counted round a year of 365.
    static bool IsExpired(int32_t day, int32_t today);

    uint32_t day = 0;
    uint16_t size = 0;
    CacheValidators validators;
};

} // namespace Corvane::ClientCore
