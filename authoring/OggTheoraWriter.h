// Encodes pictures, and optionally 16-bit PCM, as an Ogg file with one Theora stream and at most one Vorbis stream:
// the movies of packs. Every frame is a key frame, so each frame's planes come back exactly as the encoder saw them
// after its own quantisation.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace Corvane::Authoring {

enum class ChromaLayout : uint8_t { Subsampled420, Subsampled422, Full444 };

struct OggTheoraSettings {
    uint32_t width = 64; // multiples of 16
    uint32_t height = 64;
    ChromaLayout chroma = ChromaLayout::Subsampled420;
    uint32_t frameRate = 25;
    uint32_t frameCount = 10;
    int quality = 48; // 0 to 63
    // Interleaved; none gives a movie without sound.
    std::span<const int16_t> audio;
    uint32_t audioChannels = 1;
    uint32_t audioRate = 22050;
};

// Fills the planes of a frame: luma is width × height, chroma as the layout says; strides are the planes' widths.
using FramePainter =
    std::function<void(uint32_t frame, std::span<uint8_t> y, std::span<uint8_t> u, std::span<uint8_t> v)>;

// Throws std::runtime_error when an encoder refuses the settings.
std::vector<uint8_t> EncodeOggTheora(const OggTheoraSettings& settings, const FramePainter& paint);

} // namespace Corvane::Authoring
