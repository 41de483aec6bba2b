// A microphone for tests: what a test injects, from any thread, reaches the sound device as if captured. It can be
// had unless told otherwise, and remembers the rate that it was started at.
#pragma once

#include "EngineCore/LowLevel/Sound/SNDCaptureInput.h"

#include <atomic>
#include <mutex>

namespace Corvane::Testing {

class InjectedMicrophone final : public EngineCore::SNDCaptureInput {
public:
    explicit InjectedMicrophone(bool available = true) : m_available(available) {}

    bool IsAvailable() override { return m_available; }
    bool Start(uint32_t rate, Receiver& receiver) override
    {
        const std::scoped_lock lock(m_mutex);
        m_rate = rate;
        m_receiver = &receiver;
        return true;
    }
    void Stop() override
    {
        const std::scoped_lock lock(m_mutex);
        m_receiver = nullptr;
    }

    // 16-bit samples, in packets of at most 4096 bytes as a platform's queue gives them. False while stopped.
    bool Inject(std::span<const int16_t> samples)
    {
        const std::scoped_lock lock(m_mutex);
        if (!m_receiver)
            return false;
        const auto* bytes = reinterpret_cast<const uint8_t*>(samples.data());
        for (size_t at = 0; at < samples.size_bytes(); at += 4096)
            m_receiver->Receive({bytes + at, std::min<size_t>(4096, samples.size_bytes() - at)});
        return true;
    }
    uint32_t GetRate() const
    {
        const std::scoped_lock lock(m_mutex);
        return m_rate;
    }

private:
    const bool m_available;
    mutable std::mutex m_mutex;
    Receiver* m_receiver = nullptr;
    uint32_t m_rate = 0;
};

} // namespace Corvane::Testing
