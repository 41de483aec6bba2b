#include "EngineCore/LowLevel/Sound/SNDContext.h"

#include "EngineCore/LowLevel/Sound/SNDDevice.h"

namespace Corvane::EngineCore {

SNDContext& SNDContext::Get()
{
    static SNDContext context;
    return context;
}

SNDDevice* SNDContext::GetInitializedDevice() const
{
    return device && device->IsInitialized() ? device : nullptr;
}

} // namespace Corvane::EngineCore
