// Reads player environments from XML, as start-up descriptions, old save files and servers give them:
//
//     <VE i="0" n="Progress"><V t="1" n="score">12.5</V><V t="4" n="keys"><V t="2">red</V></V></VE>
#pragma once

#include "ClientCore/ClientCore.h"

namespace Corvane::EngineCore {
class AIVariable;
class Game;
class XMLDoc;
class XMLNode;
} // namespace Corvane::EngineCore

namespace Corvane::ClientCore::MessageParser_HTTP {

// An environment that has no variables gets this one, so that scripts can tell that it has arrived.
inline constexpr std::string_view kPlaceholderVariable = "__Dummy__";

// A child of the root element, or the root element itself. Null when there is none.
const XMLNode* FindEnvironment(const XMLDoc& document);

// Gives the variable's name. An element that is no variable, or has no known type, leaves the value as it is.
String ReadVariable(AIVariable& value, const XMLNode* element);
// Adds the variables to the environment of the user whom the element names. False when the game has no such user.
bool ReadEnvironment(const XMLNode* element, Game& game);

} // namespace Corvane::ClientCore::MessageParser_HTTP
