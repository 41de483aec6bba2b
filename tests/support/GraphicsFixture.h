// A running kernel whose graphics device draws into memory. The test fails if it leaves a GL error behind.
//
//     class SkyTest : public Testing::OnBothDrivers {};     // TEST_P, and CORVANE_TEST_ON_BOTH_DRIVERS(SkyTest);
//     class FogTest : public Testing::GraphicsFixture {};   // TEST_F, on OpenGL ES 2.0
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "support/GLContext.h"
#include "support/KernelFixture.h"
#include "support/Picture.h"

namespace Corvane::Testing {

struct GraphicsOptions {
    EngineCore::DriverType driver = EngineCore::DriverType::GLES2;
    uint16_t width = 64;
    uint16_t height = 64;
    bool offscreenBuffers = false;
    EngineCore::RunMode runMode = EngineCore::RunMode::Player;
};

// Starts the device of a kernel that is running. The context must outlive the kernel.
void StartGraphics(const GraphicsOptions& options);
void ExpectNoGLError();

// The context is a base, so that it is destroyed after the kernel has shut down.
class GraphicsFixture : private GLContext, public KernelFixture {
protected:
    explicit GraphicsFixture(const GraphicsOptions& options = {})
        : GLContext(options.driver, {options.width, options.height}),
          KernelFixture(options.runMode),
          width(options.width),
          height(options.height)
    {
        StartGraphics(options);
    }
    ~GraphicsFixture() override { ExpectNoGLError(); }

    Picture ReadPicture() const { return Picture::Read(width, height); }

    const int width;
    const int height;
    EngineCore::GFXDevice& device = *kernel.GetGFXDevice();
};

class OnBothDrivers : public testing::WithParamInterface<EngineCore::DriverType>, public GraphicsFixture {
protected:
    explicit OnBothDrivers(uint16_t width = 64, uint16_t height = 64) : GraphicsFixture({GetParam(), width, height}) {}

    static bool IsES2() { return GetParam() == EngineCore::DriverType::GLES2; }
};

#define CORVANE_TEST_ON_BOTH_DRIVERS(Suite)                                                                            \
    INSTANTIATE_TEST_SUITE_P(, Suite, testing::Values(EngineCore::DriverType::GLES2, EngineCore::DriverType::GLES),    \
                             [](const auto& info) { return info.index == 0 ? "ES2" : "ES1"; })

} // namespace Corvane::Testing
