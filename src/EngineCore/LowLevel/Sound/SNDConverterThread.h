// Runs the voice codecs off the main thread and mixes every received mono voice into one stereo buffer, which the
// sound device plays as a stream. The sound device embeds the one instance; streams come and go from the main thread.
// The worker waits while no stream is listed. A cycle holds the list lock, so adding or removing a stream waits for
// the cycle in progress and a removed stream is never touched again.
#pragma once

#include "EngineCore/LowLevel/Core/Thread.h"
#include "EngineCore/LowLevel/Sound/SNDStream.h"

#include <condition_variable>

namespace Corvane::EngineCore {

class SNDDevice;

class SNDConverterThread final : private Thread {
public:
    // Who runs the cycles: the worker, started by the first stream, or the caller of RunCycle, whose clock then
    // drives the codecs and the mix.
    enum class Cycles : uint8_t { Worker, Caller };

    // Streams that cannot join the mix play on streams of the device's own.
    explicit SNDConverterThread(SNDDevice& device, Cycles cycles = Cycles::Worker);
    ~SNDConverterThread() override;

    // Opens the stream's codec and lists it. A mixed stream that is mono at the mix's rate joins the mix; another
    // plays alone. False when no codec takes the stream, or it has nowhere to play. A listed stream is added anew.
    bool AddStream(SNDStream& stream);
    // Unlists the stream and restarts it. Nothing for one that is not listed.
    void RemoveStream(SNDStream& stream);
    // Any thread.
    bool HasStreams() const { return m_hasStreams.load(std::memory_order_acquire); }
    size_t GetStreamCount() const;

    // Stereo 16-bit frames waiting to be played.
    SNDStream::AudioBuffer& GetMix() { return m_mix; }

    // One cycle, as the worker runs it every millisecond: each stream's codec step, then the mix. False when no
    // stream is listed.
    bool RunCycle(float elapsed);

private:
    void Run() override;
    void Mix();
    void Unlist(SNDStream& stream);

    SNDDevice& m_device;
    const Cycles m_cycles;
    mutable Mutex m_mutex; // the list, and every cycle of work
    std::condition_variable m_wake;
    bool m_stop = false;
    Array<SNDStream*> m_streams; // not owned
    std::atomic<bool> m_hasStreams = false;
    SNDStream::AudioBuffer m_mix;
    uint16_t m_mixRate = 0;
    uint32_t m_mixedCount = 0;
    // Seconds, in double as the streams' clocks are.
    double m_total = 0.0;       // of mixing
    double m_lastMixTime = 0.0; // where the mix has got to
    double m_lastInterval = 0.0;
    double m_lag = 0.0;
};

} // namespace Corvane::EngineCore
