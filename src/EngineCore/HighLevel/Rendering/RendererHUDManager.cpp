// The HUD's frame: its trees, its outputs, the test for a hidden scene, and the overlay over the scene.
#include "EngineCore/HighLevel/Rendering/RendererHUDManager.h"

#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"

namespace Corvane::EngineCore {

namespace {

// A covering component may fall short of the screen's edges by this much.
constexpr float kCoveredSize = 1.999f;
constexpr float kCoveredEdge = 0.999f;
constexpr Vector2 kTextShadowOffset{0.003f, -0.006f};
constexpr GFXColor kTextShadowColor{0x000000C0};

// Textures of these back ends begin with their top row. Neither is built on this platform.
bool NeedsVerticalFlip(DriverType driver)
{
    return driver == DriverType{4};
}

bool IsDrawn(const HUDElement& element)
{
    return element.HasFlag(HUDElementFlag::Visible) && element.GetOpacity() != 0;
}

// Opaque, and over the whole screen both where its position says and where its origin puts it. A component that is
// turned, blended or cut by its progress leaves some of the scene showing.
bool CoversScreen(const HUDElement& element, float inverseAspect)
{
    const HUDElement::Look& look = element.GetLook();
    if (!element.HasFlag(HUDElementFlag::Visible) || look.shapeType != 0 || element.GetOpacity() != 255 ||
        look.backgroundColor.GetA() != 255 || element.GetOpacityWave() ||
        element.HasFlag(HUDElementFlag::AspectInvariant) || look.rotation != 0.0f || look.blendMode != 0)
        return false;
    if (element.IsA(HUDElementKind::Progress) && look.progressType <= 3 && look.progressValue != 255)
        return false;
    const GFXTexture* image = element.GetImage(HUDElementImage::Background);
    if (image && image->HasAlphaChannel())
        return false;

    const Vector2& size = element.GetSize();
    if (size.x < kCoveredSize || size.y < kCoveredSize)
        return false;
    const Vector2 min = look.position - size * 0.5f;
    const Vector2 max = look.position + size * 0.5f;
    const HUDScreenBox box = element.ComputeScreenBox(inverseAspect);
    const Vector2 placedMin = box.GetMin();
    const Vector2 placedMax = box.GetMax();
    return std::max(min.x, placedMin.x) <= -kCoveredEdge && std::max(min.y, placedMin.y) <= -kCoveredEdge &&
           std::min(max.x, placedMax.x) >= kCoveredEdge && std::min(max.y, placedMax.y) >= kCoveredEdge;
}

} // namespace

RendererHUDManager::RendererHUDManager(GFXDevice& device) : m_device(device) {}

RendererHUDManager::~RendererHUDManager() = default;

void RendererHUDManager::AddTree(HUDTree* tree)
{
    if (!tree)
        return;
    for (const Ref<HUDTree>& held : m_trees) {
        if (held.Get() == tree)
            return;
    }
    m_trees.Add(Ref<HUDTree>(tree));
}

bool RendererHUDManager::AddTextQuery(DrawTextQuery query)
{
    return m_textQueries.Add(std::move(query)) != kNoIndex;
}

bool RendererHUDManager::IsScreenCoveredByOpaqueElement() const
{
    for (const Ref<HUDTree>& tree : m_trees) {
        for (const HUDElement* element : tree->GetRootElements()) {
            if (CoversScreen(*element, m_inverseAspectRatio))
                return true;
        }
    }
    return false;
}

bool RendererHUDManager::RenderOutputs()
{
    for (const Ref<HUDTree>& tree : m_trees)
        RenderTreeOutputs(*tree);
    return true;
}

void RendererHUDManager::RenderTreeOutputs(HUDTree& tree)
{
    const StringHashTable<Owned<HUDOutput>>& outputs = tree.GetOutputs();
    for (uint32_t i = 0; i < outputs.GetCount(); ++i) {
        const HUDOutput* output = outputs.GetAt(i).get();
        GFXRenderMap* map = output ? output->renderMap.Get() : nullptr;
        if (!map || !map->GetColorTexture() || !m_device.GetRenderTarget())
            continue;

        // The frame clears the map to transparent black, and the renderer sets its own clear colour again later.
        m_device.GetInputs().clearColor = GFXColor();
        const ScopedMapFrame frame(m_device, *map, ScopedMapFrame::Size::Desired);
        if (!frame)
            continue;
        const ScopedValue flip(m_device.GetOptions().flipY, NeedsVerticalFlip(m_device.GetDriverType()));
        GFXOverlay& overlay = m_device.GetOverlay();
        if (!overlay.BeginOverlay(true, 1.0f))
            continue;
        m_device.SetColorWriteEnable(true);
        m_device.SetDepthTestAndWriteEnable(false, false);
        DrawElements({output->components.begin(), output->components.end()}, {});
        overlay.EndOverlay();
    }
}

bool RendererHUDManager::Draw(bool release)
{
    {
        const ScopedCameraMatrices matrices(m_device);
        if (Kernel::GetInstance().GetMainRenderTarget())
            UpdateAspectRatio();

        GFXOverlay& overlay = m_device.GetOverlay();
        if (overlay.BeginOverlay(false, m_aspectFactor)) {
            m_device.SetColorWriteEnable(true);
            m_device.SetDepthTestAndWriteEnable(false, false);
            m_device.GetInputs().jointMatrices.RemoveAll();
            DrawTextQueries();
            for (const Ref<HUDTree>& tree : m_trees)
                DrawElements(tree->GetRootElements(), {});
            overlay.EndOverlay();
        }
    }
    if (release)
        Clear();
    return true;
}

void RendererHUDManager::Clear()
{
    m_textQueries.RemoveAll();
    m_trees.RemoveAll();
}

void RendererHUDManager::UpdateAspectRatio()
{
    const GFXRenderTarget& target = *Kernel::GetInstance().GetMainRenderTarget();
    const float width = target.GetWidth();
    const float height = target.GetHeight();
    const bool quarterTurn = std::abs(m_device.GetOptions().screenRotation) == 90;
    m_aspectRatio = quarterTurn ? height * Math::InvIfNotNull(width) : width * Math::InvIfNotNull(height);
    m_inverseAspectRatio = Math::InvIfNotNull(m_aspectRatio);
}

void RendererHUDManager::DrawTextQueries()
{
    GFXOverlay& overlay = m_device.GetOverlay();
    for (const DrawTextQuery& query : m_textQueries) {
        OverlayText text{.min = query.min + kTextShadowOffset,
                         .max = query.max + kTextShadowOffset,
                         .text = query.text.View(),
                         .font = query.font.Get(),
                         .color = kTextShadowColor,
                         .height = 1.0f,
                         .alignment = TextAlignment(query.alignment),
                         .verticalAlignment = TextVerticalAlignment::Center,
                         .lineSpacing = 0.05f,
                         .mipmapped = true};
        overlay.DrawOverlayText(text);
        text.min = query.min;
        text.max = query.max;
        text.color = GFXColor::White();
        overlay.DrawOverlayText(text);
    }
}

void RendererHUDManager::DrawElements(std::span<HUDElement* const> elements, const Placement& parent)
{
    for (HUDElement* element : elements) {
        if (IsDrawn(*element))
            DrawElement(*element, parent);
    }
}

} // namespace Corvane::EngineCore
