// What the pointer's button 0 does to the components: hit testing, hovering, pressing, dragging and releasing.
#include "EngineCore/HighLevel/HUD/HUDTree.h"

#include <algorithm>
#include <cmath>

namespace Corvane::EngineCore {

namespace {

constexpr float kTapScrollTolerance = 0.005f; // of the scroll range, for a finger that hardly moved

bool IsInside(const HUDElement& component, const HUDScreenBox& box, const Vector2& point)
{
    const Vector2 offset = point - box.center;
    if (std::fabs(offset.x) > box.halfSize.x || std::fabs(offset.y) > box.halfSize.y)
        return false;
    if (component.GetLook().shapeType != 2)
        return true;
    if (std::fabs(box.halfSize.x) < 1e-6f || std::fabs(box.halfSize.y) < 1e-6f)
        return false;
    const Vector2 unit = offset / box.halfSize;
    return unit.y * unit.y + unit.x * unit.x <= 1.0f;
}

// From the component's own -1..1 frame to its unit frame.
Vector2 ToUnit(const Vector2& local)
{
    return local * 0.5f + Vector2(0.5f, 0.5f);
}

Vector2 FromUnit(const Vector2& unit)
{
    return unit * 2.0f - Vector2(1.0f, 1.0f);
}

bool IsListOrSlider(const HUDElement& component)
{
    return component.IsA(HUDElementKind::List) || component.IsA(HUDElementKind::Slider);
}

// The integer below, and the one above when the fraction is more than a half.
float RoundHalfDown(float value)
{
    const float below = std::floor(value);
    return value - below > 0.5f ? below + 1.0f : below;
}

} // namespace

// Hit testing

HUDTree::Hit HUDTree::GetComponentAtPointEx(const Vector2& point) const
{
    const float inverseAspect = m_inverseAspectRatio;
    // The highest z-order wins, and the later one of equals, which is drawn above.
    const auto findIn = [&](std::span<HUDElement* const> list, bool children) {
        HUDElement* found = nullptr;
        for (HUDElement* component : list) {
            if (!component->HasFlag(HUDElementFlag::Visible) || component->HasFlag(HUDElementFlag::IgnoredByMouse) ||
                component->GetOpacity() == 0)
                continue;
            if (children && (component->GetSize().x == 0.0f || component->GetSize().y == 0.0f))
                continue;
            if (found && component->GetZOrder() < found->GetZOrder())
                continue;
            if (IsInside(*component, component->ComputeScreenBox(inverseAspect), point))
                found = component;
        }
        return found;
    };

    Hit hit;
    hit.component = findIn(GetRootElements(), false);
    while (hit.component && hit.component->IsA(HUDElementKind::Container)) {
        HUDElement* child = findIn(hit.component->GetChildren(), true);
        if (!child)
            return hit;
        hit.component = child;
    }
    if (!hit.component)
        return hit;

    const HUDElement& component = *hit.component;
    const Vector2 unit = ToUnit(component.ComputeLocalSpacePoint(point, inverseAspect));
    if (component.IsA(HUDElementKind::List)) {
        if (unit.x < component.ListGetItemsAreaMax().x) {
            const bool selects = !component.HasKindFlag(HUDKindFlag::SelectionDisabled) ||
                                 component.HasKindFlag(HUDKindFlag::FingerScrolling);
            hit.zone = selects ? HUDZone::ListRows : HUDZone::None;
        } else if (unit.y >= component.ListGetScrollBarTopArrowMin().y) {
            hit.zone = HUDZone::ListTopArrow;
        } else if (unit.y <= component.ListGetScrollBarBottomArrowMax().y) {
            hit.zone = HUDZone::ListBottomArrow;
        } else if (unit.y <= component.ListGetScrollBarThumbMax().y &&
                   unit.y >= component.ListGetScrollBarThumbMin().y) {
            hit.zone = HUDZone::ListThumb;
        }
    } else if (component.IsA(HUDElementKind::Slider)) {
        const float ratio = component.SliderGetThumbRatio(inverseAspect);
        const Vector2 low = component.SliderGetThumbMin(ratio);
        const Vector2 high = component.SliderGetThumbMax(ratio);
        if (unit.x >= low.x && unit.x <= high.x && unit.y >= low.y && unit.y <= high.y)
            hit.zone = HUDZone::SliderThumb;
    }

    if (hit.zone == HUDZone::ListRows) {
        float scrolledOff = 0.0f, unused = 0.0f;
        const int32_t first = component.ListGetFirstVisibleItem(scrolledOff);
        const int32_t last = component.ListGetLastVisibleItem(unused);
        const float h = component.GetListStyle().rowHeight;
        for (int32_t row = first; first >= 0 && row <= last; ++row) {
            if (unit.y >= 1.0f + h * scrolledOff - float(row - first + 1) * h) {
                hit.row = row;
                break;
            }
        }
    }
    return hit;
}

// Interaction

void HUDTree::ProcessPointerOnComponents()
{
    const Hit hit = GetComponentAtPointEx(m_input.cursor);
    m_pointer.underCursor = hit;
    HUDElement* under = hit.component;
    const bool interactive = under && IsInteractive(*under);
    HUDElement* const hovered = m_pointer.hovered;
    HUDElement* const captured = m_pointer.captured;
    const bool down = m_input.IsButtonDown(0);
    const bool pressed = m_input.IsButtonPressed(0);
    const bool released = m_input.IsButtonReleased(0);

    if (m_forcedCursorShape != HUDCursorShape::None) {
        m_cursorShape = m_forcedCursorShape;
    } else if (down && captured) {
        const bool onPart = m_pointer.capturedZone != HUDZone::None;
        m_cursorShape = captured->IsA(HUDElementKind::Edit)    ? HUDCursorShape::IBeam
                        : IsListOrSlider(*captured) && !onPart ? HUDCursorShape::Default
                                                               : HUDCursorShape::HandPointing;
    } else if (!down && interactive) {
        const bool onPart = hit.zone != HUDZone::None && (hit.zone != HUDZone::ListRows || hit.row >= 0);
        m_cursorShape = under->IsA(HUDElementKind::Edit)    ? HUDCursorShape::IBeam
                        : IsListOrSlider(*under) && !onPart ? HUDCursorShape::Default
                                                            : HUDCursorShape::HandPointing;
    }

    if (!interactive)
        return ProcessNonInteractive(under);

    if (hovered != under) {
        if (down && under == captured) {
            Collect(under, HUDElementEvent::MouseEnter);
        } else if (down) {
            Collect(hovered, HUDElementEvent::MouseLeave);
        } else {
            Collect(hovered, HUDElementEvent::MouseLeave);
            Collect(under, HUDElementEvent::MouseEnter);
        }
    }
    if (pressed) {
        m_focused = m_pointer.pressed = m_pointer.captured = m_pointer.hovered = under;
        m_pointer.capturedZone = hit.zone;
        PressOn(*under, hit.zone, hit.row);
    } else if (down) {
        m_pointer.hovered = under;
        m_focused = m_pointer.pressed = captured;
        if (captured)
            DragWith(*captured);
    } else {
        if (released && captured) {
            if (captured == under)
                ReleaseOn(*under, hit.row);
            if (under != captured)
                Collect(under, HUDElementEvent::MouseEnter);
        }
        m_pointer.pressed = m_pointer.captured = nullptr;
        m_pointer.capturedZone = HUDZone::None;
        m_pointer.hovered = under;
    }
}

void HUDTree::PressOn(HUDElement& component, HUDZone zone, int32_t row)
{
    switch (component.GetType()) {
    case HUDElementKind::Button: Collect(&component, HUDElementEvent::A); break;
    case HUDElementKind::Edit: component.EditSetCursorPos(component.EditGetCursorPos()); break;
    case HUDElementKind::List:
        switch (zone) {
        case HUDZone::ListRows:
            if (component.HasKindFlag(HUDKindFlag::FingerScrolling))
                m_pointer.dragAnchor = component.ListGetVerticalScrollPos();
            else if (row >= 0 && component.ListToggleItemSelectionAt(uint32_t(row)))
                Collect(&component, HUDElementEvent::A);
            break;
        case HUDZone::ListThumb: {
            const float top =
                component.ComputeScreenSpacePoint(FromUnit(component.ListGetScrollBarThumbMax()), m_inverseAspectRatio)
                    .y;
            const float bottom =
                component.ComputeScreenSpacePoint(FromUnit(component.ListGetScrollBarThumbMin()), m_inverseAspectRatio)
                    .y;
            m_pointer.dragAnchor = m_input.cursor.y - (top + bottom) * 0.5f;
            break;
        }
        case HUDZone::ListTopArrow: component.ListScrollOneItemUp(); break;
        case HUDZone::ListBottomArrow: component.ListScrollOneItemDown(); break;
        default: break;
        }
        break;
    case HUDElementKind::Slider: DragSlider(component, true); break;
    default: break;
    }
}

void HUDTree::DragWith(HUDElement& component)
{
    const HUDZone zone = m_pointer.capturedZone;
    if (component.IsA(HUDElementKind::List) && zone == HUDZone::ListThumb)
        DragListThumb(component);
    else if (component.IsA(HUDElementKind::List) && zone == HUDZone::ListRows &&
             component.HasKindFlag(HUDKindFlag::FingerScrolling))
        ScrollListWithFinger(component);
    else if (component.IsA(HUDElementKind::Slider) && zone == HUDZone::SliderThumb)
        DragSlider(component, false);
}

void HUDTree::ReleaseOn(HUDElement& component, int32_t row)
{
    switch (component.GetType()) {
    case HUDElementKind::Button: Collect(&component, HUDElementEvent::B); break;
    case HUDElementKind::Check:
        component.CheckSetState(!component.CheckGetState());
        Collect(&component, component.CheckGetState() ? HUDElementEvent::A : HUDElementEvent::B);
        break;
    case HUDElementKind::List:
        if (m_pointer.underCursor.zone == HUDZone::ListRows && component.HasKindFlag(HUDKindFlag::FingerScrolling) &&
            !component.HasKindFlag(HUDKindFlag::SelectionDisabled) &&
            std::fabs(m_pointer.dragAnchor - component.ListGetVerticalScrollPos()) < kTapScrollTolerance && row >= 0 &&
            component.ListToggleItemSelectionAt(uint32_t(row)))
            Collect(&component, HUDElementEvent::A);
        break;
    default: break;
    }
}

// A leave is collected once, for the component that the pointer left, when the pointer is not over it now.
void HUDTree::ProcessNonInteractive(HUDElement* under)
{
    HUDElement* const left = m_pointer.hovered;
    if (m_input.IsButtonDown(0)) {
        if (m_input.IsButtonPressed(0)) {
            m_focused = m_pointer.pressed = m_pointer.captured = m_pointer.hovered = nullptr;
            m_pointer.capturedZone = HUDZone::None;
        }
        if (HUDElement* captured = m_pointer.captured) {
            if (captured->IsA(HUDElementKind::List) && m_pointer.capturedZone == HUDZone::ListThumb)
                DragListThumb(*captured);
            else if (captured->IsA(HUDElementKind::Slider) && m_pointer.capturedZone == HUDZone::SliderThumb)
                DragSlider(*captured, false);
        }
    } else {
        m_pointer.pressed = m_pointer.captured = nullptr;
        m_pointer.capturedZone = HUDZone::None;
    }
    if (m_input.IsButtonPressed(0))
        Collect(GetDefaultOnClickAction());
    else if (m_input.IsButtonReleased(0))
        Collect(GetDefaultOnClickedAction());
    m_pointer.hovered = nullptr;
    if (left != under)
        Collect(left, HUDElementEvent::MouseLeave);
}

// Drags

// The thumb keeps the offset that it had under the cursor at the press.
void HUDTree::DragListThumb(HUDElement& list)
{
    const float a = m_inverseAspectRatio;
    const auto screenY = [&](const Vector2& unit) { return list.ComputeScreenSpacePoint(FromUnit(unit), a).y; };
    const float trackTop = screenY(list.ListGetScrollBarTrackMax());
    const float trackBottom = screenY(list.ListGetScrollBarTrackMin());
    const float thumb = screenY(list.ListGetScrollBarThumbMax()) - screenY(list.ListGetScrollBarThumbMin());
    const float range = list.ListGetVerticalScrollRange();
    list.ListSetVerticalScrollPos(range * (m_pointer.dragAnchor - m_input.cursor.y + trackTop - thumb * 0.5f) *
                                  Math::InvIfNotNull(trackTop - thumb - trackBottom));
}

// The rows follow the finger.
void HUDTree::ScrollListWithFinger(HUDElement& list)
{
    const float range = list.ListGetVerticalScrollRange();
    if (range <= 0.000001f)
        return;
    const HUDScreenBox box = list.ComputeScreenBox(m_inverseAspectRatio);
    const float height = 2.0f * box.halfSize.y;
    const float moved = m_input.cursor.y - m_input.pressPositions[0].y;
    const float rows = float(list.ListGetItemCount()) * list.GetListStyle().rowHeight - 1.0f;
    list.ListSetVerticalScrollPos(m_pointer.dragAnchor + range * moved * Math::InvIfNotNull(height) / rows);
}

// The thumb's centre goes under the cursor. A press off the thumb jumps it there and starts a drag.
void HUDTree::DragSlider(HUDElement& slider, bool press)
{
    const Vector2 unit = ToUnit(slider.ComputeLocalSpacePoint(m_input.cursor, m_inverseAspectRatio));
    const float ratio = slider.SliderGetThumbRatio(m_inverseAspectRatio);
    const Vector2 thumb = slider.SliderGetThumbMax(ratio) - slider.SliderGetThumbMin(ratio);
    if (press) {
        m_pointer.dragAnchor = 0.0f;
        if (m_pointer.underCursor.zone == HUDZone::SliderThumb)
            return;
        m_pointer.underCursor.zone = m_pointer.capturedZone = HUDZone::SliderThumb;
    }
    const float minimum = slider.SliderGetMinValue();
    const float maximum = slider.SliderGetMaxValue();
    const float range = maximum - minimum;
    const float anchor = m_pointer.dragAnchor;
    float value = slider.SliderGetValue();
    switch (slider.GetLook().progressType) {
    case 0: value = minimum + (unit.x + anchor - thumb.x * 0.5f) * range * Math::InvIfNotNull(1.0f - thumb.x); break;
    case 1: value = maximum - (unit.x + anchor - thumb.x * 0.5f) * range * Math::InvIfNotNull(1.0f - thumb.x); break;
    case 2: value = minimum + (unit.y + anchor - thumb.y * 0.5f) * range * Math::InvIfNotNull(1.0f - thumb.y); break;
    case 3: value = maximum - (unit.y + anchor - thumb.y * 0.5f) * range * Math::InvIfNotNull(1.0f - thumb.y); break;
    default: break;
    }
    const int16_t before = slider.SliderGetValue();
    const float rounded = std::clamp(RoundHalfDown(value), std::min(minimum, maximum), std::max(minimum, maximum));
    slider.SliderSetValue(Saturate<int16_t>(rounded));
    if (slider.SliderGetValue() != before)
        Collect(&slider, HUDElementEvent::B);
}

} // namespace Corvane::EngineCore
