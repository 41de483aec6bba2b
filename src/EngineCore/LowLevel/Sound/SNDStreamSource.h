// A producer of 16-bit PCM that a stream plays as the PCM arrives: a movie's sound, or the mix of received voices.
// The producer fills it on its own thread; the sound device's update takes what has arrived, on the main thread.
#pragma once

#include <cstdint>
#include <span>

namespace Corvane::EngineCore {

class SNDStreamSource {
public:
    struct Chunk {
        std::span<const uint8_t> pcm; // interleaved 16-bit little-endian samples
        uint32_t channelCount = 0;    // 0 is taken for 2
        uint32_t rate = 0;            // in Hz
    };

    // Takes what fits one chunk, under the producer's own lock.
    class Sink {
    public:
        virtual bool Write(const Chunk& chunk) = 0;

    protected:
        ~Sink() = default;
    };

    virtual ~SNDStreamSource() = default;

    // Hands what has arrived to the sink and forgets it. False when nothing had arrived, or the sink refused it.
    virtual bool Drain(Sink& sink) = 0;
    // A source without sound gets no stream: the slots are shared with the musics.
    virtual bool HasSound() const { return true; }
    // A paused source is neither drained nor played.
    virtual bool IsPaused() const { return false; }
    // Whether the stream warns, once while it is open, of chunks of more channels than it plays. A movie's sound does.
    virtual bool WarnsOfExtraChannels() const { return false; }
};

} // namespace Corvane::EngineCore
