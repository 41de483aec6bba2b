// Base64 as in RFC 4648: padded, and without line breaks.
#pragma once

#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

String Base64Encode(uint32_t byteCount, const void* bytes);

} // namespace Corvane::EngineCore
