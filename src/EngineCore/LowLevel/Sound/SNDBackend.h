// What the sound device asks of a sound library. This class is itself the silent back end, whose start succeeds and
// which then plays nothing, so that every operation gives its neutral result. Owned by the device; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Vector3.h"

#include <cstdint>
#include <span>

namespace Corvane::EngineCore {

class SNDStreamSource;

struct SNDCapabilities {
    bool capture = false;
    bool audioSessionReady = false; // suspension is possible
    bool compressedSampleFiles = false;
    bool efx = false;
    bool eax20 = false;
    bool eax30 = false;
    bool eax40 = false;
    bool eax50 = false;
    bool asa = false;
};

struct SNDListener {
    Vector3 position = {0, 0, 0};
    Vector3 at = {0, 0, -1};
    Vector3 up = {0, 1, 0};
};

// A sample started on a channel. Without a position, or with a rolloff of at most 1e-6, it plays where the listener is.
struct SNDPlayback {
    uint32_t sample = 0;
    float gain = 1.0f;
    bool loop = false;
    const Vector3* position = nullptr;
    float rolloff = 0.0f;
    float referenceDistance = 1.0f;
    float startOffset = 0.0f; // seconds
};

// Channels 0..7 belong to the streams: stream handle h plays on channel h - 1. Channel -1 is none.
class SNDBackend {
public:
    static constexpr uint32_t kChannelCount = 32;
    static constexpr uint32_t kStreamCount = 8;

    virtual ~SNDBackend() = default;

    virtual bool Init(SNDCapabilities&) { return true; }
    virtual void Shutdown() {}
    // Also silences the device while suspended.
    virtual void Suspend(bool /*suspend*/) {}
    virtual void Update(const SNDListener&) {}
    virtual void SetListenerGain(float) {}

    // Raw data is 16-bit PCM; otherwise it is a whole sound file.
    virtual bool CreateSample(uint32_t& /*sample*/, std::span<const uint8_t>, bool /*raw*/, uint32_t /*channels*/,
                              uint32_t /*frequency*/)
    {
        return false;
    }
    virtual void FreeSample(uint32_t /*sample*/) {}
    virtual float GetSampleLength(uint32_t /*sample*/) { return 0.0f; }

    // The bytes of an Ogg Vorbis file, which must outlive the stream.
    virtual bool OpenStream(uint32_t& /*stream*/, std::span<const uint8_t>) { return false; }
    virtual void CloseStream(uint32_t /*stream*/) {}
    virtual float GetStreamCursor(uint32_t /*stream*/) { return 0.0f; }
    virtual float GetStreamLength(uint32_t /*stream*/) { return 0.0f; }
    virtual int32_t PlayMusic(uint32_t /*stream*/, float /*gain*/) { return -1; }
    // A stream that plays whatever the source produces, from its opening until it is closed.
    virtual bool OpenSourceStream(SNDStreamSource&) { return false; }
    virtual void CloseSourceStream(SNDStreamSource&) {}

    virtual int32_t PlaySound(const SNDPlayback&) { return -1; }
    virtual bool StopChannel(int32_t) { return false; }
    virtual void StopAllChannels() {}
    virtual void PauseChannel(int32_t, bool /*pause*/) {}
    virtual bool IsChannelPaused(int32_t) { return false; }
    // A looping or paused channel counts as playing.
    virtual bool IsChannelPlaying(int32_t) { return false; }
    virtual void SetChannelGain(int32_t, float) {}
    virtual void SetChannelPitch(int32_t, float) {}
    virtual void SetChannelLooping(int32_t, bool) {}
    virtual void SetChannelPosition(int32_t, const Vector3&) {}
    virtual float GetChannelProgress(int32_t) { return 0.0f; }
    virtual void SetChannelProgress(int32_t, float) {}

    // Starts or stops the microphone, at so many samples a second. What it captures goes to the device's
    // ReceiveMicrophoneData during the update. False when it cannot, or when there was nothing to stop.
    virtual bool EnableMicrophone(bool /*enable*/, uint32_t /*rate*/) { return false; }

    // Mixes the next frames of an output that plays nothing by itself. False for one that plays.
    virtual bool Render(std::span<float> /*monoFrames*/) { return false; }
};

} // namespace Corvane::EngineCore
