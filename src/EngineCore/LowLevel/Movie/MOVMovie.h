// A movie that the engine shows inside the game: an Ogg file with one Theora video stream and at most one Vorbis
// audio stream, played while its bytes are still streaming in. A resource, owned by its references.
// Threads: the movie player's worker runs Step under the update mutex; the main thread controls, rewinds and asks for
// the texture; the sound device's update drains the decoded samples on the main thread.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Thread.h"
#include "EngineCore/LowLevel/Resource/Resource.h"
#include "EngineCore/LowLevel/Sound/SNDStreamSource.h"

#include <atomic>
#include <memory>

namespace Corvane::EngineCore {

class GFXTexture;
struct MOVOggState;

class MOVMovie final : public Resource, public SNDStreamSource {
public:
    static constexpr Type kType = Type::Movie;

    // None until a file opens. Empty answers every query with 0 and every step with false; no file opens as it yet.
    enum class Backend : uint32_t { None, OggTheora, Empty };

    static Ref<Resource> Create();
    MOVMovie();
    ~MOVMovie() override;

    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override;
    // There is nothing to write.
    [[nodiscard]] bool Save() override;

    // A path below the home directory, ending in ".ogg" in any case.
    [[nodiscard]] bool OpenExternal(const String& path);

    bool Play();
    void Pause();
    // Pauses, and rewinds at the next GetTexture.
    void Stop();
    bool IsPaused() const override { return HasFlag(kPaused); }
    bool IsClosed() const { return HasFlag(kClosed); }
    // No pack, folder, cache or stream had the file at the last try. A stream that is still empty counts as found.
    bool IsMissing() const { return m_missing; }
    // Tries again to open a movie whose file was missing. False while it still is.
    bool IsFound();
    bool IsBuffering() const { return HasFlag(kBuffering); }

    // red << 24 | green << 16 | blue << 8 | tolerance.
    void SetTransparentColor(uint32_t key);
    // Every pixel becomes opaque again. Waits for the player's pass over the movie.
    void ClearTransparentColor();

    // Main thread: uploads the frame that is due, and handles rewinds and reopening. Null without a texture.
    GFXTexture* GetTexture();
    uint16_t GetFrameWidth() const { return m_frameWidth; }
    uint16_t GetFrameHeight() const { return m_frameHeight; }
    uint16_t GetTextureWidth() const { return m_textureWidth; }
    uint16_t GetTextureHeight() const { return m_textureHeight; }
    // The converted picture, bottom row first, texture width × texture height pixels.
    std::span<const uint8_t> GetPixels() const { return m_pixels; }

    float GetBufferingProgress() const;
    // 1 exactly once a movie that is not streamed has ended.
    float GetPlaybackProgress() const;
    float GetPlaybackCursor() const; // seconds of the current frame
    double GetClock() const { return m_clock; }
    float GetFrameRate() const { return m_frameRate; }

    // One pass of the player for this movie, with the seconds since the last. The caller holds the update lock.
    void Step(double elapsed);
    bool TryLockUpdate() { return m_updateMutex.try_lock(); }
    void UnlockUpdate() { m_updateMutex.unlock(); }

    bool IsAudioReady() const;
    uint32_t GetAudioChannelCount() const;
    uint32_t GetAudioFrequency() const;
    bool HasSound() const override { return GetAudioChannelCount() != 0; }
    bool Drain(Sink& sink) override;
    bool WarnsOfExtraChannels() const override { return true; }

private:
    // A frame is due once the clock is this close to its time, so that frame times that add up to it exactly but for
    // their rounding do not hold it back a whole frame. Seconds.
    static constexpr double kDueTolerance = 1e-6;
    static constexpr uint32_t kPaused = 0x01;
    static constexpr uint32_t kRewind = 0x02;
    static constexpr uint32_t kBuffering = 0x04;
    static constexpr uint32_t kClosed = 0x10;
    static constexpr uint32_t kColorKey = 0x20;

    bool HasFlag(uint32_t flag) const { return (m_flags.load() & flag) != 0; }
    void SetFlag(uint32_t flag, bool on) { on ? m_flags.fetch_or(flag) : m_flags.fetch_and(~flag); }

    bool OpenFile(bool external);
    void Reopen();
    void Close();
    void Rewind();
    bool SetupTexture();
    void ReleaseTexture();
    void ClearFrame();
    void UploadFrame(bool whole = false);
    void Register();
    void Unregister();
    void OpenSound();

    // The Ogg Theora back end, in MOVMovie_Ogg.cpp.
    bool OGGOpen(bool external);
    void OGGClose();
    bool OGGDecodeAudio();
    bool OGGDecodeVideo();
    void StepVideo(bool decode);
    bool OGGConvertFrame();
    float OGGGetBufferingProgress() const;
    float OGGGetPlaybackProgress() const;
    enum class Refill { Go, Stop };
    Refill OGGRefill(bool video);
    uint32_t OGGFeedSyncBuffer();
    void OGGQueuePages();
    void OGGEnd();
    void ClearAudioSamples();

    std::atomic<uint32_t> m_flags = 0;
    // Seconds of play. A float would round each small step by more and more as a long movie goes on.
    std::atomic<double> m_clock = 0.0;
    float m_frameRate = 0.0f;
    float m_frameInterval = 0.0f;
    double m_lastUploadTime = 0.0; // of the clock
    float m_audioLead = 0.0f;
    uint32_t m_leadFrameCount = 0;
    uint16_t m_frameWidth = 0;
    uint16_t m_frameHeight = 0;
    uint16_t m_textureWidth = 0;
    uint16_t m_textureHeight = 0;
    Ref<GFXTexture> m_texture;
    Array<uint8_t> m_pixels;
    std::atomic<bool> m_decoded = false;
    std::atomic<bool> m_frameReady = false;
    std::atomic<uint32_t> m_colorKey = 0;
    Backend m_backend = Backend::None;

    Array<int16_t> m_samples;
    mutable Mutex m_sampleMutex;
    Mutex m_updateMutex;

    std::unique_ptr<MOVOggState> m_ogg;
    String m_externalPath;
    // The file manager's thread grows its buffer and learns its size, and the decoding steps move the read position,
    // under its lock, which the progress queries take too.
    mutable File m_file;
    bool m_registered = false;
    bool m_missing = false;
    std::atomic<bool> m_audioTaken = false; // a sound stream drains the samples
};

// Null when the factory has no such movie, or no pack, folder, cache or stream has its file.
Ref<MOVMovie> LoadMovieResource(const String& name);
// Null when the file does not open as a movie. A file that is not there gives a closed movie, missing.
Ref<MOVMovie> CreateExternalMovie(const String& path);

// Bytes of 4:2:0, 4:2:2 or 4:4:4 planes turned into pixels by the movie's full-range formula, bottom row first.
struct MOVPlanes {
    int width = 0, height = 0; // luma
    int chromaWidth = 0, chromaHeight = 0;
    const uint8_t* y = nullptr;
    const uint8_t* u = nullptr;
    const uint8_t* v = nullptr;
    int yStride = 0, chromaStride = 0;
};
void MOVConvertPlanes(const MOVPlanes& planes, std::span<uint8_t> pixels, int pixelsWide, int rows,
                      uint32_t bytesPerPixel, bool blueFirst);

} // namespace Corvane::EngineCore
