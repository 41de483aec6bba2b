#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXOverlay.h"

#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/PassGeometry.h"

#include <bitset>

namespace Corvane::EngineCore {

namespace {

// The first glyph is the first of its page.
void DrawPage(GFXDevice& device, const GFXTexture& texture, std::span<const TextLayout::Glyph> glyphs)
{
    const uint8_t page = glyphs.front().page;
    const auto count = uint32_t(std::ranges::count(glyphs, page, &TextLayout::Glyph::page));
    VertexWriter writer(device, VertexRingKind::Overlay, count * VertexWriter::GetQuadSize(device));
    if (!writer)
        return;

    const auto corners = [](const Vector2& min, const Vector2& max) {
        return std::array{min, Vector2(min.x, max.y), max, Vector2(max.x, min.y)};
    };
    for (const TextLayout::Glyph& glyph : glyphs) {
        if (glyph.page == page)
            writer.AddQuad(corners(glyph.min, glyph.max), corners(glyph.uvMin, glyph.uvMax));
    }
    BindPassTexture(device, &texture);
    writer.DrawQuads();
}

void DrawGlyphs(GFXDevice& device, const GFXFont& font, std::span<const TextLayout::Glyph> glyphs)
{
    std::bitset<256> drawn;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const uint8_t page = glyphs[i].page;
        if (drawn[page])
            continue;
        drawn[page] = true;
        if (const GFXTexture* texture = font.GetDevicePage(page).texture)
            DrawPage(device, *texture, glyphs.subspan(i));
    }
}

// For a text without a line to put it on.
Vector2 GetDefaultCursor(const OverlayText& text)
{
    const Vector2 size = text.max - text.min;
    const float x = text.alignment == TextAlignment::Center  ? size.x / 2
                    : text.alignment == TextAlignment::Right ? size.x
                                                             : 0;
    return text.min + Vector2(x, size.y * (1 - text.height) / 2);
}

} // namespace

GFXOverlay::GFXOverlay(GFXDevice& device) : m_device(device) {}
GFXOverlay::~GFXOverlay() = default;

void GFXOverlay::SetDefaultFont(GFXFont* font)
{
    m_defaultFont = font;
}

bool GFXOverlay::DrawOverlayText(const OverlayText& text)
{
    GFXFont* font = text.font ? text.font : m_defaultFont.Get();
    if (!font || (font->GetFontType() != GFXFontType::Dynamic && !font->GetTexture()))
        return false;

    font->PrepareDeviceTexture();
    Matrix44 model = RotationAboutCenter(text.min, text.max, text.angle);
    model.Translate({text.min.x, text.min.y, 0});
    const bool mipmapped = text.mipmapped && !m_device.GetCapabilities().noTrilinearFiltering;
    const uint32_t codeLimit = VertexWriter::GetQuadCapacity(m_device, VertexRingKind::Overlay);
    m_textLayout.Build(text, *font, m_device.GetViewportAspect(), codeLimit, GetPixelsPerUnit(model), mipmapped);

    SetModel(model);
    Sampler& sampler = m_device.GetContext().stages[0].sampler;
    sampler = kClampedLinear;
    if (mipmapped)
        sampler.mipFilter = MipFilter::Linear;
    SetBlending(text.blend);
    if (!SetColor(text.color))
        return false;
    DrawGlyphs(m_device, *font, m_textLayout.GetGlyphs());

    if (text.cursor != OverlayText::kNoCursor)
        DrawCursor(text, model);
    return true;
}

// How many pixels one unit along each axis of a box that the model places covers on the screen.
Vector2 GFXOverlay::GetPixelsPerUnit(const Matrix44& model) const
{
    const PixelRectangle& viewport = m_device.GetViewport();
    const Vector2 half(float(viewport.width) / 2, float(viewport.height) / 2);
    const auto pixels = [&](const Vector3& axis) {
        const Vector3 turned = m_device.GetProjectionMatrix().TransformNormal(model.TransformNormal(axis));
        return (Vector2(turned.x, turned.y) * half).Length();
    };
    return {pixels(Vector3::UnitX()), pixels(Vector3::UnitY())};
}

void GFXOverlay::DrawCursor(const OverlayText& text, const Matrix44& model)
{
    const Vector2 upright{0, text.height * (text.max.y - text.min.y)};
    Vector2 foot = GetDefaultCursor(text);
    Vector2 head = foot + upright;
    if (const std::optional<Vector2> place = m_textLayout.GetCursor()) {
        const auto turn = [&](const Vector2& point) {
            const Vector3 turned = model.TransformPoint({point.x, point.y, 0});
            return Vector2(turned.x, turned.y);
        };
        foot = turn(*place);
        head = turn(*place + upright);
    }
    DrawOverlayRectangle({.min = foot, .max = head, .filled = false, .color = text.cursorColor});
}

} // namespace Corvane::EngineCore
