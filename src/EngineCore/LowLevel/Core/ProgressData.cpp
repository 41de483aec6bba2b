#include "EngineCore/LowLevel/Core/ProgressData.h"

namespace Corvane::EngineCore {

void ProgressData::Reset()
{
    WaitWhileBusy();
    m_cancelled = false;
    m_current = 0;
    m_total = 0;
    m_report = {};
    m_children.RemoveAll(true);
}

bool ProgressData::Cancel()
{
    WaitWhileBusy();
    (m_children.IsEmpty() ? this : m_children.GetLast())->m_cancelled = true;
    return true;
}

void ProgressData::SetBusy(bool busy)
{
    // Notified under the lock, because a waiter may be about to destroy the record.
    const std::scoped_lock lock(m_busyMutex);
    m_busy = busy;
    m_idle.notify_all();
}

void ProgressData::SetProgressCurrent(uint32_t current)
{
    m_current = current;
    if (m_callback)
        m_callback();
}

void ProgressData::SetProgressTotal(uint32_t total)
{
    m_total = total;
    if (m_callback)
        m_callback();
}

void ProgressData::WaitWhileBusy()
{
    std::unique_lock lock(m_busyMutex);
    m_idle.wait(lock, [this] { return !m_busy; });
}

} // namespace Corvane::EngineCore
