#include "EngineCore/LowLevel/Graphics/GFXContext.h"

#include "EngineCore/LowLevel/Core/Timer.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

#include <cstddef>
#include <new>

namespace Corvane::EngineCore {

GFXContext& GFXContext::Get()
{
    // Never destroyed: textures and buffers may die during static destruction, and leave their registries then.
    alignas(GFXContext) static std::byte storage[sizeof(GFXContext)];
    static GFXContext* const context = ::new (storage) GFXContext;
    return *context;
}

GFXDevice* GFXContext::GetInitializedDevice() const
{
    return device && device->IsInitialized() ? device : nullptr;
}

float GFXContext::GetElapsedTime() const
{
    return timer ? timer->GetElapsed() : 0.0f;
}

} // namespace Corvane::EngineCore
