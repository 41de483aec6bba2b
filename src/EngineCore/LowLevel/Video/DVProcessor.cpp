#include "EngineCore/LowLevel/Video/DVProcessor.h"

#include "EngineCore/LowLevel/Video/VIDDevice.h"

#include <chrono>

namespace Corvane::EngineCore {

namespace {

constexpr auto kPassInterval = std::chrono::seconds(1);
constexpr uint32_t kBytesPerPixel = 4;

} // namespace

DVProcessorThread::DVProcessorThread(VIDDevice* video) : m_video(video)
{
    SetName("DVProcessorThread");
}

DVProcessorThread::~DVProcessorThread()
{
    RequestStop();
    Join();
    RemoveAllZones();
}

void DVProcessorThread::RequestStop()
{
    {
        const std::scoped_lock lock(m_stopMutex);
        m_stop = true;
    }
    m_wake.notify_all();
}

bool DVProcessorThread::IsStopRequested() const
{
    const std::scoped_lock lock(m_stopMutex);
    return m_stop;
}

void DVProcessorThread::RemoveAllZones()
{
    const std::scoped_lock lock(m_zoneMutex);
    m_zones.RemoveAll(true);
}

uint32_t DVProcessorThread::GetZoneCount() const
{
    const std::scoped_lock lock(m_zoneMutex);
    return m_zones.GetCount();
}

void DVProcessorThread::Run()
{
    std::unique_lock lock(m_stopMutex);
    while (!m_stop) {
        lock.unlock();
        if (!m_suspended && m_periodTimer.Update() >= m_period) {
            m_periodTimer.Reset();
            Analyse();
        }
        lock.lock();
        m_wake.wait_for(lock, kPassInterval, [this] { return m_stop; });
    }
    m_ownZones.RemoveAll(true);
    m_frame.RemoveAll(true);
}

void DVProcessorThread::Analyse()
{
    {
        // Zones already in the copy keep their own record, and zones gone from the table stay.
        const std::scoped_lock lock(m_zoneMutex);
        for (uint32_t i = 0; i < m_zones.GetCount(); ++i)
            m_ownZones.Add(m_zones.GetKeyAt(i), m_zones.GetAt(i));
    }
    uint16_t width = 0, height = 0;
    if (m_ownZones.GetCount() == 0 || !m_video || !m_video->GetCaptureSize(width, height) ||
        !m_frame.Resize(size_t(width) * height * kBytesPerPixel) || !m_video->CopyCaptureFrame(m_frame))
        return;
    AnalyseZones(width, height, m_frame, m_ownZones);

    const std::scoped_lock lock(m_zoneMutex);
    for (uint32_t i = 0; i < m_ownZones.GetCount(); ++i) {
        if (Zone* shared = m_zones.Get(m_ownZones.GetKeyAt(i))) {
            shared->result = m_ownZones.GetAt(i).result;
            shared->values = m_ownZones.GetAt(i).values;
        }
    }
}

void DVProcessorThread::AnalyseZones(uint16_t, uint16_t, std::span<const uint8_t>, Zones&) const {}

void DVProcessor::ClearZones()
{
    if (m_running)
        m_thread.RemoveAllZones();
}

void DVProcessor::Stop()
{
    if (!m_running)
        return;
    m_thread.RequestStop();
    m_running = false;
}

} // namespace Corvane::EngineCore
