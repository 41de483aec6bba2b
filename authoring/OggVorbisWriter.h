// Encodes 16-bit PCM as an Ogg Vorbis file, for the sounds and musics of packs. The file decodes to exactly as many
// frames as it was given.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace Corvane::Authoring {

struct OggVorbisSettings {
    uint32_t channelCount = 1;
    uint32_t rate = 44100;
    float quality = 0.4f; // -0.1 to 1
    uint32_t serial = 1;
    // Frames that go into one page at most, so that a file has pages enough to damage one.
    uint32_t framesPerPage = 4096;
};

// The samples are interleaved. Throws std::runtime_error when the encoder refuses the settings.
std::vector<uint8_t> EncodeOggVorbis(std::span<const int16_t> samples, const OggVorbisSettings& settings = {});

} // namespace Corvane::Authoring
