#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"
#include "EngineCore/LowLevel/Platform/Platform.h"

namespace Corvane::EngineCore {

bool GLFunctions::Load(DriverType type)
{
    *this = {};
    bool complete = true;
    const auto find = [&]<typename Function>(Function& function, const char* name, bool required) {
        function = reinterpret_cast<Function>(Platform::GetGLFunction(name));
        if (!function && required) {
            Log::WarningF(LogCategory::Rendering, "Missing OpenGL ES function : %s", name);
            complete = false;
        }
    };

#define CORVANE_GL_CORE(result, name, parameters) find(name, "gl" #name, true);
#define CORVANE_GL_EXTENSION(result, name, parameters) find(name, "gl" #name "OES", false);
    CORVANE_GL_COMMON_FUNCTIONS(CORVANE_GL_CORE)
    if (type == DriverType::GLES2) {
        CORVANE_GL_PROGRAM_FUNCTIONS(CORVANE_GL_CORE)
        CORVANE_GL_FRAMEBUFFER_FUNCTIONS(CORVANE_GL_CORE)
    } else {
        CORVANE_GL_FIXED_FUNCTIONS(CORVANE_GL_CORE)
        CORVANE_GL_FRAMEBUFFER_FUNCTIONS(CORVANE_GL_EXTENSION)
    }
#undef CORVANE_GL_CORE
#undef CORVANE_GL_EXTENSION
    return complete;
}

} // namespace Corvane::EngineCore
