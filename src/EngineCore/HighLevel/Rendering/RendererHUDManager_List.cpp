// A list's scroll bar and its visible rows, cell by cell. A list weighs its colours by its opacity linearly.
#include "EngineCore/HighLevel/Rendering/RendererHUDManager.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

namespace Corvane::EngineCore {

namespace {

constexpr GFXColor kIconColor{0x808080FF};
constexpr float kVisibleLength = 1e-6f;

// Draws the pieces of one list, each a filled rectangle that turns and blends as the list does.
class ListPainter {
public:
    ListPainter(GFXOverlay& overlay, const HUDElement& list, const HUDScreenBox& box)
        : m_overlay(overlay), m_list(list), m_box(box)
    {}

    // From the list's unit frame, (0, 0) at its bottom left and (1, 1) at its top right.
    Vector2 ToScreen(float u, float v) const { return m_box.ToScreen({2.0f * u - 1.0f, 2.0f * v - 1.0f}); }

    void Draw(const Vector2& min, const Vector2& max, GFXColor color, const GFXTexture* texture,
              const OverlayShape::Insets& insets = {}) const
    {
        m_overlay.DrawOverlayRectangle({.min = min,
                                        .max = max,
                                        .angle = m_list.GetLook().rotation,
                                        .color = color,
                                        .blend = OverlayBlend(m_list.GetLook().blendMode),
                                        .texture = texture,
                                        .insets = insets});
    }

    // A piece of the scroll bar, between two heights in overlay units.
    void DrawBar(float bottom, float top, GFXColor color, const GFXTexture* texture) const
    {
        const float left = ToScreen(1.0f - m_list.GetListStyle().scrollBarWidth, 0.0f).x;
        Draw({left, bottom}, {ToScreen(1.0f, 0.0f).x, top}, color, texture);
    }

