// A frame in progress on a black screen. The test fails if it logs a problem.
#pragma once

#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/GraphicsFixture.h"

namespace Corvane::Testing {

using namespace EngineCore;

inline constexpr GFXColor kRed{0xFF0000FFu};
inline constexpr GFXColor kGreen{0x00FF00FFu};
inline constexpr GFXColor kBlue{0x0000FFFFu};
inline constexpr GFXColor kWhite = GFXColor::White();
inline constexpr GFXColor kBlack = GFXColor::Black();

inline auto IsColor(GFXColor color)
{
    return IsColor(color.GetR(), color.GetG(), color.GetB());
}

class PassTest : public OnBothDrivers {
protected:
    static constexpr int kSize = 64;

    PassTest() : OnBothDrivers(kSize, kSize) { device.BeginFrame(true); }
    ~PassTest() override
    {
        device.EndFrame();
        EXPECT_THAT(log.Problems(), testing::IsEmpty());
    }

    // From -1 to 1 across the screen.
    Pixel At(float x, float y) const { return ReadPicture().At(int((x + 1) * kSize / 2), int((y + 1) * kSize / 2)); }

    // The bottom row first.
    static Ref<GFXTexture> MakeTexture(uint16_t width, uint16_t height, const std::vector<GFXColor>& texels)
    {
        std::vector<uint8_t> bytes;
        for (GFXColor texel : texels)
            bytes.insert(bytes.end(), {texel.GetR(), texel.GetG(), texel.GetB(), texel.GetA()});
        Ref<GFXTexture> texture = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
        EXPECT_TRUE(texture->CreateColor(width, height, GFXTextureUsage::Static, bytes));
        return texture;
    }
};

#define CORVANE_TEST_WITH_PROGRAMS(Suite)                                                                              \
    INSTANTIATE_TEST_SUITE_P(, Suite, testing::Values(DriverType::GLES2), [](const auto&) { return "ES2"; })

} // namespace Corvane::Testing
