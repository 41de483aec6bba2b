#include "EngineCore/LowLevel/Sound/SNDCapture.h"

namespace Corvane::EngineCore {

bool SNDCapture::Start(uint32_t rate)
{
    Stop();
    if (!m_input)
        return false;
    {
        const std::scoped_lock lock(m_mutex);
        if (!m_captured.Reserve(kCapacity) || !m_taken.Reserve(kCapacity))
            return false;
    }
    m_rate = rate;
    m_running = m_input->Start(rate, *this);
    return m_running;
}

bool SNDCapture::Stop()
{
    if (!m_running)
        return false;
    m_input->Stop();
    m_running = false;
    const std::scoped_lock lock(m_mutex);
    m_captured.Empty(true);
    m_taken.Empty(true);
    return true;
}

void SNDCapture::Receive(std::span<const uint8_t> pcm)
{
    const std::scoped_lock lock(m_mutex);
    if (uint64_t{m_captured.GetSize()} + pcm.size() <= m_captured.GetCapacity())
        m_captured.AddData(pcm);
}

} // namespace Corvane::EngineCore
