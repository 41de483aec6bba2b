// What the microphone has captured since the last frame: the input's packets land in a buffer of 128 KiB, on the
// input's thread, and the main thread takes them once a frame. Packets that do not fit are dropped, so a device that
// is not updated, while it is suspended, holds the first 128 KiB. Owned by the back end.
#pragma once

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Sound/SNDCaptureInput.h"

#include <mutex>

namespace Corvane::EngineCore {

class SNDCapture final : private SNDCaptureInput::Receiver {
public:
    static constexpr uint32_t kCapacity = 131072;

    explicit SNDCapture(Owned<SNDCaptureInput> input) : m_input(std::move(input)) {}
    ~SNDCapture() { Stop(); }

    bool IsAvailable() const { return m_input && m_input->IsAvailable(); }
    bool IsRunning() const { return m_running; }
    // Stops a capture that runs first. The rate is that of the capture until it stops.
    bool Start(uint32_t rate);
    // False when capture was not running.
    bool Stop();
    uint32_t GetRate() const { return m_rate; }

    // Hands what has come since the last call to the function, on the main thread, and forgets it.
    template <class Function>
    void Drain(Function&& take)
    {
        if (!m_running)
            return;
        m_input->Poll();
        {
            const std::scoped_lock lock(m_mutex);
            if (m_captured.IsEmpty())
                return;
            std::swap(m_captured, m_taken);
        }
        take(std::span<const uint8_t>(m_taken.GetBytes()));
        m_taken.Empty();
    }

private:
    void Receive(std::span<const uint8_t> pcm) override;

    Owned<SNDCaptureInput> m_input;
    bool m_running = false;
    uint32_t m_rate = 0;
    std::mutex m_mutex;
    Buffer m_captured; // under the lock
    Buffer m_taken;    // main thread's
};

} // namespace Corvane::EngineCore
