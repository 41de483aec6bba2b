// The `hud` rows of timers, the HUD's defaults, the focus, modal mode and the cursor.
#pragma once

#include "EngineCore/HighLevel/Scripting/Packages/HUD/HUDFunctions.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"

namespace Corvane::EngineCore::ScriptHUD {

// Timers

inline HUDTimer* NewTimer(CurrentHUD hud)
{
    return hud->CreateTimer();
}

inline void DestroyTimer(HUDTimer& timer)
{
    if (HUDTree* hud = FindCurrentHUD())
        hud->DestroyTimer(&timer);
}

inline uint32_t GetTimerCount(UserHUD hud)
{
    return hud->GetRegistry().GetTimers().GetCount();
}

inline HUDTimer* GetTimerAt(UserHUD hud, uint32_t index)
{
    return hud->GetRegistry().GetTimers().GetAt(index);
}

inline void SetTimerOnTickAction(HUDTimer& timer, HUDAction& action)
{
    timer.SetAction(&action);
}

inline void SetTimerTickTime(HUDTimer& timer, float seconds)
{
    timer.SetTickTime(seconds);
}

// Defaults

inline bool SetDefaultFont(CurrentHUD hud, const char* name)
{
    return SetNamed<GFXFont>(name, [&](GFXFont* font) { hud->SetDefaultFont(font); });
}

inline string_view GetDefaultFontName(CurrentHUD hud)
{
    return NameOf(hud->GetDefaultFont());
}

inline void SetDefaultTextShadowColor(CurrentHUD hud, ByteColor color)
{
    hud->SetDefaultTextShadowColor(color.color);
}

inline ByteColor GetDefaultTextShadowColor(CurrentHUD hud)
{
    return {hud->GetDefaultTextShadowColor()};
}

inline void SetDefaultOnClickAction(CurrentHUD hud, HUDAction& action)
{
    hud->SetDefaultOnClickAction(&action);
}

inline void SetDefaultOnClickedAction(CurrentHUD hud, HUDAction& action)
{
    hud->SetDefaultOnClickedAction(&action);
}

// Focus and modal mode

inline bool SetFocus(HUDElement& component)
{
    return component.GetTree().SetFocus(&component);
}

inline HUDElement* GetFocusedComponent(UserHUD hud)
{
    return hud->GetFocusedElement();
}

inline bool EnterModalMode(HUDElement& component)
{
    HUDTree* hud = FindCurrentHUD();
    return hud && hud->EnterModalMode(&component);
}

inline void LeaveModalMode(HUDElement& component)
{
    if (HUDTree* hud = FindCurrentHUD())
        hud->LeaveModalMode(&component);
}

// The cursor

inline void SetCursorVisible(UserHUD hud, bool visible)
{
    hud->SetCursorVisible(visible);
}

inline void SetCursorPosition(UserHUD hud, Percent position)
{
    hud->SetCursorPosition(position.point);
}

inline Percent GetCursorPosition(UserHUD hud)
{
    return {hud->GetCursorPosition()};
}

inline void ForceCursorShape(UserHUD hud, uint8_t shape)
{
    hud->ForceCursorShape(HUDCursorShape(shape));
}

inline HUDElement* GetUnderCursorComponent(UserHUD hud)
{
    return hud->GetUnderCursor().component;
}

inline std::optional<int32_t> GetUnderCursorListItem(UserHUD hud)
{
    const HUDTree::Hit& hit = hud->GetUnderCursor();
    if (hit.component && hit.component->IsA(HUDElementKind::List) && hit.zone == HUDZone::ListRows && hit.row >= 0)
        return hit.row;
    return std::nullopt;
}

inline HUDElement* GetComponentAtPoint(UserHUD hud, Percent point)
{
    return hud->GetComponentAtPoint(point.point);
}

} // namespace Corvane::EngineCore::ScriptHUD
