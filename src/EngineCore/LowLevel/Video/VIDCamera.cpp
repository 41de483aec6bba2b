#include "EngineCore/LowLevel/Video/VIDCamera.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kLowPresetMaxPixels = 160 * 120;
constexpr uint32_t kMediumPresetMaxPixels = 320 * 240;
constexpr uint32_t kBytesPerPixel = 4;

} // namespace

VIDContext& VIDContext::Get()
{
    static VIDContext context;
    return context;
}

VIDSessionPreset GetSessionPreset(uint16_t width, uint16_t height)
{
    const uint32_t pixels = uint32_t(width) * height;
    if (pixels <= kLowPresetMaxPixels)
        return VIDSessionPreset::Low;
    return pixels > kMediumPresetMaxPixels ? VIDSessionPreset::High : VIDSessionPreset::Medium;
}

VIDFrameSize GetPresetFrameSize(VIDSessionPreset preset)
{
    switch (preset) {
    case VIDSessionPreset::Low: return {160, 120};
    case VIDSessionPreset::Medium: return {320, 240};
    case VIDSessionPreset::High: return {640, 480};
    }
    return {};
}

void VIDCaptureOutput::ReceiveFrame(const VIDCameraFrame& frame)
{
    const uint32_t width = frame.width, height = frame.height;
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF ||
        uint64_t(frame.pitch) < uint64_t(width) * kBytesPerPixel ||
        frame.pixels.size() < uint64_t(frame.pitch) * (height - 1) + uint64_t(width) * kBytesPerPixel)
        return;

    const std::scoped_lock lock(m_frameMutex);
    const size_t size = size_t(width) * height * kBytesPerPixel;
    if (m_frame.GetCount() != size && !m_frame.Resize(size)) {
        m_frame.RemoveAll(true);
        return;
    }
    m_cameraSize = {uint16_t(width), uint16_t(height)};

    // Kept row j is the camera's column W - 1 - j, read from its bottom row up, with blue and red exchanged.
    uint8_t* out = m_frame.GetData();
    for (uint32_t j = 0; j < width; ++j) {
        const uint8_t* column = frame.pixels.data() + size_t(width - 1 - j) * kBytesPerPixel;
        for (uint32_t i = 0; i < height; ++i, out += kBytesPerPixel) {
            const uint8_t* in = column + size_t(height - 1 - i) * frame.pitch;
            out[0] = in[2];
            out[1] = in[1];
            out[2] = in[0];
            out[3] = in[3];
        }
    }
}

bool VIDCaptureOutput::CopyCurrentFrame(std::span<uint8_t> destination, bool) const
{
    if (m_frame.IsEmpty() || destination.size() < m_frame.GetCount())
        return false;
    std::ranges::copy(m_frame, destination.begin());
    return true;
}

} // namespace Corvane::EngineCore
