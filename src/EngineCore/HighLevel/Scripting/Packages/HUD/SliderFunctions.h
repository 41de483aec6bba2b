// The `hud` rows of sliders and progress bars. Their setters act only on their own kind.
#pragma once

#include "EngineCore/HighLevel/Scripting/Packages/HUD/HUDFunctions.h"

namespace Corvane::EngineCore::ScriptHUD {

inline void SetProgressValue(HUDElement& progress, uint8_t value)
{
    if (progress.IsA(HUDElementKind::Progress))
        progress.GetLook().progressValue = value;
}

inline uint8_t GetProgressValue(HUDElement& progress)
{
    return progress.GetLook().progressValue;
}

// Sliders and progress bars keep one type byte.
template <HUDElementKind Kind>
void SetType(HUDElement& component, uint8_t type)
{
    if (component.IsA(Kind))
        component.GetLook().progressType = type;
}

inline uint8_t GetProgressType(HUDElement& component)
{
    return component.GetLook().progressType;
}

inline uint8_t GetSliderType(HUDElement& slider)
{
    return slider.IsA(HUDElementKind::Slider) ? slider.GetLook().progressType : 0;
}

inline void SetSliderRange(HUDElement& slider, int16_t minimum, int16_t maximum)
{
    if (slider.IsA(HUDElementKind::Slider))
        slider.SliderSetRange(minimum, maximum);
}

inline std::optional<std::tuple<int16_t, int16_t>> GetSliderRange(HUDElement& slider)
{
    if (!slider.IsA(HUDElementKind::Slider))
        return std::nullopt;
    return std::tuple(slider.SliderGetMinValue(), slider.SliderGetMaxValue());
}

inline void SetSliderValue(HUDElement& slider, int16_t value)
{
    if (slider.IsA(HUDElementKind::Slider))
        slider.SliderSetValue(value);
}

inline int16_t GetSliderValue(HUDElement& slider)
{
    return slider.IsA(HUDElementKind::Slider) ? slider.SliderGetValue() : 0;
}

inline bool SetSliderThumbImage(HUDElement& slider, const char* name)
{
    return slider.IsA(HUDElementKind::Slider) && SetImage<HUDElementImage::Second>(slider, name);
}

} // namespace Corvane::EngineCore::ScriptHUD
