// The engine's one rendering device: it keeps what the next draw needs, and hands every hardware action to the back
// end that was chosen when it was created. Owned by the kernel; rendering thread only.
//
// A frame: SetRenderTarget, BeginFrame, then for each draw the matrices, material, buffers and lights followed by
// DrawPrimitives, then EndFrame, which lets go of everything bound.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Timer.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/DeviceResources.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/DrawSetup.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXBackend.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramCache.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/LightPassLimits.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXEffectPasses.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXOverlay.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXScreenPasses.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXShadowPasses.h"

namespace Corvane::EngineCore {

class GFXRenderTarget;

struct WindowSettings {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    bool fullScreen = false;
    bool windowed = true;
    bool offscreenBuffers = false; // for post effects
    void* handle = nullptr;        // the host's window
    uint8_t sampleCount = 0;       // per pixel, 0 for no multisampling; the host makes its drawable so
    // The render level, when it is one of the two lowest. At level 1 nothing is multisampled.
    bool renderLevelOne = false;
    bool renderLevelZero = false;
};

struct DrawOptions {
    bool depthBiasAlways = false; // an outline pass: without projectors, and refused by OpenGL ES 1.1
    bool invertCulling = false;
    float opacity = 1;
    float depthBias = 0; // toward the camera
    float lineWidth = 1;
};

class GFXDevice {
public:
    using DisplayMode = SurfaceSize;
    using GFXProjector = EngineCore::GFXProjector;

    GFXDevice();
    ~GFXDevice();
    GFXDevice(const GFXDevice&) = delete;
    GFXDevice& operator=(const GFXDevice&) = delete;

    // Life. The host's GL context must be current from creation to destruction.
    bool Create(const WindowSettings& window);
    bool Destroy();
    bool IsInitialized() const { return m_initialized; }
    bool IsFullScreen() const;
    DriverType GetDriverType() const { return m_driverType; }
    const GFXDeviceCapabilities& GetCapabilities() const { return m_capabilities; }
    const Array<DisplayMode>& GetDisplayModes() const { return m_displayModes; }

    DeviceOptions& GetOptions() { return m_inputs.options; }
    const DeviceOptions& GetOptions() const { return m_inputs.options; }
    void SetSwapInterval(uint8_t interval);
    void SetProgramDumpEnabled(bool enabled) { m_programs.SetProgramDumpEnabled(enabled); }

    // Frames and targets.
    void UpdateTime();
    float GetCurrentTime() const { return m_inputs.time; }
    bool BeginFrame(bool clear);
    bool EndFrame();
    bool IsInFrame() const { return m_inFrame; }
    bool Clear(bool color, bool depth, bool stencil) { return Clear(color, depth, stencil, m_inputs.clearColor); }
    bool Clear(bool color, bool depth, bool stencil, GFXColor clearColor);

    bool SetRenderTarget(GFXRenderTarget* target);
    bool RestoreMainRenderTarget() { return SetRenderTarget(GetMainRenderTarget()); }
    GFXRenderTarget* GetRenderTarget() const { return m_renderTarget.Get(); }
    GFXRenderTarget* GetMainRenderTarget() const { return m_mainRenderTarget.Get(); }

    // Of the bound frame buffer, else of the render target.
    SurfaceSize GetSurfaceSize() const;
    void SetupViewport(float aspectScale);
    const PixelRectangle& GetViewport() const { return m_viewport; }
    // Height over width, as the player holds the screen.
    float GetViewportAspect() const { return m_viewportAspect; }

    // What the next draw reads. Whatever has no setter below is assigned directly: fog, ambient and clear colours,
    // the primitive type, joint matrices, overrides, shadow settings.
    DrawInputs& GetInputs() { return m_inputs; }
    const DrawInputs& GetInputs() const { return m_inputs; }

    // Without an auxiliary matrix the matrix itself stands in. Fixed-function lighting needs the model's inverse there,
    // and projectors need the view's.
    void SetViewMatrix(const Matrix44& view, const Matrix44* aux);
    void SetModelMatrix(const Matrix44& model, const Matrix44* aux)
    {
        m_inputs.model = model;
        m_inputs.hasAuxModel = aux != nullptr;
        if (aux)
            m_inputs.auxModel = *aux;
    }
    void SetProjectionMatrix(const Matrix44& projection) { m_inputs.projection = projection; }
    const Matrix44& GetViewMatrix() const { return m_inputs.view; }
    const Matrix44& GetAuxViewMatrix() const { return m_inputs.auxView; }
    const Matrix44& GetModelMatrix() const { return m_inputs.model; }
    const Matrix44& GetProjectionMatrix() const { return m_inputs.projection; }

