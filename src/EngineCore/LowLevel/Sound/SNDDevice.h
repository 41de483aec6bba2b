// The engine's one sound device: samples held whole in memory, streams decoded while they play, the channels that
// play them, the volumes, and suspension by the platform's audio session. It forwards every operation to one back
// end, chosen by kind: 1 is OpenAL, 2 a silent back end, and the others are empty, so that the device never starts.
//
// Until it is initialised, and while it is suspended, every operation gives its neutral result: -1 for a channel,
// 0 or false otherwise. Only what lets go of something still acts while suspended, so that nothing is left playing
// from freed memory. The kernel owns it. Main thread only, except where a stream source says otherwise.
#pragma once

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Text/String.h"
#include "EngineCore/LowLevel/Sound/SNDBackend.h"
#include "EngineCore/LowLevel/Sound/SNDConverterThread.h"

#include <array>
#include <mutex>

namespace Corvane::EngineCore {

class FFTSampleIter;
class FFTransform;
class SNDCaptureInput;

class SNDDevice {
public:
    static constexpr uint32_t kBackendOpenAL = 1;
    static constexpr uint32_t kBackendSilent = 2;

    SNDDevice();
    SNDDevice(const SNDDevice&) = delete;
    SNDDevice& operator=(const SNDDevice&) = delete;
    ~SNDDevice();

    // Both take effect at the next Init.
    void SetBackendKind(uint32_t kind) { m_backendKind = kind; }
    uint32_t GetBackendKind() const { return m_backendKind; }
    // The OpenAL back end then mixes into memory when Render asks, at so many frames a second, instead of playing.
    void UseLoopbackOutput(uint32_t rate) { m_loopbackRate = rate; }
    // The OpenAL back end of the next Init then hears this input in place of the platform's microphone.
    void UseCaptureInput(Owned<SNDCaptureInput> input);

    bool Init();
    // With a back end of the caller's, whatever the kind.
    bool Init(Owned<SNDBackend> backend);
    bool Shutdown();
    bool IsInitialized() const { return m_initialized; }
    bool IsSuspended() const { return m_suspended; }
    const SNDCapabilities& GetCapabilities() const { return m_capabilities; }

    // Places the listener and refills the streams. Once a frame.
    void Update(const SNDListener& listener);
    // Needs an audio session. Suspending twice is suspending once.
    void Suspend(bool suspend);
    void StopAllActivity();
    // Mono 32-bit frames of a loopback output; false for any other.
    bool Render(std::span<float> frames);

    // 0..1. The master volume is the listener's gain; the factors scale every music and every sample channel.
    void SetMasterVolume(float volume);
    float GetMasterVolume() const { return m_masterVolume; }
    void Mute(bool mute);
    void SetMusicVolumeFactor(float factor);
    float GetMusicVolumeFactor() const { return m_musicVolumeFactor; }
    void SetSoundVolumeFactor(float factor);
    float GetSoundVolumeFactor() const { return m_soundVolumeFactor; }

    // Raw data is 16-bit PCM of so many channels and frames a second; otherwise it is a whole sound file.
    bool CreateSampleFromMemory(uint32_t& sample, std::span<const uint8_t> data, bool raw, uint32_t channels,
                                uint32_t frequency);
    void FreeSample(uint32_t sample);
    float GetSampleLength(uint32_t sample); // seconds

    // An Ogg Vorbis file, whose bytes must stay as they are until the stream is closed. Handles are 1..8.
    bool OpenStreamFromMemory(uint32_t& stream, std::span<const uint8_t> data);
    void CloseStream(uint32_t stream);
    // Seconds decoded, which runs ahead of what is heard, and the whole length.
    float GetStreamCursor(uint32_t stream);
    float GetStreamLength(uint32_t stream);
    // A music's stream; 0 gives no channel.
    int32_t PlayMusic(uint32_t stream, float volume);
    void SetMusicVolume(int32_t channel, float volume);
    // A stream fed by a producer on another thread. Movies and received voices play through these.
    bool OpenSourceStream(SNDStreamSource& source);
    void CloseSourceStream(SNDStreamSource& source);

    // Voice streams, stepped by the converter thread, whose mix plays from the update after the first stream comes
    // until the update after the last one goes. False when no codec takes the stream, or it has nowhere to play.
    // Neither is called under the stream's own locks.
    bool AddStream(SNDStream& stream) { return m_converter.AddStream(stream); }
    void RemoveStream(SNDStream& stream) { m_converter.RemoveStream(stream); }
    SNDConverterThread& GetConverter() { return m_converter; }

