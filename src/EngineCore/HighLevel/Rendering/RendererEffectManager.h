// Effects over the whole frame: a fade, and bars along two edges. Owned by the renderer; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"

namespace Corvane::EngineCore {

class GFXDevice;

struct RendererEffectManager {
    enum class Mode : uint32_t { None, Fade, Suspended };
    enum class BarsMode : uint32_t { None, TopAndBottom, LeftAndRight };

    // Nothing at all is drawn then.
    bool IsSuspended() const { return mode >= Mode::Suspended; }

    // Over the finished frame.
    void Draw(GFXDevice& device) const;

    Mode mode = Mode::None;
    BarsMode barsMode = BarsMode::None;
    GFXColor fadeColour;
    float fadeOpacity = 0;
};

} // namespace Corvane::EngineCore