    void SetPrimitiveType(PrimitiveType type) { m_inputs.primitiveType = type; }
    void SetMaterial(GFXMaterial* material) { Bind(m_inputs.material, material); }
    void SetVertexBuffer(GFXVertexBuffer* buffer) { Bind(m_inputs.vertexBuffer, buffer); }
    void SetColorVertexBuffer(GFXVertexBuffer* buffer) { Bind(m_inputs.colorBuffer, buffer); }
    void SetTangentVertexBuffer(GFXVertexBuffer* buffer) { Bind(m_inputs.tangentBuffer, buffer); }
    void SetLightMapVertexBuffer(GFXVertexBuffer* buffer) { Bind(m_inputs.lightMapBuffer, buffer); }
    void SetIndexBuffer(GFXIndexBuffer* buffer) { Bind(m_inputs.indexBuffer, buffer); }
    void SetLightMapTexture(GFXTexture* texture) { Bind(m_inputs.lightMapTexture, texture); }
    // A component of 0 leaves the coordinate as it is.
    void SetLightMapTextureCoordinates(const Vector2& offset, const Vector2& scale);

    void SetOverriddenBaseMap(const MapSlot& map) { m_inputs.overrides.Map(MaterialMap::Base) = map; }
    void SetOverriddenEffectMap(const MapSlot& map) { m_inputs.overrides.Map(MaterialMap::Effect) = map; }
    void SetOverriddenNormalMap(const MapSlot& map) { m_inputs.overrides.Map(MaterialMap::Normal) = map; }
    void SetOverriddenSpecularMap(const MapSlot& map) { m_inputs.overrides.Map(MaterialMap::Specular) = map; }
    void ResetMaterialOverrides() { m_inputs.overrides = {}; }

    void SetColorWriteEnable(bool write);
    void SetDepthTestAndWriteEnable(bool test, bool write);
    bool SetShadowBufferCount(uint8_t count);

    // A black light is ignored.
    void AddLight(const GFXLight& light);
    void RemoveAllLights();
    void AddProjector(const GFXProjector& projector);
    void RemoveAllProjectors();

    // Also the shadow textures, lights and joint matrices.
    void ReleaseAllBindings();

    // Draws the bound buffers with the bound material, in as many passes as its lights and projectors take.
    // False when the draw is refused or no program can be built for it.
    bool DrawPrimitives(const DrawOptions& options = {});
    // A short cut for crowds, straight after DrawPrimitives or itself: draws the same again, when nothing has been set
    // since but the model matrix, the joints and the lights. False, with nothing drawn, when that takes a full draw.
    bool RepeatPrimitives();
    const LightPassLimits& GetLightPassLimits() const { return m_lightLimits; }

    // No back end draws points.
    bool DrawPoints(std::span<const Vector3>, GFXColor, float /*size*/) { return false; }

    // Leaves 1 in the stencil buffer on every other row, or column.
    bool BuildStereoInterlaceMask(bool rows);

    // The other ways of drawing.
    GFXOverlay& GetOverlay() { return m_overlay; }
    GFXEffectPasses& GetEffectPasses() { return m_effectPasses; }
    GFXScreenPasses& GetScreenPasses() { return m_screenPasses; }
    GFXShadowPasses& GetShadowPasses() { return m_shadowPasses; }

    // The low road, for passes that write the context themselves.
    GFXDeviceContext& GetContext() const { return GFXDeviceContext::CurrentOrDetached(); }
    DrawSetup& GetDrawSetup() { return m_setup; }
    DeviceResources& GetResources() { return m_resources; }
    ProgramCache& GetPrograms() { return m_programs; }
    GFXBackend& GetBackend() const { return *m_backend; }
    // Applies the context and draws the bound index buffer; without one, the bound vertex buffer or that range of it.
    void DriverDrawPrimitives();
    void DriverDrawPrimitives(VertexRange range);

    // Hardware objects. A handle of 0 means none, and is what a failed creation gives.
    uint32_t CreateTexture(const TextureDescription& description) { return m_backend->CreateTexture(description); }
    bool UpdateTexture(uint32_t texture, int level, const PixelRectangle& region, std::span<const uint8_t> pixels,
                       GFXPixelFormat format)
    {
        return m_backend->UpdateTexture(texture, level, region, pixels, format);
    }
    void DestroyTexture(uint32_t texture);
    uint32_t CreateRenderbuffer(GFXPixelFormat format, uint16_t width, uint16_t height)
    {
        return m_backend->CreateRenderbuffer(format, width, height);
    }
    void DestroyRenderbuffer(uint32_t renderbuffer) { m_backend->DestroyRenderbuffer(renderbuffer); }

