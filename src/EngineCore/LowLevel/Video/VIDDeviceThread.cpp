#include "EngineCore/LowLevel/Video/VIDDeviceThread.h"

#include "EngineCore/LowLevel/Platform/Platform.h"

#include <chrono>

namespace Corvane::EngineCore {

namespace {

// Cameras came to the system with this major version.
constexpr uint32_t kLastVersionWithoutCapture = 3;
constexpr auto kTurn = std::chrono::milliseconds(100);

} // namespace

VIDDeviceThread::VIDDeviceThread(VIDCameraSystem* cameras) : m_cameras(cameras)
{
    SetName("VIDDeviceThread");
}

VIDDeviceThread::~VIDDeviceThread()
{
    {
        const std::scoped_lock lock(m_stopMutex);
        m_stop = true;
    }
    m_wake.notify_all();
    Join();
    // The camera must not go on writing to an output that is gone.
    StopCapture();
}

void VIDDeviceThread::Run()
{
    std::unique_lock lock(m_stopMutex);
    while (!m_stop)
        m_wake.wait_for(lock, kTurn);
}

bool VIDDeviceThread::IsCaptureOffered() const
{
    return m_cameras && Platform::GetOSVersion().major > kLastVersionWithoutCapture;
}

Array<String> VIDDeviceThread::ListDevices() const
{
    Array<String> names;
    if (!IsCaptureOffered())
        return names;
    const uint32_t count = m_cameras->GetDeviceCount();
    for (uint32_t i = 0; i < count; ++i) {
        if (names.Add(m_cameras->GetDeviceName(i)) == kNoIndex)
            break;
    }
    return names;
}

bool VIDDeviceThread::StartCapture(uint8_t device, uint16_t width, uint16_t height, uint8_t rate)
{
    if (m_capturing)
        return true;
    if (!IsCaptureOffered() || device >= m_cameras->GetDeviceCount())
        return false;
    Owned<VIDCaptureOutput> output = MakeOwned<VIDCaptureOutput>({}, m_frameMutex);
    if (!output)
        return false;
    const VIDSessionPreset preset = GetSessionPreset(width, height);
    output->SetCameraFrameSize(GetPresetFrameSize(preset));
    if (!m_cameras->StartSession(device, preset, rate, *output))
        return false;
    const std::scoped_lock lock(m_frameMutex);
    m_output = std::move(output);
    m_capturing = true;
    return true;
}

void VIDDeviceThread::StopCapture()
{
    if (!m_capturing)
        return;
    m_cameras->StopSession();
    const std::scoped_lock lock(m_frameMutex);
    m_output = nullptr;
    m_capturing = false;
}

std::optional<VIDFrameSize> VIDDeviceThread::GetFrameSize() const
{
    const std::scoped_lock lock(m_frameMutex);
    if (!m_output)
        return std::nullopt;
    const VIDFrameSize camera = m_output->GetCameraFrameSize();
    if (camera.width == 0 || camera.height == 0)
        return std::nullopt;
    return VIDFrameSize{camera.height, camera.width};
}

bool VIDDeviceThread::CopyFrame(std::span<uint8_t> destination)
{
    const std::scoped_lock lock(m_frameMutex);
    return m_output && m_output->CopyCurrentFrame(destination, m_horizontalFlip);
}

} // namespace Corvane::EngineCore
