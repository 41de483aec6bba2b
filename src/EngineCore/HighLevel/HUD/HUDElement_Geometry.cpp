#include "EngineCore/HighLevel/HUD/HUDElement.h"

#include "EngineCore/HighLevel/HUD/HUDTree.h"

namespace Corvane::EngineCore {

namespace {

// Each origin as an offset in the component's own frame.
constexpr Vector2 kOriginOffsets[] = {
    {0.0f, 0.0f},  {1.0f, 0.0f},   {-1.0f, 0.0f}, {0.0f, -1.0f}, {0.0f, 1.0f},
    {1.0f, -1.0f}, {-1.0f, -1.0f}, {1.0f, 1.0f},  {-1.0f, 1.0f},
};

} // namespace

Vector2 HUDElement::GetOriginOffset() const
{
    const auto origin = ToUnderlying(m_look.origin);
    return origin < std::size(kOriginOffsets) ? kOriginOffsets[origin] : Vector2();
}

// An aspect-invariant component's width is turned into its parent's units, so that it keeps its proportions in pixels.
HUDScreenBox HUDElement::ComputeScreenBox(float inverseAspect) const
{
    if (!m_parent)
        return ComputeScreenBox(HUDScreenBox(), 1.0f, inverseAspect);
    return ComputeScreenBox(m_parent->ComputeScreenBox(inverseAspect), m_parent->ComputeAspectScale(inverseAspect),
                            inverseAspect);
}

HUDScreenBox HUDElement::ComputeScreenBox(const HUDScreenBox& parent, float parentAspectScale,
                                          float inverseAspect) const
{
    const float width =
        HasFlag(HUDElementFlag::AspectInvariant) ? inverseAspect * m_size.x * parentAspectScale : m_size.x;
    const Vector2 half = Vector2(width, m_size.y) * 0.5f;
    const Vector2 center = m_look.position + half * GetOriginOffset();
    return {parent.ToScreen(center), parent.halfSize * half};
}

float HUDElement::ComputeAspectScale(float inverseAspect) const
{
    return ComputeAspectScale(m_parent ? m_parent->ComputeAspectScale(inverseAspect) : 1.0f, inverseAspect);
}

float HUDElement::ComputeAspectScale(float parentAspectScale, float inverseAspect) const
{
    const float width =
        HasFlag(HUDElementFlag::AspectInvariant) ? inverseAspect * m_size.x * parentAspectScale : m_size.x;
    return parentAspectScale * m_size.y * Math::InvIfNotNull(width);
}

// Nothing moves for a parent without width or height, in which every point would be infinitely far.
void HUDElement::MatchPoint(const HUDElement& other, const Vector2& local)
{
    HUDTree& tree = GetTree();
    if (!tree.Owns(&other))
        return;
    const float inverseAspect = tree.GetInverseAspectRatio();
    Vector2 point = other.ComputeScreenSpacePoint(local, inverseAspect);
    if (m_parent) {
        const HUDScreenBox parent = m_parent->ComputeScreenBox(inverseAspect);
        if (parent.halfSize.x == 0.0f || parent.halfSize.y == 0.0f)
            return;
        point = parent.ToLocal(point);
    }
    m_look.position = point;
}

void HUDElement::MatchScreenSpaceCenter(const HUDElement& other)
{
    MatchPoint(other, {0.0f, 0.0f});
}

void HUDElement::MatchScreenSpaceTopLeftCorner(const HUDElement& other)
{
    MatchPoint(other, {-1.0f, 1.0f});
}

void HUDElement::MatchScreenSpaceTopRightCorner(const HUDElement& other)
{
    MatchPoint(other, {1.0f, 1.0f});
}

void HUDElement::MatchScreenSpaceBottomLeftCorner(const HUDElement& other)
{
    MatchPoint(other, {-1.0f, -1.0f});
}

void HUDElement::MatchScreenSpaceBottomRightCorner(const HUDElement& other)
{
    MatchPoint(other, {1.0f, -1.0f});
}

// The other's extent, in this component's parent's frame. None inside a parent without width or height.
std::optional<Vector2> HUDElement::MeasureInParent(const HUDElement& other) const
{
    const HUDTree& tree = GetTree();
    if (!tree.Owns(&other))
        return std::nullopt;
    const float inverseAspect = tree.GetInverseAspectRatio();
    const Vector2 size = other.ComputeScreenBox(inverseAspect).halfSize * 2.0f;
    if (!m_parent)
        return size;
    const HUDScreenBox parent = m_parent->ComputeScreenBox(inverseAspect);
    if (parent.halfSize.x == 0.0f || parent.halfSize.y == 0.0f)
        return std::nullopt;
    return size / parent.halfSize;
}

void HUDElement::MatchScreenSpaceWidth(const HUDElement& other)
{
    if (const std::optional<Vector2> size = MeasureInParent(other))
        SetSize({size->x, m_size.y});
}

void HUDElement::MatchScreenSpaceHeight(const HUDElement& other)
{
    if (const std::optional<Vector2> size = MeasureInParent(other))
        SetSize({m_size.x, size->y});
}

// Sliders

void HUDElement::SliderSetRange(int16_t minimum, int16_t maximum)
{
    m_sliderMin = minimum;
    m_sliderMax = maximum;
}

// Lowered to the maximum, then raised to the minimum: a range whose minimum lies above its maximum gives the minimum.
void HUDElement::SliderSetValue(int16_t value)
{
    m_sliderValue = std::max(std::min(value, m_sliderMax), m_sliderMin);
}

float HUDElement::SliderGetThumbRatio(float inverseAspect) const
{
    const HUDScreenBox box = ComputeScreenBox(inverseAspect);
    return box.halfSize.y * Math::InvIfNotNull(box.halfSize.x) * inverseAspect;
}

// A slider whose range is empty has its thumb at the start.
Vector2 HUDElement::SliderGetThumbMin(float ratio) const
{
    return SliderGetThumbMax(ratio) - [&] {
        switch (m_look.progressType) {
        case 0:
        case 1: return Vector2(ratio, 1.0f);
        case 2:
        case 3: return Vector2(1.0f, Math::InvIfNotNull(ratio));
        default: return Vector2(1.0f, 1.0f);
        }
    }();
}

Vector2 HUDElement::SliderGetThumbMax(float ratio) const
{
    const int32_t range = int32_t(m_sliderMax) - m_sliderMin;
    const float t = range != 0 ? float(m_sliderValue - m_sliderMin) / float(range) : 0.0f;
    const float j = Math::InvIfNotNull(ratio);
    switch (m_look.progressType) {
    case 0: return {ratio + (1.0f - ratio) * t, 1.0f};
    case 1: return {ratio + (1.0f - ratio) * (1.0f - t), 1.0f};
    case 2: return {1.0f, j + (1.0f - j) * t};
    case 3: return {1.0f, j + (1.0f - j) * (1.0f - t)};
    default: return {1.0f, 1.0f};
    }
}

} // namespace Corvane::EngineCore
