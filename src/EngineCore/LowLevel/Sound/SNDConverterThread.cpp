#include "EngineCore/LowLevel/Sound/SNDConverterThread.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Core/Timer.h"
#include "EngineCore/LowLevel/Sound/PCM16.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kMixChannels = 2;
// Voices whose decoded peak since their last consumption is no louder are left out of the mix, which gates noise.
constexpr uint16_t kGate = 256;
// After so long without data every voice drops as much output, so that the voices stay in time when data returns.
constexpr double kDropAfter = 0.2;
// What the mix holds at most while nothing plays it.
constexpr uint32_t kMaxMixSeconds = 2;

void WriteSample(uint8_t* at, int32_t sample)
{
    PCM16::Write(at, int16_t(std::clamp(sample, -32768, 32767)));
}

// A gain of one or more leaves the sample as it is.
int32_t ApplyGain(int32_t gain, int32_t sample)
{
    return gain < SNDStream::kUnitGain ? int32_t((int64_t{gain} * sample) >> 16) : sample;
}

// Two voices together sound louder than either, but not as loud as their sum.
int32_t Combine(int32_t frame, int32_t voice)
{
    return frame + voice - int32_t((int64_t{frame} * voice) >> 16);
}

} // namespace

SNDConverterThread::SNDConverterThread(SNDDevice& device, Cycles cycles) : m_device(device), m_cycles(cycles)
{
    SetName("SNDConverterThread");
    const auto lock = m_mix.Lock();
    m_mix.SetChannelCount(kMixChannels);
}

SNDConverterThread::~SNDConverterThread()
{
    {
        const std::scoped_lock lock(m_mutex);
        m_stop = true;
        for (SNDStream* stream : m_streams)
            stream->m_converter = nullptr;
        m_streams.RemoveAll();
    }
    m_wake.notify_all();
    Join();
}

size_t SNDConverterThread::GetStreamCount() const
{
    const std::scoped_lock lock(m_mutex);
    return m_streams.GetCount();
}

bool SNDConverterThread::AddStream(SNDStream& stream)
{
    if (!(stream.GetRoleFlags() & (SNDStream::kEncode | SNDStream::kDecode)))
        return false;
    {
        const std::scoped_lock lock(m_mutex);
        if (m_streams.Contains(&stream))
            Unlist(stream);
        if (!stream.OpenCodec())
            return false;
        if (stream.GetRoleFlags() & SNDStream::kMixed) {
            if (stream.GetChannelCount() == 1 && (m_mixedCount == 0 || m_mixRate == stream.GetSampleRate())) {
                if (m_mixedCount == 0) {
                    // A new mix, with a clock of its own: what the last one had mixed ahead is gone with it.
                    m_total = m_lastMixTime = m_lastInterval = m_lag = 0.0;
                    m_mixRate = stream.GetSampleRate();
                    const auto mix = m_mix.Lock();
                    m_mix.SetSampleRate(m_mixRate);
                    m_mix.GetBuffer().Empty();
                    m_mix.GetBuffer().Reserve(2u * m_mixRate);
                }
                ++m_mixedCount;
            } else {
                if (!m_device.OpenSourceStream(stream.GetOutput()))
                    return false;
                stream.m_playsAlone = true;
                stream.SetRoleFlags(stream.GetRoleFlags() & ~SNDStream::kMixed);
            }
        }
        if (m_streams.Add(&stream) == kNoIndex) {
            Unlist(stream);
            return false;
        }
        stream.m_converter = this;
        m_hasStreams.store(true, std::memory_order_release);
    }
    m_wake.notify_all();
    if (m_cycles == Cycles::Worker)
        Start();
    return true;
}

void SNDConverterThread::RemoveStream(SNDStream& stream)
{
    const std::scoped_lock lock(m_mutex);
    if (m_streams.Contains(&stream))
        Unlist(stream);
}

// Under the list lock. Also undoes a listing that failed half-way.
void SNDConverterThread::Unlist(SNDStream& stream)
{
    const bool listed = m_streams.Remove(&stream);
    m_hasStreams.store(!m_streams.IsEmpty(), std::memory_order_release);
    stream.m_converter = nullptr;
    if (listed)
        stream.Restart();
    if ((stream.GetRoleFlags() & SNDStream::kMixed) && m_mixedCount > 0)
        --m_mixedCount;
    if (stream.m_playsAlone) {
        m_device.CloseSourceStream(stream.GetOutput());
        stream.m_playsAlone = false;
    }
}

bool SNDConverterThread::RunCycle(float elapsed)
{
    const std::scoped_lock lock(m_mutex);
    for (SNDStream* stream : m_streams) {
        stream->AddElapsed(elapsed);
        stream->Step();
    }
    if (m_mixedCount != 0) {
        m_total += elapsed;
        Mix();
    }
    return !m_streams.IsEmpty();
}

