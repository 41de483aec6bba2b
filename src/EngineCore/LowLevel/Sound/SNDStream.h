// One flow of voice: the microphone's, which encodes captured 16-bit PCM into the voice format that is sent to other
// players, or a remote player's, which decodes received voice back into PCM for the converter thread's mix. Its owner
// (the sound device for the microphone, a game user for each remote voice) fills the input under the input lock and
// hands the stream to the converter thread, which steps its codec every cycle; the output has a lock of its own.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Sound/SNDStreamSource.h"
#include "EngineCore/LowLevel/Sound/VoiceCodec.h"

#include <atomic>
#include <mutex>

namespace Corvane::EngineCore {

class SNDConverterThread;

class SNDStream {
public:
    // Role flags.
    static constexpr uint32_t kEncode = 1; // the microphone's
    static constexpr uint32_t kDecode = 2; // a remote voice's
    static constexpr uint32_t kMixed = 4;  // decoded into the converter thread's mix

    enum class Codec : uint32_t { None = 0, Voice = 1 };

    static constexpr int32_t kUnitGain = 65536; // 16.16

    // 16-bit PCM, or voice bytes, with their format, behind a lock of their own. As a stream source it plays what it
    // receives; content that cannot be played (more than two channels, no rate) is dropped.
    class AudioBuffer final : public SNDStreamSource {
    public:
        std::unique_lock<std::mutex> Lock() const { return std::unique_lock(m_mutex); }
        // Under the lock.
        Buffer& GetBuffer() { return m_buffer; }
        const Buffer& GetBuffer() const { return m_buffer; }
        uint16_t GetSampleRate() const { return m_rate; }
        uint8_t GetChannelCount() const { return m_channelCount; }
        void SetSampleRate(uint16_t rate) { m_rate = rate; }
        void SetChannelCount(uint8_t count) { m_channelCount = count; }

        bool Drain(Sink& sink) override;

    private:
        Buffer m_buffer;
        uint16_t m_rate = 0;
        uint8_t m_channelCount = 0;
        mutable std::mutex m_mutex;
    };

    SNDStream() = default;
    SNDStream(const SNDStream&) = delete;
    SNDStream& operator=(const SNDStream&) = delete;
    // Leaves the converter thread first.
    ~SNDStream();

    // Set before the stream is handed to the converter thread; a new format takes effect when it is added again.
    uint32_t GetRoleFlags() const { return m_roleFlags; }
    void SetRoleFlags(uint32_t flags) { m_roleFlags = flags; }
    void SetChannelCount(uint8_t count);
    void SetSampleRate(uint16_t rate);
    void SetQuality(float quality) { m_quality = quality; }
    // 0 until a codec has taken the stream.
    uint8_t GetChannelCount() const { return m_codec == Codec::None ? 0 : m_channelCount.load(); }
    uint16_t GetSampleRate() const { return m_codec == Codec::None ? 0 : m_rate.load(); }
    Codec GetCodec() const { return m_codec; }

    // 16.16; each side is heard at its gain. Any thread.
    void SetGains(int32_t left, int32_t right)
    {
        m_leftGain.store(left, std::memory_order_relaxed);
        m_rightGain.store(right, std::memory_order_relaxed);
    }
    int32_t GetLeftGain() const { return m_leftGain.load(std::memory_order_relaxed); }
    int32_t GetRightGain() const { return m_rightGain.load(std::memory_order_relaxed); }

    // The producer's side. Under the input lock.
    std::unique_lock<std::mutex> LockInput() const { return std::unique_lock(m_inputMutex); }
    Buffer& GetInput() { return m_input; }
    // Drops what the codec has read.
    void CompactInput();

    // The consumer's side. Under the output lock.
    std::unique_lock<std::mutex> LockOutput() const { return m_output.Lock(); }
    AudioBuffer& GetOutput() { return m_output; }
    // Drops bytes from the front. Asked for more than there is, the stream owes the mix the difference as a skip.
    void ConsumeOutput(uint32_t count);
    uint32_t GetOutputSkip() const { return m_outputSkip; }
    uint16_t GetOutputPeak() const { return m_outputPeak; }

    // Whether the converter thread steps the stream. Main thread.
    bool IsStepped() const { return m_converter != nullptr; }

    // What the converter thread does with the stream.
    bool OpenCodec();
    void AddElapsed(float seconds) { m_elapsed += seconds; }
    void Step();
    // Leaves the converter thread and starts again as a new stream, from the first input byte that the codec has not
    // read, with an empty output.
    void Reset();

private:
    friend class SNDConverterThread;

    static constexpr uint32_t kMaxUnreadInput = 1u << 30;

    void Restart();
    uint32_t GetUnreadInput() const;
    void StepEncoder();
    void StepDecoder();
    void ReduceNoise(uint8_t* pcm, uint32_t sampleCount);

    uint32_t m_roleFlags = 0;
    uint32_t m_inputPosition = 0;
    uint32_t m_outputSkip = 0;
    int32_t m_lastInputLength = 0;
    // Seconds, in double: a float that has counted an hour no longer moves by a millisecond as it should.
    double m_elapsed = 0.0;
    double m_lastStepTime = 0.0;
    double m_lastInterval = 0.0;
    double m_lag = 0.0;
    std::atomic<uint8_t> m_channelCount = 0; // a producer may change the format while the stream is stepped
    std::atomic<uint16_t> m_rate = 0;
    float m_quality = 0.0f;
    Codec m_codec = Codec::None;
    Buffer m_input;
    mutable std::mutex m_inputMutex;
    AudioBuffer m_output;
    bool m_hasOutput = false;
    std::atomic<int32_t> m_leftGain = kUnitGain;
    std::atomic<int32_t> m_rightGain = kUnitGain;
    float m_noiseFloor = 0.0f;
    uint16_t m_outputPeak = 0;
    Array<float> m_spectrum; // the encoder's: real parts, then imaginary parts
    VoiceCodec::State m_codecState;

    // The converter thread's.
    SNDConverterThread* m_converter = nullptr; // while it steps the stream
    bool m_playsAlone = false;                 // its output plays on a stream of its own, outside the mix
    bool m_inMix = false;                      // this cycle
};

} // namespace Corvane::EngineCore
