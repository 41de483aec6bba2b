// Reads an AI model from one plain Lua file, which is named after it:
//
//     Door.nAngle = 0                  -- a variable: a number, "text", true, false, {} for a table, nil for an object
//     function Door.onKnock(hWho)      -- a handler: its name begins with "on"
//     function Door.Open_onEnter()     -- a state's onEnter, onLoop or onLeave; the first state is the initial one
//     function Door.creak()            -- a function
//
// Declarations, and the `end` of each function, stand at the start of a line.
#pragma once

#include "authoring/AIModelWriter.h"

namespace Corvane::Authoring {

// Throws std::runtime_error for a file that cannot be read, is not of this form or holds a function that does not
// compile, with the file's name and line.
AIModelWriter ReadAIModelSource(const std::filesystem::path& path);

} // namespace Corvane::Authoring
