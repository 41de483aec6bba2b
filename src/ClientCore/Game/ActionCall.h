// A call of a HUD action that came in as text, with its arguments turned into values.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/HighLevel/AI/AIVariable.h"

namespace Corvane::ClientCore {

struct ActionCall {
    static constexpr int32_t kMaxArgumentCount = 4;

    // A text in double quotes is a string, whatever it holds. Texts beyond the fourth are ignored.
    static ActionCall FromTexts(const String& tag, std::span<const String> texts);
    // Takes up to `count` arguments from a list with commas between them. Nothing, with a warning, for too many.
    static std::optional<ActionCall> FromList(const String& tag, int32_t count, std::string_view list);

    String tag;
    AITable arguments;
    String description; // for the log
};

} // namespace Corvane::ClientCore
