// The platform's microphone, as the sound device sees it: mono 16-bit PCM at a rate asked for when capture starts,
// handed over as it comes, either on the input's own thread or, for an input that is read rather than called back,
// during Poll on the main thread. The back end owns it; start, stop and poll come from the main thread.
#pragma once

#include <cstdint>
#include <span>

namespace Corvane::EngineCore {

class SNDCaptureInput {
public:
    // Takes captured packets. Any thread.
    class Receiver {
    public:
        virtual void Receive(std::span<const uint8_t> pcm) = 0;

    protected:
        ~Receiver() = default;
    };

    virtual ~SNDCaptureInput() = default;

    // Whether a microphone can be had at all. Asked when the back end starts.
    virtual bool IsAvailable() = 0;
    // Logs its own warnings when it fails.
    virtual bool Start(uint32_t rate, Receiver& receiver) = 0;
    virtual void Stop() = 0;
    virtual void Poll() {}
};

} // namespace Corvane::EngineCore
