// The common part of the script functions that send and post events.
#pragma once

#include "EngineCore/HighLevel/Game/MessageManager.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptCall.h"

namespace Corvane::EngineCore {

// What a function does about a value that a message cannot carry. It is left out, and those behind it move up.
struct EventRules {
    const char* logPrefix = "";
    bool logsErrors = false;              // rather than warnings
    bool foreignHandleBecomesNil = false; // rather than being left out
};

struct ScriptEvent {
    // Now, or with a delay after that many seconds.
    void Queue(Game& game, const MessageAddress& address, std::optional<float> delay = std::nullopt) const;

    std::string_view modelName;
    std::string_view name;
    ScriptValues values;
    EventRules rules = {};
};

} // namespace Corvane::EngineCore
