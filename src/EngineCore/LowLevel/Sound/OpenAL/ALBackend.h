// Back-end kind 1 of the sound device: an OpenAL context with up to 32 sources that serve as the channels, buffers
// as samples, and eight stream slots, each a ring of 64 buffers that the update refills on its slot's own channel.
// Private to this folder. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Sound/Decoding/OGGMemoryReader.h"
#include "EngineCore/LowLevel/Sound/OpenAL/AudioSession.h"
#include "EngineCore/LowLevel/Sound/SNDBackend.h"
#include "EngineCore/LowLevel/Sound/SNDCapture.h"

#include <AL/al.h>
#include <AL/alc.h>

#include <array>

namespace Corvane::EngineCore {

class SNDDevice;

class ALBackend final : public SNDBackend {
public:
    // Without a capture input, the microphone is OpenAL's own.
    ALBackend(SNDDevice& device, uint32_t loopbackRate, Owned<SNDCaptureInput> capture);
    ~ALBackend() override;

    bool Init(SNDCapabilities& capabilities) override;
    void Shutdown() override;
    void Suspend(bool suspend) override;
    void Update(const SNDListener& listener) override;
    void SetListenerGain(float gain) override;
    bool Render(std::span<float> frames) override;
    bool EnableMicrophone(bool enable, uint32_t rate) override;

    bool CreateSample(uint32_t& sample, std::span<const uint8_t> data, bool raw, uint32_t channels,
                      uint32_t frequency) override;
    void FreeSample(uint32_t sample) override;
    float GetSampleLength(uint32_t sample) override;

    bool OpenStream(uint32_t& stream, std::span<const uint8_t> data) override;
    void CloseStream(uint32_t stream) override;
    float GetStreamCursor(uint32_t stream) override;
    float GetStreamLength(uint32_t stream) override;
    int32_t PlayMusic(uint32_t stream, float gain) override;
    bool OpenSourceStream(SNDStreamSource& source) override;
    void CloseSourceStream(SNDStreamSource& source) override;

    int32_t PlaySound(const SNDPlayback& playback) override;
    bool StopChannel(int32_t channel) override;
    void StopAllChannels() override;
    void PauseChannel(int32_t channel, bool pause) override;
    bool IsChannelPaused(int32_t channel) override;
    bool IsChannelPlaying(int32_t channel) override;
    void SetChannelGain(int32_t channel, float gain) override;
    void SetChannelPitch(int32_t channel, float pitch) override;
    void SetChannelLooping(int32_t channel, bool loop) override;
    void SetChannelPosition(int32_t channel, const Vector3& position) override;
    float GetChannelProgress(int32_t channel) override;
    void SetChannelProgress(int32_t channel, float progress) override;

private:
    static constexpr uint32_t kBufferCount = 64;
    static constexpr uint32_t kChunkSize = 16384; // bytes of PCM that one buffer of a music takes
    static constexpr uint32_t kRefillsPerUpdate = 2;
    static constexpr uint32_t kFirstSampleChannel = kStreamCount;

    struct Stream {
        SNDStreamSource* source = nullptr; // else the decoder plays
        OGGMemoryReader decoder;
        std::array<ALuint, kBufferCount> buffers = {};
        uint32_t nextBuffer = 0;
        int32_t channel = -1; // the slot's own while attached
        uint32_t queuedCount = 0;
        bool warnedOfChannels = false;
    };

    // While the device is suspended no context is current. What must still act makes it current for its call.
    class ContextScope {
    public:
        explicit ContextScope(const ALBackend& backend);
        ContextScope(const ContextScope&) = delete;
        ContextScope& operator=(const ContextScope&) = delete;
        ~ContextScope();

    private:
        bool m_made;
    };

    static void OnInterruption(void* device, uint32_t state);

    // Null, or OpenAL's reason for failing.
    const char* OpenContext();
    void CloseContext();
    void LogDriver();
    void CreateSources();
    ALuint SourceOf(int32_t channel) const;
    bool IsFree(ALuint source) const;
    void Stop(uint32_t channel);

    int32_t TakeFreeSlot() const;
    Stream* StreamOf(uint32_t stream) const;
    void CloseSlot(uint32_t slot);
    bool Fill(Stream& stream, ALuint buffer);
    void Refill(Stream& stream, ALuint source);
    bool CreateSampleFromFile(uint32_t& sample, std::span<const uint8_t> data, ALenum& error);

    SNDDevice& m_device;
    AudioSession m_session;
    uint32_t m_loopbackRate;
    ALCdevice* m_alDevice = nullptr;
    ALCcontext* m_context = nullptr;
    bool m_initialized = false;
    bool m_suspended = false;
    uint32_t m_sourceCount = 0;
    uint32_t m_nextSampleChannel = kFirstSampleChannel;
    std::array<ALuint, kChannelCount> m_sources = {};
    std::array<Owned<Stream>, kStreamCount> m_streams;
    std::array<uint8_t, kChunkSize> m_chunk = {};
    Owned<SNDCapture> m_capture;
    bool m_ownCapture = true; // the microphone is OpenAL's, and goes with the context
};

} // namespace Corvane::EngineCore
