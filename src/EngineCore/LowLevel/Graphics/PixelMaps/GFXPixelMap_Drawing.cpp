#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"

namespace Corvane::EngineCore {
namespace {

using BlendMode = GFXPixelMap::BlendMode;
using Pixel = GFXPixelMap::Pixel;

// `alphaGain` says whether the incoming alpha is added to the stored one (1), taken from it (-1) or left out.
GFXColor Decal(GFXColor incoming, GFXColor stored, int alphaGain)
{
    const int alpha = incoming.GetA();
    const auto mix = [alpha](int from, int to) { return uint8_t(from + (to - from) * alpha / 255); };
    return GFXColor::FromBytes(mix(stored.GetR(), incoming.GetR()), mix(stored.GetG(), incoming.GetG()),
                               mix(stored.GetB(), incoming.GetB()),
                               uint8_t(std::clamp(stored.GetA() + alphaGain * alpha, 0, 255)));
}

// Blends the colours that `next` gives, one after the other, into a run of pixels. Each mode gets a loop of its own.
template <class Source>
void BlendRun(BlendMode mode, std::span<Pixel> run, Source next)
{
    const auto apply = [&](auto blend) {
        for (Pixel& pixel : run)
            pixel = Pixel::From(blend(next(), pixel.ToColor()));
    };
    switch (mode) {
    case BlendMode::Decal: return apply([](GFXColor in, GFXColor stored) { return Decal(in, stored, 0); });
    case BlendMode::Replace: return apply([](GFXColor in, GFXColor) { return in; });
    case BlendMode::Modulate: return apply(std::multiplies());
    case BlendMode::Add: return apply(std::plus());
    case BlendMode::DecalGatherAlpha: return apply([](GFXColor in, GFXColor stored) { return Decal(in, stored, 1); });
    case BlendMode::DecalEraseAlpha: return apply([](GFXColor in, GFXColor stored) { return Decal(in, stored, -1); });
    }
}

// Bresenham's walk, both ends included. On a tie the line stays in its row or column.
template <class Point, class Plot>
void WalkLine(Point at, Point end, Plot plot)
{
    const bool isSteep = std::abs(end.y - at.y) > std::abs(end.x - at.x);
    int& along = isSteep ? at.y : at.x;
    int& across = isSteep ? at.x : at.y;
    const int run = (isSteep ? end.y : end.x) - along;
    const int rise = (isSteep ? end.x : end.y) - across;
    const int length = std::abs(run);

    for (int step = 0, error = 0; step <= length; ++step) {
        plot(at);
        error += 2 * std::abs(rise);
        if (error > length) {
            across += rise < 0 ? -1 : 1;
            error -= 2 * length;
        }
        along += run < 0 ? -1 : 1;
    }
}

} // namespace

GFXPixelMap::Rectangle GFXPixelMap::ClampRectangle(int x1, int y1, int x2, int y2) const
{
    const Point first = Clamp(std::min(x1, x2), std::min(y1, y2));
    const Point last = Clamp(std::max(x1, x2), std::max(y1, y2));
    return {first.x, first.y, last.x, last.y};
}

std::span<Pixel> GFXPixelMap::GetRun(Point start, int length)
{
    return std::span(m_pixels).subspan(size_t(start.y) * m_width + start.x, length);
}

GFXColor GFXPixelMap::GetPixel(uint16_t x, uint16_t y) const
{
    return x < m_width && y < m_height ? m_pixels[size_t(y) * m_width + x].ToColor() : GFXColor();
}

void GFXPixelMap::SetPixel(uint16_t x, uint16_t y, GFXColor color)
{
    if (!m_locked || x >= m_width || y >= m_height)
        return;
    m_pixels[size_t(y) * m_width + x] = Pixel::From(color);
    m_dirty = true;
}

void GFXPixelMap::WritePixel(Point point, GFXColor color)
{
    FillSolid({point.x, point.y, point.x, point.y}, color);
}

void GFXPixelMap::DrawPoint(uint16_t x, uint16_t y)
{
    if (m_locked && m_pen.mode == PaintMode::Solid)
        DrawSolidPoint(Clamp(x, y));
    else if (m_locked && m_pen.mode == PaintMode::Brush)
        DrawBrushPoint({x, y});
}

void GFXPixelMap::DrawSolidPoint(Point point)
{
    SetPixel(uint16_t(point.x), uint16_t(point.y), m_pen.color);
}

void GFXPixelMap::DrawBrushPoint(Point point)
{
    if (const Brush* brush = FindBrush(m_pen))
        DrawBrush(point, *brush);
}

// A brush that starts beyond the map still leaves its first column or row on the map's last.
void GFXPixelMap::DrawBrush(Point point, const Brush& brush)
{
    const Point start{point.x - brush.originX, point.y - brush.originY};
    const Rectangle area = ClampRectangle(start.x, start.y, start.x + brush.width - 1, start.y + brush.height - 1);
    const Point skipped{std::max(-start.x, 0), std::max(-start.y, 0)};
    const GFXColor tint = m_pen.color;

    for (int y = area.top; y <= area.bottom; ++y) {
        const Pixel* source = &brush.pixels[size_t(skipped.y + y - area.top) * brush.width + skipped.x];
        BlendRun(m_blendMode, GetRun({area.left, y}, area.GetWidth()), [&] { return source++->ToColor() * tint; });
    }
    m_dirty = true;
}

void GFXPixelMap::DrawLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2)
{
    if (m_locked && m_pen.mode == PaintMode::Solid)
        DrawSolidLine(Clamp(x1, y1), Clamp(x2, y2));
    else if (m_locked && m_pen.mode == PaintMode::Brush)
        DrawBrushLine(Clamp(x1, y1), Clamp(x2, y2));
}

