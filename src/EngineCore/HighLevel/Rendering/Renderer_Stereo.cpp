// A frame for each eye.
#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kFirstEye = 1;
constexpr uint8_t kSecondEye = 2;

// The eyes of the modes that split the target, from StereoMode::TopAndBottom on.
struct SplitLayout {
    GFXRenderTarget::Viewport eyes[2];
    float aspectFactor; // the display stretches each half over the whole screen
};

constexpr SplitLayout kSplitLayouts[] = {
    {{{0, 0.5f, 1, 0.5f}, {0, 0, 1, 0.5f}}, 2.0f},
    {{{0, 0, 0.5f, 1}, {0.5f, 0, 0.5f, 1}}, 0.5f},
};

bool IsInterlaced(StereoMode mode)
{
    return mode == StereoMode::AlternateRows || mode == StereoMode::AlternateColumns;
}

// Moves a camera from eye to eye, and in the end back to the middle. Without a camera it does nothing.
class StereoRig {
public:
    StereoRig(Object* camera, float aspectFactor, float convergence)
    {
        auto* view = camera ? camera->GetAttributes<ObjectCameraAttributes>() : nullptr;
        if (!view)
            return;
        m_camera = camera;
        m_lens = &view->GetLens();
        m_middle = camera->GetTransform().GetTranslation(Space::Parent);
        m_aspectRatioScale = std::exchange(m_lens->aspectRatioScale, m_lens->aspectRatioScale * aspectFactor);
        m_lens->convergenceDistance = convergence;
    }

    StereoRig(const StereoRig&) = delete;

    ~StereoRig()
    {
        if (!m_camera)
            return;
        MoveTo(0);
        m_lens->aspectRatioScale = m_aspectRatioScale;
        m_lens->convergenceDistance = 0;
    }

    // To the camera's right.
    void MoveTo(float offset)
    {
        if (!m_camera)
            return;
        m_lens->eyeShift = -offset;
        m_camera->GetTransform().SetTranslation(m_middle, Space::Parent);
        m_camera->GetTransform().Translate({offset, 0, 0}, Space::Local);
    }

private:
    Object* m_camera = nullptr;
    ObjectCameraAttributes::Lens* m_lens = nullptr;
    Vector3 m_middle;
    float m_aspectRatioScale = 1;
};

} // namespace

bool Renderer::RenderStereoscopicFrame(Scene* scene, float separation, float convergence, StereoMode mode, bool clear)
{
    if (mode == StereoMode::Mono || mode > StereoMode::AlternateColumns)
        return RenderFrame(scene, clear);

    GFXRenderTarget* target = m_device.GetRenderTarget();
    if (!target)
        return false;

    // The eyes' frames must not clear the mask away.
    const SplitLayout* split = nullptr;
    if (IsInterlaced(mode)) {
        if (std::exchange(clear, false)) {
            SetClearColor(scene);
            m_device.Clear(true, true, true);
        }
        m_device.BuildStereoInterlaceMask(mode == StereoMode::AlternateRows);
    } else {
        split = &kSplitLayouts[ToUnderlying(mode) - ToUnderlying(StereoMode::TopAndBottom)];
    }

    const ScopedValue stereoMode(m_stereoMode, mode);
    const ScopedValue hudAspect(m_hudManager.GetAspectFactor(), split ? split->aspectFactor : 1);
    StereoRig rig(scene ? scene->GetCurrentCamera() : nullptr, split ? split->aspectFactor : 1, convergence);

    bool rendered = true;
    for (uint8_t eye : {kFirstEye, kSecondEye}) {
        const ScopedValue stereoEye(m_device.GetInputs().stereoEye, eye);
        const ScopedViewport viewport(*target, split ? split->eyes[eye - kFirstEye] : target->GetViewport());
        rig.MoveTo(separation * (eye == kFirstEye ? -0.5f : 0.5f));
        rendered &= RenderFrame(scene, clear && eye == kFirstEye);
    }
    m_hudManager.Clear();
    return rendered;
}

std::optional<StencilFunction> Renderer::GetStereoStencil() const
{
    if (!IsInterlaced(m_stereoMode))
        return std::nullopt;
    return StencilFunction{Comparison::Equal, m_device.GetInputs().stereoEye == kSecondEye ? 1u : 0u, 1};
}

} // namespace Corvane::EngineCore
