#include "EngineCore/HighLevel/HUD/HUDElement.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

#include <algorithm>
#include <cmath>

namespace Corvane::EngineCore {

namespace {

constexpr float kScrollableHeight = 1.000001f; // in list heights
constexpr float kLongestSmoothStep = 0.1f;     // seconds
constexpr float kSmoothRate = 5.0f;            // of the remaining distance per second

} // namespace

// Rows and columns

uint32_t HUDElement::ListAddItem(std::string_view text, GFXTexture* icon)
{
    const uint32_t row = m_rows.AddEmpty();
    if (row == kNoIndex)
        return kNoIndex;
    ListItem& item = m_rows[row];
    if (item.texts.Add(HUDText(text)) == kNoIndex || item.icons.Add(icon) == kNoIndex) {
        m_rows.RemoveLast();
        return kNoIndex;
    }
    return row;
}

void HUDElement::ListRemoveItemAt(uint32_t row)
{
    if (row < m_rows.GetCount())
        m_rows.RemoveAt(row);
}

void HUDElement::ListRemoveAllItems()
{
    m_rows.RemoveAll();
}

void HUDElement::ListSetItemTextAt(uint32_t row, uint32_t column, std::string_view text)
{
    if (row >= m_rows.GetCount())
        return;
    auto& texts = m_rows[row].texts;
    if (column >= texts.GetCount() && texts.AddEmpty(column + 1 - texts.GetCount()) == kNoIndex)
        return;
    if (texts[column] != text)
        texts[column] = text;
}

void HUDElement::ListSetItemIconAt(uint32_t row, uint32_t column, GFXTexture* icon)
{
    if (row >= m_rows.GetCount())
        return;
    auto& icons = m_rows[row].icons;
    if (column >= icons.GetCount() && icons.AddEmpty(column + 1 - icons.GetCount()) == kNoIndex)
        return;
    icons[column] = icon;
}

std::string_view HUDElement::ListGetItemTextAt(uint32_t row, uint32_t column) const
{
    if (row >= m_rows.GetCount() || column >= m_rows[row].texts.GetCount())
        return "";
    return m_rows[row].texts[column].View();
}

uint32_t HUDElement::ListAddColumn()
{
    return m_columns.AddEmpty();
}

void HUDElement::ListSetColumnWidthAt(uint32_t column, float width)
{
    if (column < m_columns.GetCount())
        m_columns[column].width = width;
}

void HUDElement::ListSetColumnTextAlignmentHAt(uint32_t column, uint8_t alignment)
{
    if (column < m_columns.GetCount())
        m_columns[column].alignH = alignment;
}

void HUDElement::ListSetColumnTextAlignmentVAt(uint32_t column, uint8_t alignment)
{
    if (column < m_columns.GetCount())
        m_columns[column].alignV = alignment;
}

// Selection

bool HUDElement::ListIsItemSelectedAt(uint32_t row) const
{
    return row < m_rows.GetCount() && (m_rows[row].flags & ListItem::kSelected) != 0;
}

bool HUDElement::ListSelectItemAt(uint32_t row, bool select)
{
    if (row >= m_rows.GetCount() || ListIsItemSelectedAt(row) == select)
        return false;
    if (HasKindFlag(HUDKindFlag::SingleSelection)) {
        if (select) {
            for (ListItem& item : m_rows)
                item.flags &= ~ListItem::kSelected;
        } else if (HasKindFlag(HUDKindFlag::SingleSelectionTogglingDisabled)) {
            return false;
        }
    }
    m_rows[row].flags = select ? m_rows[row].flags | ListItem::kSelected : m_rows[row].flags & ~ListItem::kSelected;
    return true;
}

bool HUDElement::ListToggleItemSelectionAt(uint32_t row)
{
    return row < m_rows.GetCount() && ListSelectItemAt(row, !ListIsItemSelectedAt(row));
}

void HUDElement::ListSelectAllItems(bool select)
{
    for (uint32_t row = 0; row < m_rows.GetCount(); ++row)
        ListSelectItemAt(row, select);
}

void HUDElement::ListEnableSelection(bool enable)
{
    m_kindFlags.Set(HUDKindFlag::SelectionDisabled, !enable);
    if (!enable)
        ListSelectAllItems(false);
}

uint32_t HUDElement::ListGetSelectedItemCount() const
{
    return uint32_t(
        std::ranges::count_if(m_rows, [](const ListItem& item) { return item.flags & ListItem::kSelected; }));
}

int32_t HUDElement::ListGetSelectedItemAt(uint32_t index) const
{
    if (index >= m_rows.GetCount())
        return -1;
    for (uint32_t row = 0; row < m_rows.GetCount(); ++row) {
        if (ListIsItemSelectedAt(row) && index-- == 0)
            return int32_t(row);
    }
    return -1;
}

// Scrolling

float HUDElement::ListGetVerticalScrollRange() const
{
    const float height = float(m_rows.GetCount()) * m_listStyle.rowHeight;
    return height > kScrollableHeight ? 1.0f - 1.0f / height : 0.0f;
}

// A position that is not a number goes to the top.
float HUDElement::ListSetVerticalScrollPos(float position)
{
    const float range = ListGetVerticalScrollRange();
    m_scrollTarget = !(position > 0.0f) ? 0.0f : position >= range ? range : position;
    if (!HasKindFlag(HUDKindFlag::SmoothScrolling))
        m_scrollPosition = m_scrollTarget;
    return range;
}

float HUDElement::ListGetVerticalScrollPos() const
{
    return std::clamp(m_scrollPosition, 0.0f, ListGetVerticalScrollRange());
}

float HUDElement::ListGetVerticalScrollTarget() const
{
    return std::clamp(m_scrollTarget, 0.0f, ListGetVerticalScrollRange());
}

void HUDElement::ListScrollOneItemUp()
{
    if (ListGetVerticalScrollRange() > 0.0f)
        ListSetVerticalScrollPos(ListGetVerticalScrollTarget() - 1.0f / float(m_rows.GetCount()));
}

void HUDElement::ListScrollOneItemDown()
{
    if (ListGetVerticalScrollRange() > 0.0f)
        ListSetVerticalScrollPos(ListGetVerticalScrollTarget() + 1.0f / float(m_rows.GetCount()));
}

void HUDElement::ListUpdateSmoothScrolling()
{
    const float target = ListGetVerticalScrollTarget();
    const float position = ListGetVerticalScrollPos();
    if (position == target)
        return;
    const float step = std::min(m_scrollTimer.Update(), kLongestSmoothStep);
    m_scrollPosition = position + (target - position) * step * kSmoothRate;
    m_scrollTimer.Reset();
}

int32_t HUDElement::ListGetFirstVisibleItem(float& fraction) const
{
    fraction = 0.0f;
    if (m_rows.IsEmpty())
        return -1;
    const float range = ListGetVerticalScrollRange();
    const float position = ListGetVerticalScrollPos();
    if (range == 0.0f || position == 0.0f)
        return 0;
    const float h = m_listStyle.rowHeight;
    const float scrolled = (float(m_rows.GetCount()) * h - 1.0f) * position / range;
    fraction = std::fmod(scrolled, h) / h;
    return std::max(0, Saturate<int32_t>(scrolled / h));
}

int32_t HUDElement::ListGetLastVisibleItem(float& fraction) const
{
    fraction = 0.0f;
    if (m_rows.IsEmpty())
        return -1;
    const int32_t last = int32_t(m_rows.GetCount()) - 1;
    const float range = ListGetVerticalScrollRange();
    const float position = ListGetVerticalScrollPos();
    if (range == 0.0f || position == range)
        return last;
    const float h = m_listStyle.rowHeight;
    const float bottom = (1.0f + (float(m_rows.GetCount()) * h - 1.0f) * position / range) / h;
    const int32_t row = Saturate<int32_t>(bottom);
    if (row > last)
        return last;
    fraction = 1.0f - (bottom - float(row));
    return row;
}

// The scroll bar's parts

Vector2 HUDElement::ListGetScrollBarTopArrowMin() const
{
    return {1.0f - m_listStyle.scrollBarWidth, 1.0f - m_listStyle.scrollBarArrowHeight};
}

Vector2 HUDElement::ListGetScrollBarBottomArrowMax() const
{
    return {1.0f, m_listStyle.scrollBarArrowHeight};
}

Vector2 HUDElement::ListGetScrollBarTrackMin() const
{
    return {1.0f - m_listStyle.scrollBarWidth, m_listStyle.scrollBarArrowHeight};
}

Vector2 HUDElement::ListGetScrollBarTrackMax() const
{
    return {1.0f, 1.0f - m_listStyle.scrollBarArrowHeight};
}

// As long as the visible share of the rows, moving down the track as the rows scroll up.
Vector2 HUDElement::ListGetScrollBarThumbMin() const
{
    const float a = m_listStyle.scrollBarArrowHeight;
    const float track = 1.0f - 2.0f * a;
    return {1.0f - m_listStyle.scrollBarWidth,
            1.0f - a - track * ListGetVerticalScrollPos() - (1.0f - ListGetVerticalScrollRange()) * track};
}

Vector2 HUDElement::ListGetScrollBarThumbMax() const
{
    const float a = m_listStyle.scrollBarArrowHeight;
    return {1.0f, 1.0f - a - (1.0f - 2.0f * a) * ListGetVerticalScrollPos()};
}

} // namespace Corvane::EngineCore
