// Frames and records of the binary session protocol, written by hand.
#pragma once

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "support/ByteBuilder.h"

#include <string>

namespace Corvane::Testing {

inline constexpr uint8_t kUserEventKind = 0x11;
inline constexpr uint8_t kSceneEventKind = 0x22;

inline ByteBuilder Frame(std::string_view tag, char kind, uint32_t first, uint32_t second, const ByteBuilder& payload)
{
    return std::move(ByteBuilder().Text(tag).U8(kind).U32(payload.Size(), first, second).Raw(payload));
}

inline ByteBuilder Frame(char kind, uint32_t first, uint32_t second, const ByteBuilder& payload)
{
    return Frame("SMS3", kind, first, second, payload);
}

// An AI record whose one argument names the handler: size, kind, target, model, argument count, tagged text.
inline ByteBuilder Record(uint8_t kind, uint32_t target, std::string_view handler, std::string_view model = "Model")
{
    const auto terminated = [](std::string_view text) { return std::string(text) + '\0'; };
    ByteBuilder body;
    body.U8(kind).U32(target).Str(terminated(model)).U8(1).U8(9).Str(terminated(handler));
    return std::move(ByteBuilder().U16(body.Size()).Raw(body));
}

inline Bytes Of(const EngineCore::Buffer& buffer)
{
    return {buffer.GetBytes().begin(), buffer.GetBytes().end()};
}

} // namespace Corvane::Testing
