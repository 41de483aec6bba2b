#include "EngineCore/LowLevel/Graphics/Meshes/GFXRenderable.h"

#include "EngineCore/LowLevel/Graphics/GFXContext.h"

namespace Corvane::EngineCore {
void GFXRenderable::MarkAsRendered()
{
    m_lastRenderTime = GFXContext::Get().GetElapsedTime();
}

float GFXRenderable::GetTimeSinceLastRender() const
{
    return GFXContext::Get().GetElapsedTime() - m_lastRenderTime;
}

} // namespace Corvane::EngineCore
