// The video device's hold on the host's capture: the running camera session, the output that keeps its latest frame,
// the horizontal-flip flag and the frame mutex that every copy of the frame takes. It is a thread so that the frames
// could be taken off the main thread, but nothing starts it: the frames come on the main thread. Owned by the video
// device. Main thread, except that any thread may copy the frame.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Thread.h"
#include "EngineCore/LowLevel/Video/VIDCamera.h"

#include <condition_variable>
#include <optional>

namespace Corvane::EngineCore {

class VIDDeviceThread final : public Thread {
public:
    explicit VIDDeviceThread(VIDCameraSystem* cameras);
    ~VIDDeviceThread() override;

    // Capture is offered with a camera framework on a system whose major version is above 3.
    bool IsCaptureOffered() const;
    // The cameras' names in the host's order; none when capture is not offered.
    Array<String> ListDevices() const;

    // Opens the session unless it runs; true while it runs.
    bool StartCapture(uint8_t device, uint16_t width, uint16_t height, uint8_t rate);
    void StopCapture();
    bool IsCapturing() const { return m_capturing; }

    void SetHorizontalFlip(bool flip) { m_horizontalFlip = flip; }
    bool GetHorizontalFlip() const { return m_horizontalFlip; }

    // The kept frame's size, which is the camera's turned: its height by its width. None while no size is known.
    std::optional<VIDFrameSize> GetFrameSize() const;
    // Under the frame mutex.
    bool CopyFrame(std::span<uint8_t> destination);

private:
    void Run() override;

    VIDCameraSystem* const m_cameras; // not owned
    Owned<VIDCaptureOutput> m_output; // the running session's
    bool m_capturing = false;
    std::atomic<bool> m_horizontalFlip = true;
    mutable Mutex m_frameMutex;

    Mutex m_stopMutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};

} // namespace Corvane::EngineCore