    // A sound's sample; 0 gives no channel. Without a position the sound plays where the listener is. The priority is
    // not used by these back ends.
    int32_t PlaySound(uint32_t sample, float volume, bool loop, float priority, const Vector3* position, float rolloff,
                      float referenceDistance, float startOffset);
    // True when the channel was stopped. Both act also while the device is suspended.
    bool StopChannel(int32_t channel);
    // A paused channel never ends by itself: its holder stops it when it goes.
    void StopChannelIfPaused(int32_t channel);
    void StopAllChannels();
    void PauseChannel(int32_t channel, bool pause);
    bool IsChannelPaused(int32_t channel);
    bool IsChannelPlaying(int32_t channel);
    void SetChannelVolume(int32_t channel, float volume);
    void SetChannelPitch(int32_t channel, float pitch);
    void SetChannelLooping(int32_t channel, bool loop);
    void SetChannelPosition(int32_t channel, const Vector3& position);
    float GetChannelPlaybackProgress(int32_t channel); // 0..1
    void SetChannelPlaybackProgress(int32_t channel, float progress);
    // How many sounds and musics the channel has started. A holder of a channel keeps the count it was started with,
    // to tell its own sound from a later one.
    uint32_t GetChannelStartCount(int32_t channel) const;

    // The microphone, which only the OpenAL back end has, and only where the platform has one. Switching it off
    // ends a recording or a diffusion first.
    bool EnableMicrophone(bool enable);
    bool IsMicrophoneEnabled() const { return m_microphoneEnabled; }
    // The rate in Hz for the next start of the microphone: the largest of 44100, 22050, 11025 and 8000 that is not
    // above the asked one, and 5000 below those.
    void SetMicrophoneRate(uint32_t rate);
    uint32_t GetMicrophoneRate() const { return m_microphoneRate; }
    uint32_t GetMicrophoneChannelCount() const { return 1; }
    // The rate of what the microphone captures: the one it was started at, else the next.
    uint32_t GetCaptureRate() const { return m_microphoneEnabled ? m_captureRate : m_microphoneRate; }
    // The loudest sample of the last captured block, 0..1.
    float GetMicrophoneActivityLevel() const { return m_activityLevel; }

    // A recording gathers what the microphone captures until it stops, and is then published as the Ogg Vorbis file
    // of the music resource of that name. A diffusion encodes it as voice for the other players. One at a time.
    bool StartRecordingAsMusic(std::string_view name);
    bool StartMicrophoneDiffusion();
    void StopRecording();
    bool IsRecording() const { return m_recording; }
    // 0..1, the Ogg Vorbis quality.
    void SetRecordingQuality(float quality);
    float GetRecordingQuality() const { return m_recordingQuality; }
    // The voice that the diffusion has encoded, for the network to send and consume under the lock.
    bool IsDiffusing() const { return m_recording && m_diffusion; }
    std::unique_lock<std::mutex> LockDiffusionBuffer();
    Buffer& GetDiffusionBuffer();
    void ConsumeDiffusionBuffer();
    uint32_t GetDiffusionRate() const;

    // Bands of the microphone's spectrum, each level an amplitude over 255. At most 256 bands.
    bool EnableSpectrumAnalyzer(bool enable);
    bool IsSpectrumAnalyzerEnabled() const { return m_transform != nullptr; }
    void SetSpectrumWidth(uint32_t width) { m_spectrumWidth = std::min(width, kMaxSpectrumWidth); }
    uint32_t GetSpectrumWidth() const { return m_spectrumWidth; }
    float GetSpectrumLevel(uint32_t band) const { return band < kMaxSpectrumWidth ? m_spectrumLevels[band] : 0.0f; }

    // Where the back end hands what the microphone has captured since the last update: 16-bit mono PCM.
    void ReceiveMicrophoneData(std::span<const uint8_t> pcm);
    void AnalyzeCapture(std::span<const uint8_t> pcm);

private:
    static constexpr uint32_t kMaxSpectrumWidth = 256;

    bool IsReady() const { return m_initialized && !m_suspended; }
    bool IsReady(int32_t channel) const { return IsReady() && channel >= 0; }
    Owned<SNDBackend> CreateBackend();
    bool EncodeRecording();
    void CountStart(int32_t channel);
    void UpdateMixStream();

    SNDCapabilities m_capabilities;
    uint32_t m_backendKind = kBackendOpenAL;
    uint32_t m_loopbackRate = 0; // 0 plays through the default device
    bool m_initialized = false;
    bool m_suspended = false;
    float m_masterVolume = 0.5f;
    float m_musicVolumeFactor = 1.0f;
    float m_soundVolumeFactor = 1.0f;
    uint32_t m_microphoneRate = 11025;
    uint32_t m_captureRate = 0;
    bool m_microphoneEnabled = false;
    Owned<SNDCaptureInput> m_captureInput; // for the next Init
    float m_activityLevel = 0.0f;
    uint32_t m_spectrumWidth = kMaxSpectrumWidth;
    std::array<float, kMaxSpectrumWidth> m_spectrumLevels = {};
    Owned<FFTransform> m_transform;
    Owned<FFTSampleIter> m_sampleIter;

    bool m_recording = false;
    String m_recordingName;
    Buffer m_recordingBuffer; // under its lock
    std::mutex m_recordingMutex;
    Buffer m_encodedRecording;
    float m_recordingQuality = 0.1f;
    std::array<uint32_t, SNDBackend::kChannelCount> m_startCounts = {};
    Owned<SNDBackend> m_backend;
    bool m_mixPlaying = false;
    std::mutex m_mutex; // held by the update and by the opening and closing of source streams
    SNDConverterThread m_converter{*this};
    Owned<SNDStream> m_diffusion; // leaves the converter thread as it goes
};

} // namespace Corvane::EngineCore
