// Anything that the renderer draws for one scene object. It remembers when it was last drawn, so that work can be
// skipped for what nobody has seen for a while. Main thread only.
#pragma once

namespace Corvane::EngineCore {

class GFXRenderable {
public:
    void MarkAsRendered();
    // For a pass that draws many, with the time that GFXContext gives.
    void MarkAsRendered(float elapsedTime) { m_lastRenderTime = elapsedTime; }
    // In seconds of the kernel's clock; what has never been drawn counts from its construction.
    float GetTimeSinceLastRender() const;

protected:
    GFXRenderable() { MarkAsRendered(); }
    ~GFXRenderable() = default;

private:
    float m_lastRenderTime = 0.0f;
};

} // namespace Corvane::EngineCore
