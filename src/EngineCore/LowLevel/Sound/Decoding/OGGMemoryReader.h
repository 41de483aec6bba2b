// Reads an Ogg Vorbis file that lies in memory, as 16-bit little-endian PCM. The reader never copies the bytes, which
// must outlive it. One thread at a time.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Owned.h"

#include <cstdint>
#include <span>

namespace Corvane::EngineCore {

class OGGMemoryReader {
public:
    OGGMemoryReader();
    OGGMemoryReader(const OGGMemoryReader&) = delete;
    OGGMemoryReader& operator=(const OGGMemoryReader&) = delete;
    ~OGGMemoryReader();

    // False for bytes that are no Ogg Vorbis file.
    bool Open(std::span<const uint8_t> data);
    void Close();
    bool IsOpen() const { return m_state != nullptr; }

    // Fills the destination unless the stream ends first, and gives the bytes written; -1 on a decoding error.
    // A damaged page costs only its own samples.
    int64_t Read(std::span<uint8_t> destination);
    // Back to the first sample; false for a stream that cannot seek.
    bool Rewind();

    // Of the current link; 0 without one.
    uint32_t GetChannelCount() const;
    uint32_t GetSampleRate() const;
    // Seconds decoded, and in all links; 0 for a stream that cannot seek.
    float GetTime() const;
    float GetTotalTime() const;
    // The bytes of the whole PCM; -1 for a stream that cannot seek.
    int64_t GetPCMSize() const;

private:
    struct State;

    Owned<State> m_state;
};

namespace OggVorbis {

struct Info {
    uint32_t channelCount = 0;
    uint32_t rate = 0;
    float length = 0.0f; // seconds
    int64_t pcmSize = 0; // bytes
};

bool IsOggFile(std::span<const uint8_t> data);
// False for bytes that are no Ogg Vorbis file.
bool GetInfo(std::span<const uint8_t> data, Info& info);
// Decodes the whole file. False, with what fitted, when the PCM does not fit.
bool Decode(std::span<const uint8_t> data, std::span<uint8_t> destination, uint32_t& written);

} // namespace OggVorbis
} // namespace Corvane::EngineCore