void GFXPixelMap::DrawSolidLine(Point from, Point to)
{
    WalkLine(from, to, [this](Point point) { WritePixel(point, m_pen.color); });
}

void GFXPixelMap::DrawBrushLine(Point from, Point to)
{
    if (const Brush* brush = FindBrush(m_pen))
        WalkLine(from, to, [&](Point point) { DrawBrush(point, *brush); });
}

void GFXPixelMap::DrawRectangle(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2)
{
    if (!m_locked)
        return;

    const Rectangle area = ClampRectangle(x1, y1, x2, y2);
    if (m_fill.mode == PaintMode::Solid)
        FillSolid(area, m_fill.color);
    else if (m_fill.mode == PaintMode::Brush)
        FillWithBrush(area);
    DrawOutline(area);
}

void GFXPixelMap::FillSolid(const Rectangle& area, GFXColor color)
{
    for (int y = area.top; y <= area.bottom; ++y)
        BlendRun(m_blendMode, GetRun({area.left, y}, area.GetWidth()), [color] { return color; });
    m_dirty = true;
}

// The tiles are laid from the map's corner, so that neighbouring rectangles continue one pattern.
void GFXPixelMap::FillWithBrush(const Rectangle& area)
{
    const Brush* brush = FindBrush(m_fill);
    if (!brush)
        return;

    const GFXColor tint = m_fill.color;
    for (int y = area.top; y <= area.bottom; ++y) {
        const Pixel* row = &brush->pixels[size_t((brush->originY + y) % brush->height) * brush->width];
        int column = (brush->originX + area.left) % brush->width;
        BlendRun(m_blendMode, GetRun({area.left, y}, area.GetWidth()), [&] {
            const Pixel pixel = row[column];
            column = column + 1 < brush->width ? column + 1 : 0;
            return pixel.ToColor() * tint;
        });
    }
    m_dirty = true;
}

// Every side includes both its corners, which are therefore blended twice.
void GFXPixelMap::DrawOutline(const Rectangle& area)
{
    const auto [left, top, right, bottom] = area;
    const Point corners[] = {{left, top}, {left, bottom}, {right, bottom}, {right, top}, {left, top}};
    for (size_t side = 0; side + 1 < std::size(corners); ++side) {
        if (m_pen.mode == PaintMode::Solid)
            DrawSolidLine(corners[side], corners[side + 1]);
        else if (m_pen.mode == PaintMode::Brush)
            DrawBrushLine(corners[side], corners[side + 1]);
    }
}

} // namespace Corvane::EngineCore
