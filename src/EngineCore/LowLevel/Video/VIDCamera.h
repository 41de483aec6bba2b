// What a host's camera framework offers the video device: the cameras it can open, one capture session at a time, and
// the output that keeps the latest frame of that session. The host registers its framework in VIDContext before the
// kernel starts; a host without cameras registers none, and every capture then fails. Main thread only, except where
// a member says otherwise.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Text/String.h"
#include "EngineCore/LowLevel/Core/Thread.h"

#include <span>

namespace Corvane::EngineCore {

// The quality that a session is opened at, chosen from the wanted pixel count. Each gives the frame size that is
// assumed until the first frame arrives.
enum class VIDSessionPreset : uint8_t { Low, Medium, High };

struct VIDFrameSize {
    uint16_t width = 0;
    uint16_t height = 0;
};

VIDSessionPreset GetSessionPreset(uint16_t width, uint16_t height);
VIDFrameSize GetPresetFrameSize(VIDSessionPreset preset);

// One camera frame as the camera gives it: 32-bit pixels in the byte order blue, green, red, alpha, top row first,
// `pitch` bytes from one row to the next.
struct VIDCameraFrame {
    std::span<const uint8_t> pixels;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t pitch = 0;
};

// Receives a session's frames and keeps the latest one, turned: a camera frame W wide and H high is kept H wide and W
// high, in RGBA, and the kept pixel at column i, row j is the camera's pixel at x = W - 1 - j, y = H - 1 - i. The
// frame mutex, which the capture thread object owns, guards the kept frame.
class VIDCaptureOutput {
public:
    explicit VIDCaptureOutput(Mutex& frameMutex) : m_frameMutex(frameMutex) {}

    // The camera's side. A frame that is cut short, or for which no memory can be had, is dropped.
    void ReceiveFrame(const VIDCameraFrame& frame);

    // The size of the camera frames, as the camera gives them: the preset's until the first frame comes.
    VIDFrameSize GetCameraFrameSize() const { return m_cameraSize; }
    void SetCameraFrameSize(VIDFrameSize size) { m_cameraSize = size; }

    // Copies the kept frame, camera height × camera width × 4 bytes. The flag is taken, and the copy is not mirrored.
    // False without a frame, or when the destination is too small. The caller holds the frame mutex.
    bool CopyCurrentFrame(std::span<uint8_t> destination, bool horizontalFlip) const;

private:
    Mutex& m_frameMutex;
    Array<uint8_t> m_frame;
    VIDFrameSize m_cameraSize;
};

// A camera framework.
class VIDCameraSystem {
public:
    virtual ~VIDCameraSystem() = default;

    // The cameras by their names as the user knows them, in the host's order.
    virtual uint32_t GetDeviceCount() const = 0;
    virtual String GetDeviceName(uint32_t index) const = 0;

    // Frames go to `output` on the main thread from then on, at most `rate` a second, until StopSession. False when
    // the camera cannot be opened.
    virtual bool StartSession(uint32_t device, VIDSessionPreset preset, uint8_t rate, VIDCaptureOutput& output) = 0;
    virtual void StopSession() = 0;
};

// What the video device knows of its host.
struct VIDContext {
    static VIDContext& Get();
    VIDCameraSystem* cameras = nullptr; // not owned; null on a host without cameras
};

} // namespace Corvane::EngineCore
