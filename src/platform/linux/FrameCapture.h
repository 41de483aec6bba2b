// A copy of a drawn frame, which outlasts the frame and the engine.
#pragma once

#include "platform/linux/Surface.h"

#include <filesystem>
#include <vector>

namespace Corvane::Linux {

class FrameCapture {
public:
    // Before the frame is presented.
    void Read(const Surface& surface);
    // In the format of the path's extension. False when nothing was read, or the file cannot be written.
    [[nodiscard]] bool Save(const std::filesystem::path& path) const;

private:
    ScreenSize m_size;
    std::vector<uint8_t> m_pixels; // RGBA, bottom row first
};

} // namespace Corvane::Linux
