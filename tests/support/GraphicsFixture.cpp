#include "support/GraphicsFixture.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"

namespace Corvane::Testing {

using namespace EngineCore;

void StartGraphics(const GraphicsOptions& options)
{
    Kernel& kernel = Kernel::GetInstance();
    GFXDevice& device = *kernel.GetGFXDevice();
    if (!device.Create(
            {.width = options.width, .height = options.height, .offscreenBuffers = options.offscreenBuffers}))
        throw std::runtime_error("the graphics device did not start");
    kernel.SetMainRenderTarget(device.GetMainRenderTarget());
}

void ExpectNoGLError()
{
    EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
}

} // namespace Corvane::Testing
