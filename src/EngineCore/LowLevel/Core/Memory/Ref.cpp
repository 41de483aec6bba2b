#include "EngineCore/LowLevel/Core/Memory/Ref.h"

namespace Corvane::EngineCore {

void RefCounter::Destroy()
{
    delete this;
}

} // namespace Corvane::EngineCore
