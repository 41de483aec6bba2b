// Writes microphone recordings as Ogg Vorbis files: mono, variable bit rate. Any thread, one call at a time per
// output.
#pragma once

#include <cstdint>
#include <span>

namespace Corvane::EngineCore {

class Buffer;

namespace OggVorbis {

// Appends the whole file of the 16-bit samples to `out`, at a quality of 0..1. False, with `out` then holding part
// of a file, when the encoder refuses the rate or memory runs out.
bool EncodeMono(std::span<const uint8_t> pcm, uint32_t rate, float quality, Buffer& out);

} // namespace OggVorbis
} // namespace Corvane::EngineCore
