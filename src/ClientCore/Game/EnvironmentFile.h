// The file in which a player's environment is saved: a format byte, the payload's size (32 bits), the payload in zlib.
// The payload that is written is a count and then each variable's name, type and value. XML is read as well.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/HighLevel/AI/AIVariable.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"

namespace Corvane::ClientCore::EnvironmentFile {

inline constexpr std::string_view kExtension = ".qms";

// Only numbers, texts and booleans keep their values; anything else comes back as nil.
std::optional<Buffer> Encode(const AIHashTable& variables);
// Nothing for a file that is cut or corrupted.
std::optional<AIHashTable> Decode(std::span<const uint8_t> file);

} // namespace Corvane::ClientCore::EnvironmentFile