// The elapsed time of a cycle is the time since the previous one began, its work and the sleep included: one reading
// of the clock a cycle, so that no time falls between two and the voices keep up with their speakers.
void SNDConverterThread::Run()
{
    double last = Clock::Get().Now();
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_streams.IsEmpty() && !m_stop) {
                m_wake.wait(lock, [this] { return m_stop || !m_streams.IsEmpty(); });
                last = Clock::Get().Now();
            }
            if (m_stop)
                return;
        }
        const double now = Clock::Get().Now();
        RunCycle(float(now - last));
        last = now;
        std::unique_lock lock(m_mutex);
        m_wake.wait_for(lock, std::chrono::milliseconds(1), [this] { return m_stop; });
    }
}

// Mixes, in one pass, as much as every voice has ready, once the mix's clock says that more is due.
void SNDConverterThread::Mix()
{
    const double behind = m_lag + m_total - m_lastMixTime;
    const int32_t need = Saturate<int32_t>(double(m_mixRate) * behind);
    if (need < 0)
        return;
    const uint64_t wanted = 2 * uint64_t(need);

    uint64_t ready = 0;
    for (SNDStream* stream : m_streams) {
        if (!(stream->GetRoleFlags() & SNDStream::kMixed))
            continue;
        stream->m_inMix = false;
        const auto output = stream->LockOutput();
        const uint32_t size = stream->GetOutput().GetBuffer().GetSize();
        if (size == 0 || (stream->GetLeftGain() == 0 && stream->GetRightGain() == 0) || size <= stream->m_outputSkip)
            continue;
        const uint64_t available = size - stream->m_outputSkip;
        ready = ready == 0 ? available : std::min(ready, available);
        stream->m_inMix = stream->GetOutputPeak() > kGate;
    }

    if (ready == 0) {
        if (behind > kDropAfter) {
            for (SNDStream* stream : m_streams) {
                if ((stream->GetRoleFlags() & SNDStream::kMixed) && stream->m_hasOutput) {
                    const auto output = stream->LockOutput();
                    stream->ConsumeOutput(uint32_t(std::min<uint64_t>(stream->m_outputSkip + wanted, UINT32_MAX)));
                }
            }
            m_lastMixTime = m_total;
        }
        return;
    }
    if (wanted > ready) {
        m_lag = 0.0;
        m_lastMixTime = m_total;
        return;
    }

    const uint32_t samples = uint32_t(ready / 2);
    const auto mixLock = m_mix.Lock();
    Buffer& mix = m_mix.GetBuffer();
    const uint32_t frameBytes = 2 * kMixChannels;
    const uint64_t limit = uint64_t{kMaxMixSeconds} * m_mixRate * frameBytes;
    if (uint64_t{mix.GetSize()} + uint64_t{samples} * frameBytes > limit)
        mix.RemoveLeft(std::min<uint32_t>(mix.GetSize(), uint32_t(mix.GetSize() + samples * frameBytes - limit)));
    const uint32_t start = mix.GetSize();
    if (!mix.Reserve(start + samples * frameBytes) || !mix.SetDataSize(start + samples * frameBytes))
        return;
    uint8_t* frames = mix.GetData() + start;
    std::memset(frames, 0, size_t{samples} * frameBytes);

    const double sinceLast = m_total - m_lastMixTime;
    if (m_lastInterval > 0.0 && sinceLast + m_lag > 2.0 * m_lastInterval)
        m_lag = sinceLast - m_lastInterval + m_lag;
    m_lastInterval = sinceLast;
    m_lastMixTime = m_total + double(ready) / (2.0 * double(m_mixRate));

    for (SNDStream* stream : m_streams) {
        if (!(stream->GetRoleFlags() & SNDStream::kMixed))
            continue;
        const auto output = stream->LockOutput();
        if (stream->m_inMix) {
            const int32_t left = stream->GetLeftGain();
            const int32_t right = stream->GetRightGain();
            const uint8_t* voice = stream->GetOutput().GetBuffer().GetData() + (stream->m_outputSkip & ~1u);
            for (uint32_t i = 0; i < samples; ++i) {
                const int32_t sample = PCM16::Read(voice + 2 * i);
                if (sample == 0)
                    continue;
                uint8_t* frame = frames + i * frameBytes;
                WriteSample(frame, Combine(PCM16::Read(frame), ApplyGain(left, sample)));
                WriteSample(frame + 2, Combine(PCM16::Read(frame + 2), ApplyGain(right, sample)));
            }
        }
        stream->ConsumeOutput(uint32_t(std::min<uint64_t>(stream->m_outputSkip + ready, UINT32_MAX)));
    }
}

} // namespace Corvane::EngineCore
