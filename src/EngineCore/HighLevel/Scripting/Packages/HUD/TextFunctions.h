// The `hud` rows of the texts of labels, buttons, edit boxes and check boxes. Every component has one text and one
// text style, which the four families and the list share; none of them tests the component's kind.
#pragma once

#include "EngineCore/HighLevel/Scripting/Packages/HUD/HUDFunctions.h"

namespace Corvane::EngineCore::ScriptHUD {

inline void SetText(ScriptCall& call, HUDElement& component, string_view text)
{
    if (call.HasRoomFor(component.GetTextGrowthFor(text)))
        component.SetText(text);
}

inline string_view GetText(HUDElement& component)
{
    return component.GetText().View();
}

// The box keeps at most its maximum length.
inline void SetEditText(ScriptCall& call, HUDElement& edit, string_view text)
{
    if (call.HasRoomFor(edit.GetTextGrowthFor(text.substr(0, edit.EditGetMaxLength()))))
        edit.EditSetText(text);
}

// A check box's text height setter stores nothing.
inline void IgnoreTextHeight(HUDElement&, float) {}

inline void SetTextAlignment(HUDElement& component, uint8_t horizontal, uint8_t vertical)
{
    component.GetTextStyle().alignH = horizontal;
    component.GetTextStyle().alignV = vertical;
}

inline std::tuple<uint8_t, uint8_t> GetTextAlignment(HUDElement& component)
{
    return {component.GetTextStyle().alignH, component.GetTextStyle().alignV};
}

inline void SetEditTextEncoding(HUDElement& edit, uint8_t encoding)
{
    edit.EditSetTextEncoding(encoding);
}

inline bool SetFont(HUDElement& component, const char* name)
{
    return SetNamed<GFXFont>(name, [&](GFXFont* font) { component.SetFont(font); });
}

inline uint32_t GetTextTotalLineCount(HUDElement& component)
{
    return component.GetTextTotalLineCount();
}

inline bool SetLabelIcon(HUDElement& label, const char* name)
{
    return SetImage<HUDElementImage::Second>(label, name);
}

inline void SetEditTextMaxLength(HUDElement& edit, uint16_t length)
{
    edit.EditSetMaxLength(length);
}

inline uint16_t GetEditTextMaxLength(HUDElement& edit)
{
    return edit.EditGetMaxLength();
}

inline void SetEditSecure(HUDElement& edit, bool secure)
{
    edit.EditSetSecure(secure);
}

inline bool IsEditSecure(HUDElement& edit)
{
    return edit.HasKindFlag(HUDKindFlag::Secure);
}

inline bool GetCheckState(HUDElement& check)
{
    return check.CheckGetState();
}

inline void SetCheckState(HUDElement& check, bool checked)
{
    check.CheckSetState(checked);
}

// True when one of the two textures was found; an empty name clears its icon and counts as not found.
inline bool SetCheckIcons(HUDElement& check, const char* checkedName, const char* uncheckedName)
{
    bool found = false;
    const auto set = [&](HUDElementImage image, const char* name) {
        if (!name || !*name)
            return check.SetImage(image, nullptr);
        if (Ref<GFXTexture> texture = LoadNamed<GFXTexture>(name)) {
            check.SetImage(image, texture.Get());
            found = true;
        }
    };
    set(HUDElementImage::Second, checkedName);
    set(HUDElementImage::Third, uncheckedName);
    return found;
}

} // namespace Corvane::EngineCore::ScriptHUD
