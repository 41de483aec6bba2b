// One HUD component and its children, drawn with the shapes and texts of the device's overlay.
#include "EngineCore/HighLevel/Rendering/RendererHUDManager.h"

#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Video/VIDDevice.h"

#include <cmath>

namespace Corvane::EngineCore {

namespace {

constexpr float kByteToUnit = 0.00392157f; // 1 / 255
constexpr float kVisible = 1e-6f;
constexpr Vector2 kTextShadowOffset{0.003f, -0.006f};
constexpr GFXColor kIconColor{0x808080FF};
constexpr float kCaretBlinkRate = 5.0f; // radians of the blink per second

// The drawn alpha is 255 × (a / 255)² × the opacity: the component's opacity weighs a colour that is weighed by
// its own alpha already.
float Weigh(GFXColor& color, float factor)
{
    const float weight = color.GetAF() * factor;
    color.SetAF(color.GetAF() * weight);
    return weight;
}

// Each edge onto the middle of the pixel nearest to it; a fraction of exactly a half rounds down.
float SnapEdge(float edge, int32_t pixels)
{
    if (pixels <= 0)
        return edge;
    const float scaled = edge * float(pixels) * 0.5f;
    const float whole = std::floor(scaled);
    const float rounded = scaled - whole > 0.5f ? whole + 1.0f : whole;
    return (rounded + 0.5f) * 2.0f / float(pixels);
}

// One clock for every caret, from the first edit box drawn on.
float GetCaretTime()
{
    static Timer timer;
    return timer.Update();
}

OverlayBlend GetBlend(const HUDElement& element)
{
    return OverlayBlend(element.GetLook().blendMode);
}

} // namespace

void RendererHUDManager::DrawElement(HUDElement& element, const Placement& parent)
{
    HUDTree& tree = element.GetTree();
    float opacity = element.GetOpacity() * kByteToUnit * parent.opacity;
    if (const WaveFunction* wave = element.GetOpacityWave())
        opacity = std::max(std::min(wave->Evaluate(tree.GetWaveTime()) * opacity, 1.0f), 0.0f);
    if (!(opacity >= kVisible))
        return;

    Placement placement{.box = element.ComputeScreenBox(parent.box, parent.aspectScale, m_inverseAspectRatio),
                        .aspectScale = element.ComputeAspectScale(parent.aspectScale, m_inverseAspectRatio),
                        .opacity = opacity};
    Vector2 min = placement.box.GetMin();
    Vector2 max = placement.box.GetMax();
    if (max.x < -1.0f || min.x > 1.0f || max.y < -1.0f || min.y > 1.0f)
        return;
    if (element.HasFlag(HUDElementFlag::AdjustedToNearestPixels)) {
        const PixelRectangle& viewport = m_device.GetViewport();
        min = {SnapEdge(min.x, viewport.width), SnapEdge(min.y, viewport.height)};
        max = {SnapEdge(max.x, viewport.width), SnapEdge(max.y, viewport.height)};
    }

    const HUDElement::Look& look = element.GetLook();
    Colors colors{.background = look.backgroundColor,
                  .foreground = look.foregroundColor,
                  .border = look.borderColor,
                  .shadow = tree.GetDefaultTextShadowColor()};
    const float foreground = Weigh(colors.foreground, opacity);
    colors.hasBackground = Weigh(colors.background, opacity) > kVisible;
    colors.hasForeground = foreground > kVisible;
    colors.hasBorder = Weigh(colors.border, opacity) > kVisible;
    colors.hasShadow = Weigh(colors.shadow, foreground) > kVisible;

    if (colors.hasBackground) {
        OverlayShape shape{.min = min,
                           .max = max,
                           .angle = look.rotation,
                           .color = colors.background,
                           .blend = GetBlend(element),
                           .texture = element.GetImage(HUDElementImage::Background),
                           .uvOffset = look.imageUVOffset,
                           .uvScale = look.imageUVScale,
                           .clampU = look.addressingU != 0,
                           .clampV = look.addressingV != 0};
        if (element.IsA(HUDElementKind::Progress)) {
            const float cut = 1.0f - look.progressValue * kByteToUnit;
            switch (look.progressType) {
            case 0: shape.insets.right = cut; break;
            case 1: shape.insets.left = cut; break;
            case 2: shape.insets.top = cut; break;
            case 3: shape.insets.bottom = cut; break;
            default: break;
            }
        }
        DrawShape(element, shape);
    }

    if (element.IsA(HUDElementKind::Slider))
        DrawBorder(element, min, max, colors);
    DrawContent(element, placement, min, max, colors);
    if (!element.IsA(HUDElementKind::Slider))
        DrawBorder(element, min, max, colors);

    if (element.IsA(HUDElementKind::Container))
        DrawElements(element.GetChildren(), placement);
}

void RendererHUDManager::DrawContent(HUDElement& element, const Placement& placement, const Vector2& min,
                                     const Vector2& max, const Colors& colors)
{
    const HUDTree& tree = element.GetTree();
    const std::string_view text = element.GetText().View();
    const GFXTexture* picture = nullptr;
    Vector2 uvScale{1, 1};

    switch (element.GetType()) {
    case HUDElementKind::Label:
        if (!element.GetFont() && !tree.GetDefaultFont())
            return;
        [[fallthrough]];
    case HUDElementKind::Button:
        if (!text.empty())
            DrawText(MakeText(element, min, max, text), colors);
        return;

    case HUDElementKind::Edit: {
        std::string_view shown = text;
        if (element.HasKindFlag(HUDKindFlag::Secure)) {
            m_maskedText.RemoveAll();
            if (m_maskedText.AddEmpty(text.size()) == kNoIndex)
                return;
            std::ranges::fill(m_maskedText, '*');
            shown = {m_maskedText.GetData(), m_maskedText.GetCount()};
        }
        OverlayText line = MakeText(element, min, max, shown);
        if (tree.GetFocusedElement() == &element) {
            line.cursor = element.EditGetCursorPos();
            line.cursorColor = colors.foreground;
            line.cursorColor.SetA(std::sin(kCaretBlinkRate * GetCaretTime()) > 0.0f ? 0xFF : 0x00);
        }
        DrawText(line, colors);
        return;
    }

    case HUDElementKind::Check: DrawCheck(element, placement.box, min, max, colors, placement.opacity); return;

    case HUDElementKind::Slider: DrawSliderThumb(element, placement.box, colors); return;

    case HUDElementKind::List: DrawList(element, placement.box, placement.opacity); return;

    // The frame fills the lower left of a larger texture, as a movie's does.
    case HUDElementKind::VideoCapture: {
        VIDDevice* video = Kernel::GetInstance().GetVIDDevice();
        uint16_t captureWidth = 0, captureHeight = 0;
        if (!video || !(picture = video->GetCaptureTexture()) || !video->GetCaptureSize(captureWidth, captureHeight))
            return;
        uvScale = {float(captureWidth) / picture->GetWidth(), float(captureHeight) / picture->GetHeight()};
        break;
    }

    // The picture fills the lower left of a larger texture.
    case HUDElementKind::Movie:
        if (MOVMovie* movie = element.GetMovie(); movie && (picture = movie->GetTexture()) != nullptr &&
                                                  movie->GetTextureWidth() != 0 && movie->GetTextureHeight() != 0)
            uvScale = {float(movie->GetFrameWidth()) / movie->GetTextureWidth(),
                       float(movie->GetFrameHeight()) / movie->GetTextureHeight()};
        break;
    case HUDElementKind::RenderMap:
        picture = element.GetRenderMap() ? element.GetRenderMap()->GetColorTexture() : nullptr;
        break;
    case HUDElementKind::PixelMap:
        picture = element.GetPixelMap() ? element.GetPixelMap()->GetTexture() : nullptr;
        break;
    case HUDElementKind::WebView: picture = element.WebGetTexture(); break;

    default: return;
    }

    if (colors.hasForeground) {
        DrawShape(element, {.min = min,
                            .max = max,
                            .angle = element.GetLook().rotation,
                            .color = colors.foreground,
                            .blend = GetBlend(element),
                            .texture = picture,
                            .uvScale = uvScale});
    }
}

OverlayText RendererHUDManager::MakeText(const HUDElement& element, const Vector2& min, const Vector2& max,
                                         std::string_view text)
{
    const HUDElement::TextStyle& style = element.GetTextStyle();
    return {.min = min,
            .max = max,
            .angle = element.GetLook().rotation,
            .text = text,
            .utf8 = style.encoding != 0,
            .rightToLeft = style.direction != 0,
            .font = element.GetFont() ? element.GetFont() : element.GetTree().GetDefaultFont(),
            .blend = GetBlend(element),
            .height = style.height,
            .alignment = TextAlignment(style.alignH),
            .verticalAlignment = style.alignV == 0 ? TextVerticalAlignment::Center : TextVerticalAlignment::Top,
            .fixedWidth = style.textCase != 0,
            .characterSpacing = style.letterSpacing,
            .lineSpacing = style.lineSpacing,
            .cursorColor = GFXColor::White(),
            .mipmapped = element.HasFlag(HUDElementFlag::TextAntialiasing)};
}

// The shadow first, then the text itself. A shadow is never drawn with a caret.
void RendererHUDManager::DrawText(OverlayText text, const Colors& colors)
{
    if (!colors.hasForeground)
        return;
    GFXOverlay& overlay = m_device.GetOverlay();
    if (colors.hasShadow) {
        OverlayText moved = text;
        moved.min += kTextShadowOffset;
        moved.max += kTextShadowOffset;
        moved.color = colors.shadow;
        moved.cursor = OverlayText::kNoCursor;
        overlay.DrawOverlayText(moved);
    }
    text.color = colors.foreground;
    overlay.DrawOverlayText(text);
}

void RendererHUDManager::DrawShape(const HUDElement& element, const OverlayShape& shape)
{
    GFXOverlay& overlay = m_device.GetOverlay();
    switch (element.GetLook().shapeType) {
    case 0: overlay.DrawOverlayRectangle(shape); break;
    case 1: overlay.DrawOverlayRoundRectangle(shape, element.GetLook().cornerRadius); break;
    case 2: overlay.DrawOverlayEllipse(shape); break;
    default: break;
    }
}

void RendererHUDManager::DrawBorder(const HUDElement& element, const Vector2& min, const Vector2& max,
                                    const Colors& colors)
{
    if (colors.hasBorder) {
        DrawShape(element, {.min = min,
                            .max = max,
                            .angle = element.GetLook().rotation,
                            .filled = false,
                            .color = colors.border,
                            .blend = GetBlend(element)});
    }
}

// The thumb lies where input finds it: both take it from the slider's own geometry.
void RendererHUDManager::DrawSliderThumb(const HUDElement& element, const HUDScreenBox& box, const Colors& colors)
{
    if (!colors.hasForeground)
        return;
    const float ratio = element.SliderGetThumbRatio(m_inverseAspectRatio);
    const Vector2 from = element.SliderGetThumbMin(ratio);
    const Vector2 to = element.SliderGetThumbMax(ratio);
    if (!(to.x > from.x && to.y > from.y))
        return;
    const auto toScreen = [&](const Vector2& unit) { return box.ToScreen(unit * 2.0f - Vector2(1.0f, 1.0f)); };
    m_device.GetOverlay().DrawOverlayRectangle({.min = toScreen(from),
                                                .max = toScreen(to),
                                                .color = colors.foreground,
                                                .blend = GetBlend(element),
                                                .texture = element.GetImage(HUDElementImage::Second)});
}

// The icon is square in pixels, as high as the check, at its left edge, and does not turn with it.
void RendererHUDManager::DrawCheck(const HUDElement& element, const HUDScreenBox& box, const Vector2& min,
                                   const Vector2& max, const Colors& colors, float opacity)
{
    const GFXTexture* icon =
        element.GetImage(element.CheckGetState() ? HUDElementImage::Second : HUDElementImage::Third);
    float iconWidth = 0.0f;
    if (icon) {
        GFXColor color = kIconColor;
        if (opacity < 1.0f)
            color.SetAF(opacity);
        const float height = 2.0f * box.halfSize.y;
        iconWidth = height * m_inverseAspectRatio;
        const Vector2 corner = box.GetMin();
        m_device.GetOverlay().DrawOverlayRectangle({.min = corner,
                                                    .max = corner + Vector2(iconWidth, height),
                                                    .color = color,
                                                    .blend = GetBlend(element),
                                                    .texture = icon});
    }
    if (!element.GetText().View().empty()) {
        DrawText(MakeText(element, {min.x + iconWidth, min.y}, max, element.GetText().View()), colors);
    }
}

} // namespace Corvane::EngineCore
