// The one way to the OpenAL back end, whose own headers stay in this folder.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Sound/SNDBackend.h"

namespace Corvane::EngineCore {

class SNDCaptureInput;
class SNDDevice;

// The device is told of the audio session's interruptions and given what the microphone captures. A loopback rate of
// 0 plays through the default device; another mixes mono frames at that rate when Render asks. Without a capture
// input of the caller's, the microphone is OpenAL's.
Owned<SNDBackend> CreateOpenALBackend(SNDDevice& device, uint32_t loopbackRate, Owned<SNDCaptureInput> capture);

} // namespace Corvane::EngineCore
