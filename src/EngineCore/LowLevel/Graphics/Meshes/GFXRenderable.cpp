#include "EngineCore/LowLevel/Graphics/Meshes/GFXRenderable.h"

#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Timer.h"

namespace Corvane::EngineCore {
namespace {

float GetKernelTime()
{
    const Timer* timer = Kernel::GetInstance().GetTimer();
    return timer ? timer->GetElapsed() : 0.0f;
}

} // namespace

void GFXRenderable::MarkAsRendered()
{
    m_lastRenderTime = GetKernelTime();
}

float GFXRenderable::GetTimeSinceLastRender() const
{
    return GetKernelTime() - m_lastRenderTime;
}

} // namespace Corvane::EngineCore
