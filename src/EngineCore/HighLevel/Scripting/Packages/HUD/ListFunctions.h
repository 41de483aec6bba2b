// The `hud` rows of list components: items, columns, selection, looks and scrolling. They act on the list data of
// any component.
#pragma once

#include "EngineCore/HighLevel/Scripting/Packages/HUD/HUDFunctions.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"

namespace Corvane::EngineCore::ScriptHUD {

// Cells lie below this column, however far a script reaches.
constexpr uint32_t kListColumnLimit = 65536;

inline uint32_t GetListItemCount(HUDElement& list)
{
    return list.ListGetItemCount();
}

// A new row's cells begin with room for a few, of which one holds the text.
constexpr size_t kListItemBytes = sizeof(HUDElement::ListItem) + 4 * (sizeof(HUDText) + sizeof(Ref<GFXTexture>));

// What reaching the cell adds to an array of cells that holds `count` of them.
template <class Cell>
size_t GetCellsGrowth(uint32_t count, uint32_t column)
{
    return column < count ? 0 : size_t(column + 1 - count) * sizeof(Cell);
}

inline std::optional<uint32_t> AddListItem(ScriptCall& call, HUDElement& list, string_view text)
{
    if (!call.HasRoomFor(kListItemBytes + (text.empty() ? 0 : text.size() + 1)))
        return std::nullopt;
    const uint32_t row = list.ListAddItem(text, nullptr);
    return row == kNoIndex ? std::nullopt : std::optional<uint32_t>(row);
}

inline void RemoveListItemAt(HUDElement& list, uint32_t row)
{
    list.ListRemoveItemAt(row);
}

inline void SelectListItemAt(HUDElement& list, uint32_t row, bool select)
{
    list.ListSelectItemAt(row, select);
}

inline void RemoveListAllItems(HUDElement& list)
{
    list.ListRemoveAllItems();
}

inline void SelectListAllItems(HUDElement& list, bool select)
{
    list.ListSelectAllItems(select);
}

inline string_view GetListItemTextAt(HUDElement& list, uint32_t row, uint32_t column)
{
    return list.ListGetItemTextAt(row, column);
}

inline string_view GetListItemIconAt(HUDElement& list, uint32_t row, uint32_t column)
{
    if (row >= list.ListGetItemCount())
        return {};
    const auto& icons = list.ListGetItemAt(row).icons;
    return column < icons.GetCount() ? NameOf(icons[column].Get()) : string_view();
}

inline void SetListItemTextAt(ScriptCall& call, HUDElement& list, uint32_t row, uint32_t column, string_view text)
{
    if (row >= list.ListGetItemCount() || column >= kListColumnLimit)
        return;
    const auto& texts = list.ListGetItemAt(row).texts;
    const size_t bytes = GetCellsGrowth<HUDText>(texts.GetCount(), column) +
                         (column < texts.GetCount() ? texts[column].GetGrowthFor(text) : HUDText().GetGrowthFor(text));
    if (call.HasRoomFor(bytes))
        list.ListSetItemTextAt(row, column, text);
}

inline void SetListItemIconAt(ScriptCall& call, HUDElement& list, uint32_t row, uint32_t column, const char* name)
{
    if (row >= list.ListGetItemCount() || column >= kListColumnLimit)
        return;
    if (call.HasRoomFor(GetCellsGrowth<Ref<GFXTexture>>(list.ListGetItemAt(row).icons.GetCount(), column)))
        SetNamed<GFXTexture>(name, [&](GFXTexture* icon) { list.ListSetItemIconAt(row, column, icon); });
}

inline uint32_t GetListColumnCount(HUDElement& list)
{
    return list.ListGetColumnCount();
}

inline int32_t AddListColumn(ScriptCall& call, HUDElement& list)
{
    return call.HasRoomFor(sizeof(HUDElement::ListColumn)) ? int32_t(list.ListAddColumn()) : -1;
}

// Removes nothing, by design: a list keeps its columns once they are added, and the error line "TODO" is what
// scripts have always been told of it.
inline void RemoveListColumnAt(HUDElement&, uint32_t)
{
    Log::Error(LogCategory::Scripting, "TODO");
}

inline void SetListColumnTextAlignmentAt(HUDElement& list, uint32_t column, uint8_t horizontal, uint8_t vertical)
{
    list.ListSetColumnTextAlignmentHAt(column, horizontal);
    list.ListSetColumnTextAlignmentVAt(column, vertical);
}

inline void SetListColumnWidthAt(HUDElement& list, uint32_t column, float width)
{
    list.ListSetColumnWidthAt(column, width * kPercent);
}

template <void (HUDElement::*Enable)(bool)>
void EnableList(HUDElement& list, bool enable)
{
    (list.*Enable)(enable);
}

inline uint32_t GetListSelectedItemCount(HUDElement& list)
{
    return list.ListGetSelectedItemCount();
}

inline int32_t GetListSelectedItemAt(HUDElement& list, uint32_t index)
{
    return list.ListGetSelectedItemAt(index);
}

// Looks

inline void SetListItemsBackgroundColor(HUDElement& list, ByteColor color)
{
    list.GetListStyle().oddRowsColor = color.color;
    list.GetListStyle().evenRowsColor = color.color;
}

template <HUDElementImage Image>
void SetListImage(HUDElement& list, const char* name)
{
    SetImage<Image>(list, name);
}

// True when at least one of the images was set or cleared.
template <HUDElementImage Top, HUDElementImage Middle, HUDElementImage Bottom>
bool SetListImages(HUDElement& list, const char* top, const char* middle, const char* bottom)
{
    // Each image is set, whatever the others give.
    const bool topChanged = SetImage<Top>(list, top);
    const bool middleChanged = SetImage<Middle>(list, middle);
    const bool bottomChanged = SetImage<Bottom>(list, bottom);
    return topChanged || middleChanged || bottomChanged;
}

template <HUDElementImage Top, HUDElementImage Bottom>
bool SetListArrowImages(HUDElement& list, const char* top, const char* bottom)
{
    const bool topChanged = SetImage<Top>(list, top);
    const bool bottomChanged = SetImage<Bottom>(list, bottom);
    return topChanged || bottomChanged;
}

inline bool SetListTextFont(HUDElement& list, const char* name)
{
    return SetNamed<GFXFont>(name, [&](GFXFont* font) { list.SetFont(font); });
}

inline string_view GetFontName(HUDElement& component)
{
    return NameOf(component.GetFont());
}

// Scrolling, in percent of the range.

inline void SetListVerticalScrollPos(HUDElement& list, float position)
{
    list.ListSetVerticalScrollPos(position * list.ListGetVerticalScrollRange() * kPercent);
}

inline float GetListVerticalScrollPos(HUDElement& list)
{
    return list.ListGetVerticalScrollPos() * Math::InvIfNotNull(list.ListGetVerticalScrollRange()) * 100.0f;
}

} // namespace Corvane::EngineCore::ScriptHUD
