// A camera that films a test pattern, standing in for a host's camera framework while it lives. Make it before the
// kernel starts, which lists the cameras once. Frames come when the test films them.
//
// The pattern, as the camera gives it (blue, green, red, alpha): blue is x, green is y, red counts the frames.
#pragma once

#include "EngineCore/LowLevel/Video/VIDCamera.h"

#include <array>
#include <string>
#include <vector>

namespace Corvane::Testing {

class TestCamera : public EngineCore::VIDCameraSystem {
public:
    explicit TestCamera(uint32_t width = 480, uint32_t height = 360, std::vector<std::string> names = {"Test pattern"});
    ~TestCamera() override;

    uint32_t GetDeviceCount() const override { return uint32_t(m_names.size()); }
    EngineCore::String GetDeviceName(uint32_t index) const override;
    bool StartSession(uint32_t device, EngineCore::VIDSessionPreset preset, uint8_t rate,
                      EngineCore::VIDCaptureOutput& output) override;
    void StopSession() override;

    // One frame to the running session, if any; rows are padded, as cameras pad them.
    void Film();

    // RGBA, as the engine keeps the frame.
    static std::array<uint8_t, 4> PatternAt(uint32_t x, uint32_t y, uint32_t frame)
    {
        return {uint8_t(frame), uint8_t(y), uint8_t(x), 255};
    }

    bool IsRunning() const { return m_output != nullptr; }
    uint32_t GetFrameCount() const { return m_frames; }
    uint32_t GetSessionCount() const { return m_sessions; }
    uint32_t GetDevice() const { return m_device; }
    EngineCore::VIDSessionPreset GetPreset() const { return m_preset; }
    uint8_t GetRate() const { return m_rate; }

private:
    uint32_t m_width, m_height;
    std::vector<std::string> m_names;
    EngineCore::VIDCaptureOutput* m_output = nullptr;
    uint32_t m_frames = 0;
    uint32_t m_sessions = 0;
    uint32_t m_device = 0;
    EngineCore::VIDSessionPreset m_preset{};
    uint8_t m_rate = 0;
};

} // namespace Corvane::Testing
