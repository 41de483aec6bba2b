#include "support/TestCamera.h"

namespace Corvane::Testing {

using namespace EngineCore;

namespace {

constexpr uint32_t kRowPadding = 12;

} // namespace

TestCamera::TestCamera(uint32_t width, uint32_t height, std::vector<std::string> names)
    : m_width(width), m_height(height), m_names(std::move(names))
{
    VIDContext::Get().cameras = this;
}

TestCamera::~TestCamera()
{
    VIDContext::Get().cameras = nullptr;
}

String TestCamera::GetDeviceName(uint32_t index) const
{
    return index < m_names.size() ? String(m_names[index]) : String();
}

bool TestCamera::StartSession(uint32_t device, VIDSessionPreset preset, uint8_t rate, VIDCaptureOutput& output)
{
    m_output = &output;
    m_device = device;
    m_preset = preset;
    m_rate = rate;
    ++m_sessions;
    return true;
}

void TestCamera::StopSession()
{
    m_output = nullptr;
}

void TestCamera::Film()
{
    if (!m_output)
        return;
    const uint32_t pitch = m_width * 4 + kRowPadding;
    std::vector<uint8_t> pixels(size_t(pitch) * m_height, 0xEE);
    for (uint32_t y = 0; y < m_height; ++y) {
        for (uint32_t x = 0; x < m_width; ++x) {
            const std::array<uint8_t, 4> rgba = PatternAt(x, y, m_frames);
            uint8_t* pixel = pixels.data() + size_t(y) * pitch + size_t(x) * 4;
            pixel[0] = rgba[2], pixel[1] = rgba[1], pixel[2] = rgba[0], pixel[3] = rgba[3];
        }
    }
    m_output->ReceiveFrame({pixels, m_width, m_height, pitch});
    ++m_frames;
}

} // namespace Corvane::Testing
