#include "support/Picture.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "support/TestData.h"

namespace Corvane::Testing {

Picture Picture::Read(int width, int height)
{
    Picture picture{width, height, std::vector<Pixel>(size_t(width) * height)};
    EngineCore::gl.ReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, picture.pixels.data());
    return picture;
}

int Picture::CountDifferences(const Picture& other, int tolerance) const
{
    int count = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
        const auto differs = [&](int channel) {
            return std::abs(pixels[i][channel] - other.pixels.at(i)[channel]) > tolerance;
        };
        count += differs(0) || differs(1) || differs(2);
    }
    return count;
}

void Picture::SaveAsPPM(const std::string& path) const
{
    std::string file = "P6 " + std::to_string(width) + " " + std::to_string(height) + " 255\n";
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x)
            file.append(At(x, y).begin(), At(x, y).begin() + 3);
    }
    WriteText(path, file);
}

} // namespace Corvane::Testing
