// Rewrites the frame sides that a movie's Theora identification header declares, and gives its page a checksum that
// libogg works out, so that the damage passes the page layer and reaches whatever reads the header.
#pragma once

#include "support/TestData.h"

#include <ogg/ogg.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace Corvane::Testing {

// Sides in pixels, multiples of 16 below 2^20; the picture takes the whole frame. False when the file has no
// identification header in a page of its own.
inline bool SetMovieFrameSides(Bytes& movie, uint32_t width, uint32_t height)
{
    constexpr uint8_t kIdentification[] = {0x80, 't', 'h', 'e', 'o', 'r', 'a'};
    const auto found = std::search(movie.begin(), movie.end(), std::begin(kIdentification), std::end(kIdentification));
    constexpr uint8_t kCapture[] = {'O', 'g', 'g', 'S'};
    const auto page = std::find_end(movie.begin(), found, std::begin(kCapture), std::end(kCapture));
    if (found == movie.end() || page == found)
        return false;
    const size_t at = size_t(found - movie.begin()) + std::size(kIdentification) + 3; // past the version
    const size_t start = size_t(page - movie.begin());
    if (movie.size() < at + 12 || movie.size() < start + 27)
        return false;
    const auto putBigEndian = [&](size_t offset, uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            movie[offset + i] = uint8_t(value >> (8 * (bytes - 1 - i)));
    };
    putBigEndian(at, width / 16, 2);
    putBigEndian(at + 2, height / 16, 2);
    putBigEndian(at + 4, width, 3);
    putBigEndian(at + 7, height, 3);
    movie[at + 10] = 0;
    movie[at + 11] = 0;

    const size_t segments = movie[start + 26];
    const size_t headerSize = 27 + segments;
    if (movie.size() < start + headerSize)
        return false;
    size_t bodySize = 0;
    for (size_t i = 0; i < segments; ++i)
        bodySize += movie[start + 27 + i];
    if (movie.size() < start + headerSize + bodySize || size_t(found - page) >= headerSize + bodySize)
        return false;
    ogg_page view{&movie[start], long(headerSize), &movie[start + headerSize], long(bodySize)};
    ogg_page_checksum_set(&view);
    return true;
}

// The most memory that the process has held at once, in bytes: a frame that the decoder allocated for a header that
// lies shows here even when it is refused afterwards.
inline uint64_t PeakResidentBytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return uint64_t(usage.ru_maxrss) * 1024;
}

} // namespace Corvane::Testing
