// Creation and shutdown: the one place that knows the back ends by name.
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLCapabilities.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLESBackend.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/GLES2Backend.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Platform/Platform.h"

namespace Corvane::EngineCore {
namespace {

constexpr LogCategory kLog = LogCategory::Rendering;

void LogTypeSizes()
{
    LogSeparator();
    Log::MessageF(kLog, "size of uint8   : %zu", sizeof(uint8_t));
    Log::MessageF(kLog, "size of uint16  : %zu", sizeof(uint16_t));
    Log::MessageF(kLog, "size of uint32  : %zu", sizeof(uint32_t));
    Log::MessageF(kLog, "size of uint64  : %zu", sizeof(uint64_t));
    Log::MessageF(kLog, "size of uintptr : %zu", sizeof(uintptr_t));
    LogSeparator();
}

} // namespace

bool GFXDevice::Create(const WindowSettings& window)
{
    // Once started, the device is only handed over again.
    if (m_initialized) {
        ReleaseAllBindings();
        return true;
    }

    LogTypeSizes();
    ListDisplayModes();
    if (!CreateBackend()) {
        Log::Warning(kLog, "Could not find a suitable 3D driver");
        return false;
    }
    if (!CreateWindow(window)) {
        Log::Warning(kLog, "Could not create 3D window");
        ShutDownBackend();
        return false;
    }
    if (!InitBackend()) {
        ShutDownBackend();
        return false;
    }

    m_mainRenderTarget->GetPostEffects().SetupOffscreenBuffers(window.offscreenBuffers);
    Log::Message(kLog, "Graphic device initialized !");
    return true;
}

bool GFXDevice::Destroy()
{
    if (!m_initialized)
        return true;

    Log::Message(kLog, "Graphic device shutting down...");
    ReleaseAllBindings();
    m_overlay.SetDefaultFont(nullptr);
    RestoreMainRenderTarget();
    // Others may hold the target for longer than the back end lives.
    m_mainRenderTarget->GetPostEffects().SetupOffscreenBuffers(false);
    Log::Message(kLog, "Releasing current render target...");
    Log::Message(kLog, "Releasing default render target...");
    ShutDownBackend();
    Log::Message(kLog, "Graphic device shut down...");
    return true;
}

// A host has one mode, its screen's, and does not name the adapter.
void GFXDevice::ListDisplayModes()
{
    Log::Message(kLog, "Primary display adapter : Unknown");
    const Platform::ScreenSize screen = Platform::GetScreenSize();
    Log::MessageF(kLog, "Current display mode : %d x %d", screen.width, screen.height);

    m_displayModes = {{screen.width, screen.height}};
    LogSeparator();
    Log::Message(kLog, "Valid display modes :");
    for (uint32_t i = 0; i < m_displayModes.GetCount(); ++i)
        Log::MessageF(kLog, "%.2d) %d x %d", i, m_displayModes[i].width, m_displayModes[i].height);
}

bool GFXDevice::CreateBackend()
{
    m_driverType = Platform::GetGLESVersion() == 2 ? DriverType::GLES2 : DriverType::GLES;
    if (!gl.Load(m_driverType))
        return false;

    if (m_driverType == DriverType::GLES2)
        m_driver = MakeOwned<GLES2Backend>({}, m_capabilities);
    else
        m_driver = MakeOwned<GLESBackend>({}, m_capabilities);
    if (m_driver)
        m_backend = m_driver.get();
    return m_driver != nullptr;
}

bool GFXDevice::CreateWindow(const WindowSettings& window)
{
    const uint8_t samples = window.renderLevelOne ? 0 : window.sampleCount;
    if (!Platform::SetSampleCount(samples))
        Log::WarningF(kLog, "Could not draw with %d samples per pixel", samples);

    Owned<GFXDeviceContext> context = MakeOwned<GFXDeviceContext>({}, *this, window.width, window.height);
    if (!context)
        return false;
    const GFXRenderTarget::Window placement{window.handle, window.x, window.y, window.fullScreen, window.windowed};
    m_mainRenderTarget = MakeRef<GFXRenderTarget>({}, std::move(context), placement);
    if (!m_mainRenderTarget)
        return false;

    if (!RestoreMainRenderTarget())
        Log::Warning(kLog, "eglMakeCurrent failed");
    Log::MessageF(kLog, "Window created : %dx%d", window.width, window.height);
    return true;
}

bool GFXDevice::InitBackend()
{
    if (!m_backend->InitCapabilities())
        return false;

    DeviceOptions& options = m_inputs.options;
    options.useVertexPrograms = m_capabilities.vertexProgramsAvailable;
    options.useFragmentPrograms = m_capabilities.fragmentProgramsAvailable;
    options.perPixelLightingEnabled = m_capabilities.perPixelLighting;
    if (m_capabilities.vertexProgramsAvailable)
        m_programs.Enable({m_capabilities.textureUnitCount, m_capabilities.maxVertexUniformVectors});

    // Textures and buffers go only to a device that says it is ready.
    m_initialized = true;
    return m_resources.CreateDefaultResources();
}

// Resources that outlive this keep handles that mean nothing any more; the neutral back end ignores them.
void GFXDevice::ShutDownBackend()
{
    m_resources.ReleaseAll();
    SetRenderTarget(nullptr);
    m_mainRenderTarget = nullptr;

    m_setup.ForgetPrograms();
    m_programs.DestroyVertexPrograms();
    m_programs.DestroyFragmentPrograms();
    m_programs.DestroyLinkedPrograms();

    m_backend = &m_neutralBackend;
    m_driver = nullptr;
    m_capabilities = {};
    m_initialized = false;
}

} // namespace Corvane::EngineCore
