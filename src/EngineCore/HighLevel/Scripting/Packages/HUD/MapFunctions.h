// The `hud` rows of render-map, pixel-map and movie components.
#pragma once

#include "EngineCore/HighLevel/Scripting/Packages/HUD/HUDFunctions.h"
#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"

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

// The slot is emptied first, so a name that finds no movie leaves none.
template <bool kExternal>
bool SetMovieClip(HUDElement& component, const char* name)
{
    component.MovieSetClip(nullptr);
    Ref<MOVMovie> movie =
        kExternal ? CreateExternalMovie(String(name ? name : "")) : LoadMovieResource(String(name ? name : ""));
    // A file that nothing holds is refused; one that a stream will fill is waited for.
    if (movie && !movie->IsFound())
        movie = nullptr;
    component.MovieSetClip(movie.Get());
    return movie != nullptr;
}

// Reads its arguments and does nothing.
inline void SetMovieOnStopAction(HUDElement&, HUDAction*) {}

inline float GetMovieBufferingProgress(HUDElement& component)
{
    MOVMovie* movie = component.GetType() == HUDElementKind::Movie ? component.GetMovie() : nullptr;
    return movie ? movie->GetBufferingProgress() * 255.0f : 0.0f;
}

inline float GetMoviePlaybackProgress(HUDElement& component)
{
    MOVMovie* movie = component.GetType() == HUDElementKind::Movie ? component.GetMovie() : nullptr;
    return movie ? movie->GetPlaybackProgress() * 255.0f : 0.0f;
}

inline float GetMoviePlaybackCursor(HUDElement& component)
{
    MOVMovie* movie = component.GetType() == HUDElementKind::Movie ? component.GetMovie() : nullptr;
    return movie ? movie->GetPlaybackCursor() * 1000.0f : 0.0f;
}

// A negative tolerance takes the colour key away.
inline void SetMovieTransparentColor(HUDElement& component, uint8_t red, uint8_t green, uint8_t blue, float tolerance)
{
    MOVMovie* movie = component.GetType() == HUDElementKind::Movie ? component.GetMovie() : nullptr;
    if (!movie)
        return;
    const int16_t wanted = int16_t(uint16_t(uint32_t(Saturate<int32_t>(tolerance))));
    if (wanted < 0)
        return movie->ClearTransparentColor();
    movie->SetTransparentColor(uint32_t(red) << 24 | uint32_t(green) << 16 | uint32_t(blue) << 8 |
                               (uint32_t(wanted) & 0xFF));
}

template <void (*Control)(MOVMovie&)>
void ControlMovie(HUDElement& component)
{
    if (MOVMovie* movie = component.GetType() == HUDElementKind::Movie ? component.GetMovie() : nullptr)
        Control(*movie);
}

} // namespace Corvane::EngineCore::ScriptHUD
