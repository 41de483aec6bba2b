// The one way to the OpenAL back end, whose own headers stay in this folder.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Sound/SNDBackend.h"

namespace Corvane::EngineCore {

class SNDDevice;

// The device is told of the audio session's interruptions. A loopback rate of 0 plays through the default device;
// another mixes mono frames at that rate when Render asks.
Owned<SNDBackend> CreateOpenALBackend(SNDDevice& device, uint32_t loopbackRate);

} // namespace Corvane::EngineCore
