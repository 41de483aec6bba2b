// Pixels read back from OpenGL ES. Coordinates count from the bottom left.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"

#include <gmock/gmock.h>

#include <array>
#include <vector>

namespace Corvane::Testing {

using Pixel = std::array<uint8_t, 4>; // red, green, blue, alpha

struct Picture {
    // What the bound frame buffer holds.
    static Picture Read(int width, int height);

    const Pixel& At(int x, int y) const { return pixels.at(size_t(y) * width + x); }
    const Pixel& Center() const { return At(width / 2, height / 2); }
    // How many pixels differ from the other picture's by more than the tolerance in some colour.
    int CountDifferences(const Picture& other, int tolerance = 0) const;
    // For a person to look at.
    void SaveAsPPM(const std::string& path) const;

    int width = 0;
    int height = 0;
    std::vector<Pixel> pixels;
};

// Ignores alpha. The levels are from 0 to 255.
MATCHER_P4(IsColorWithin, red, green, blue, tolerance, "")
{
    const auto isNear = [&](uint8_t actual, double wanted) { return std::abs(actual - wanted) <= tolerance; };
    *result_listener << "which is " << +arg[0] << ", " << +arg[1] << ", " << +arg[2];
    return isNear(arg[0], red) && isNear(arg[1], green) && isNear(arg[2], blue);
}

inline auto IsColor(double red, double green, double blue, double tolerance = 2)
{
    return IsColorWithin(red, green, blue, tolerance);
}

} // namespace Corvane::Testing