    // Most drivers decline dynamic buffers, which are then drawn from client memory.
    uint32_t CreateVertexBuffer(uint32_t byteSize, bool dynamic)
    {
        return m_backend->CreateBuffer(BufferKind::Vertex, byteSize, dynamic);
    }
    uint32_t CreateIndexBuffer(uint32_t byteSize, bool dynamic)
    {
        return m_backend->CreateBuffer(BufferKind::Index, byteSize, dynamic);
    }
    // For both kinds. With `discard` the rest of the buffer's content is lost.
    bool UpdateBuffer(uint32_t buffer, uint32_t byteOffset, std::span<const uint8_t> data, bool discard)
    {
        return m_backend->UpdateBuffer(buffer, byteOffset, data, discard);
    }
    void DestroyBuffer(uint32_t buffer) { m_backend->DestroyBuffer(buffer); }

    // A colour target with a depth target, or a depth texture alone.
    uint32_t CreateFramebuffer(const GFXTexture* color, const GFXTexture* depth);
    void DestroyFramebuffer(uint32_t& framebuffer);
    bool BeginRenderToTexture(uint32_t framebuffer);
    bool EndRenderToTexture();
    bool IsRenderingToTexture() const;

    // The same for a render target's own scene buffer, which cannot begin while a texture is being drawn into.
    uint32_t CreateOffscreenFramebuffer(const GFXTexture* color, const GFXTexture* depth);
    void DestroyOffscreenFramebuffer(uint32_t& framebuffer);
    bool BeginOffscreenTarget(uint32_t framebuffer);
    bool EndOffscreenTarget();

    // Neither OpenGL ES back end has occlusion queries.
    bool CreateOcclusionQuery(uint32_t& query) { return m_backend->CreateOcclusionQuery(query); }
    bool BeginOcclusionQuery(uint32_t query) { return m_backend->BeginOcclusionQuery(query); }
    void EndOcclusionQuery(uint32_t query) { m_backend->EndOcclusionQuery(query); }
    // False while the answer is not there yet.
    bool GetOcclusionQueryResult(uint32_t query, uint32_t& samplesPassed)
    {
        return m_backend->GetOcclusionQueryResult(query, samplesPassed);
    }
    void DestroyOcclusionQuery(uint32_t query) { m_backend->DestroyOcclusionQuery(query); }

private:
    struct LastDraw {
        bool repeatable = false;
        bool mirrored = false;
        bool lightsTouched = false; // lights were added or removed since they were last compared with these
        uint32_t indexCount = 0;    // 0 unless they came from a device buffer
        Array<const GFXLight*> directionalLights;
        Array<const GFXLight*> pointLights;
    };

    friend class DeviceDisguise; // lets tests stand in for hardware that this platform lacks

    template <typename T>
    static void Bind(Ref<T>& binding, T* object)
    {
        if (binding.Get() != object)
            binding = object;
    }

    void ListDisplayModes();
    bool CreateBackend();
    bool CreateWindow(const WindowSettings& window);
    [[nodiscard]] bool InitBackend();
    void ShutDownBackend();
    void ReleaseDrawBindings();

    void RememberDraw(bool onlyPass);
    bool DrawLightPasses(float depthBias);
    void DrawProjectorPasses(float depthBias);
    bool SetupPass();
    void DrawProjector(const GFXProjector& projector);
    bool CanDrawPrimitiveType() const;

    DriverType m_driverType = DriverType::None;
    bool m_initialized = false;
    bool m_inFrame = false;
    GFXDeviceCapabilities m_capabilities;
    Array<DisplayMode> m_displayModes;
    GFXBackend m_neutralBackend;
    Owned<GFXBackend> m_driver;
    GFXBackend* m_backend = &m_neutralBackend; // the driver, while there is one
    ProgramCache m_programs;

    Ref<GFXRenderTarget> m_mainRenderTarget;
    Ref<GFXRenderTarget> m_renderTarget;
    PixelRectangle m_viewport;
    float m_viewportAspect = 1;
    Timer m_timer;

    DeviceResources m_resources;
    DrawInputs m_inputs;
    DrawSetup m_setup;
    LightPassLimits m_lightLimits;
    LastDraw m_lastDraw;

    GFXOverlay m_overlay{*this};
    GFXEffectPasses m_effectPasses{*this};
    GFXScreenPasses m_screenPasses{*this};
    GFXShadowPasses m_shadowPasses{*this};
};

inline bool GFXDeviceCreate(GFXDevice& device, const WindowSettings& window)
{
    return device.Create(window);
}

inline bool GFXDeviceDestroy(GFXDevice& device)
{
    return device.Destroy();
}

} // namespace Corvane::EngineCore
