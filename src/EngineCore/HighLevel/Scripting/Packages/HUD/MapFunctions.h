// The `hud` rows of render-map, pixel-map and movie components.
#pragma once

#include "EngineCore/HighLevel/Scripting/Packages/HUD/HUDFunctions.h"
#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"

namespace Corvane::EngineCore::ScriptHUD {

// An unknown name keeps the map that was there.
inline void SetRenderMap(HUDElement& component, const char* name)
{
    SetNamed<GFXRenderMap>(name, [&](GFXRenderMap* map) { component.RenderMapSetRenderMap(map); });
}

inline string_view GetRenderMapName(HUDElement& component)
{
    return NameOf(component.GetRenderMap());
}

inline void SetPixelMap(HUDElement& component, const char* name)
{
    SetNamed<GFXPixelMap>(name, [&](GFXPixelMap* map) { component.PixelMapSetPixelMap(map); });
}

inline string_view GetPixelMapName(HUDElement& component)
{
    return NameOf(component.GetPixelMap());
}

inline GFXPixelMap* GetPixelMap(HUDElement& component)
{
    return component.GetPixelMap();
}

// TODO(movie): load the clip into the component, report its progress and drive its playback.
inline bool SetMovieClip(HUDElement&, const char*)
{
    return false;
}

inline void SetMovieOnStopAction(HUDElement&, HUDAction*) {}

inline float GetMovieProgress(HUDElement&)
{
    return 0.0f;
}

inline void SetMovieTransparentColor(HUDElement&, ByteColor) {}

inline void ControlMovie(HUDElement&) {}

} // namespace Corvane::EngineCore::ScriptHUD
