// A curve that a shape shows as a line, fading from one colour to another.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Graphics/Meshes/Curve3.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXRenderable.h"

namespace Corvane::EngineCore {

class GFXCurve : public Curve3, public GFXRenderable {
public:
    GFXColor GetStartColor() const { return m_startColor; }
    void SetStartColor(GFXColor color) { m_startColor = color; }
    GFXColor GetEndColor() const { return m_endColor; }
    void SetEndColor(GFXColor color) { m_endColor = color; }

private:
    GFXColor m_startColor = GFXColor::White();
    GFXColor m_endColor = GFXColor::White();
};

} // namespace Corvane::EngineCore
