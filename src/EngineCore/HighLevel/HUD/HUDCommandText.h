// The text form of an action command in HUD templates: a head "<type>", then arguments "<kind,length>" each followed
// by exactly that many payload bytes.
//
//     <7><4,5>panel<1,2>50<1,2>25        sets the position of the component "panel" to 50 %, 25 %
//
// A text outside this grammar, or whose lengths leave it, compiles to nothing. Main thread only.
#pragma once

#include "EngineCore/HighLevel/HUD/HUDActionTypes.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Hook.h"

#include <optional>
#include <string_view>

namespace Corvane::EngineCore {

class HUDAction;

// The argument kinds of the text form. Any other kind is passed over.
enum class HUDTextArgumentKind : uint8_t {
    Number = 1,
    String,
    Boolean,
    Component,
    Timer,
    Action,
    OtherNumber,
    RuntimeValue,
};

struct HUDCommandText {
    struct Argument {
        HUDTextArgumentKind kind{};
        std::string_view payload; // within the text
    };

    uint8_t type = 0;
    Array<Argument> arguments;

    // None when the text leaves the grammar.
    static std::optional<HUDCommandText> Parse(std::string_view text);
};

// Gives the object that a tag of the template names, as a handle; an empty one when there is none.
using HUDTagResolver = Hook<HUDHandle(HUDTextArgumentKind kind, std::string_view tag)>;

// Appends the command to the action's program. False, and nothing appended, for a text outside the grammar.
bool CompileHUDCommandText(std::string_view text, HUDAction& action, const HUDTagResolver& resolve);

} // namespace Corvane::EngineCore