    const GFXTexture* GetImage(HUDElementImage image) const { return m_list.GetImage(image); }

private:
    GFXOverlay& m_overlay;
    const HUDElement& m_list;
    const HUDScreenBox& m_box;
};

} // namespace

void RendererHUDManager::DrawList(HUDElement& list, const HUDScreenBox& box, float opacity)
{
    list.ListUpdateSmoothScrolling();
    float firstCut = 0.0f;
    float lastCut = 0.0f;
    const int32_t first = list.ListGetFirstVisibleItem(firstCut);
    const int32_t last = list.ListGetLastVisibleItem(lastCut);

    const HUDElement::ListStyle& style = list.GetListStyle();
    GFXColor oddRows = style.oddRowsColor;
    GFXColor evenRows = style.evenRowsColor;
    GFXColor selectedRow = style.selectedRowColor;
    GFXColor foreground = list.GetLook().foregroundColor;
    GFXColor selectedText = style.selectedTextColor;
    GFXColor barBackground = style.scrollBarBackgroundColor;
    GFXColor barForeground = style.scrollBarForegroundColor;
    GFXColor barArrows = style.scrollBarArrowColor;
    GFXColor icons = kIconColor;
    if (opacity < 1.0f) {
        for (GFXColor* color : {&oddRows, &evenRows, &selectedRow, &foreground, &selectedText, &barBackground,
                                &barForeground, &barArrows, &icons})
            color->SetAF(color->GetAF() * opacity);
    }

    const ListPainter painter(m_device.GetOverlay(), list, box);
    const float height = 2.0f * box.halfSize.y;
    const float capHeight = style.scrollBarArrowHeight * height;
    const float arrow = style.scrollBarArrowHeight;

    // The track, with its end pieces where it has their images.
    const float trackBottom = painter.ToScreen(0.0f, arrow).y;
    const float trackTop = painter.ToScreen(0.0f, 1.0f - arrow).y;
    const GFXTexture* trackTopImage = painter.GetImage(HUDElementImage::ScrollTrackTop);
    const GFXTexture* trackBottomImage = painter.GetImage(HUDElementImage::ScrollTrackBottom);
    painter.DrawBar(trackBottom + (trackBottomImage ? capHeight : 0.0f), trackTop - (trackTopImage ? capHeight : 0.0f),
                    barBackground, painter.GetImage(HUDElementImage::ScrollTrackMiddle));
    if (trackTopImage)
        painter.DrawBar(trackTop - capHeight, trackTop, barBackground, trackTopImage);
    if (trackBottomImage)
        painter.DrawBar(trackBottom, trackBottom + capHeight, barBackground, trackBottomImage);

    painter.DrawBar(trackTop, painter.ToScreen(0.0f, 1.0f).y, barArrows,
                    painter.GetImage(HUDElementImage::ScrollArrowTop));
    painter.DrawBar(painter.ToScreen(0.0f, 0.0f).y, trackBottom, barArrows,
                    painter.GetImage(HUDElementImage::ScrollArrowBottom));

    // The thumb, as input finds it.
    const float thumbBottom = painter.ToScreen(0.0f, list.ListGetScrollBarThumbMin().y).y;
    const float thumbTop = painter.ToScreen(0.0f, list.ListGetScrollBarThumbMax().y).y;
    const GFXTexture* thumbTopImage = painter.GetImage(HUDElementImage::ScrollThumbTop);
    const GFXTexture* thumbBottomImage = painter.GetImage(HUDElementImage::ScrollThumbBottom);
    const float middleBottom = thumbBottom + (thumbBottomImage ? capHeight : 0.0f);
    const float middleTop = thumbTop - (thumbTopImage ? capHeight : 0.0f);
    if (middleTop - middleBottom > kVisibleLength)
        painter.DrawBar(middleBottom, middleTop, barForeground, painter.GetImage(HUDElementImage::ScrollThumbMiddle));
    if (thumbTopImage)
        painter.DrawBar(thumbTop - capHeight, thumbTop, barForeground, thumbTopImage);
    if (thumbBottomImage)
        painter.DrawBar(thumbBottom, thumbBottom + capHeight, barForeground, thumbBottomImage);

    if (first < 0 || list.ListGetItemCount() == 0)
        return;

    // The rows stop at the scroll bar.
    const float rowHeight = height * style.rowHeight;
    const float left = painter.ToScreen(0.0f, 0.0f).x;
    const float right = painter.ToScreen(1.0f - style.scrollBarWidth, 0.0f).x;
    const float rowWidth = right - left;
    const float listTop = painter.ToScreen(0.0f, 1.0f).y;
    const HUDElement::TextStyle& textStyle = list.GetTextStyle();
    const uint32_t lastRow = std::min(uint32_t(last), list.ListGetItemCount() - 1);

    for (uint32_t i = uint32_t(first); i <= lastRow; ++i) {
        const OverlayShape::Insets cut{.top = i == uint32_t(first) ? firstCut : 0.0f,
                                       .bottom = i == uint32_t(last) ? lastCut : 0.0f};
        if (cut.top >= 1.0f || cut.bottom >= 1.0f)
            continue;
        const float rowTop = listTop - float(i - uint32_t(first)) * rowHeight + firstCut * rowHeight;
        const float rowBottom = rowTop - rowHeight;

        const HUDElement::ListItem& row = list.ListGetItemAt(i);
        const bool selected = (row.flags & HUDElement::ListItem::kSelected) != 0;
        painter.Draw({left, rowBottom}, {right, rowTop},
                     selected     ? selectedRow
                     : i % 2 == 0 ? evenRows
                                  : oddRows,
                     painter.GetImage(selected ? HUDElementImage::ListSelectedRow : HUDElementImage::ListRows), cut);

        float cellLeft = left;
        for (uint32_t j = 0; j < list.ListGetColumnCount(); ++j) {
            const HUDElement::ListColumn& column = list.ListGetColumnAt(j);
            const float cellWidth = rowWidth * column.width;
            const float cellRight = cellLeft + cellWidth;
            const GFXTexture* icon = j < row.icons.GetCount() ? row.icons[j].Get() : nullptr;
            if (icon) {
                const float iconWidth = rowHeight * m_inverseAspectRatio;
                const float iconLeft = column.alignH == 1   ? cellLeft
                                       : column.alignH == 2 ? cellRight - iconWidth
                                                            : cellLeft + (cellWidth - iconWidth) * 0.5f;
                painter.Draw({iconLeft, rowBottom}, {iconLeft + iconWidth, rowTop}, icons, icon, cut);
            } else if (const std::string_view text = list.ListGetItemTextAt(i, j); !text.empty()) {
                OverlayText cell = MakeText(list, {cellLeft + cellWidth * textStyle.listLeftMargin, rowBottom},
                                            {cellRight - cellWidth * textStyle.listRightMargin, rowTop}, text);
                cell.color = selected ? selectedText : foreground;
                cell.alignment = TextAlignment(column.alignH);
                cell.verticalAlignment =
                    column.alignV == 0 ? TextVerticalAlignment::Center : TextVerticalAlignment::Top;
                cell.fixedWidth = textStyle.textCase == 1;
                cell.topClip = cut.top;
                cell.bottomClip = cut.bottom;
                m_device.GetOverlay().DrawOverlayText(cell);
            }
            cellLeft = cellRight;
        }
    }
}

} // namespace Corvane::EngineCore
