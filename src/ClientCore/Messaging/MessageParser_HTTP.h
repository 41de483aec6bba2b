// Reads what servers answer: the header of an HTTP response, and player environments in XML from XML, as start-up
// descriptions, old save files and servers give them:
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

namespace Corvane::EngineCore {
class Buffer;
}

namespace Corvane::ClientCore::MessageParser_HTTP {

// Moves the header, through the first blank line, out of the received bytes into `header`, and the rest into `body`.
// False while the header has not ended; the bytes then stay. The search may start at `searched`, the size of what was
// searched before.
bool SplitHeader(Buffer& received, String& header, Buffer& body, uint32_t searched = 0);
// The status line's code.
std::optional<uint32_t> ParseStatusCode(std::string_view header);
// 200, 204, 206, 301, 302 and 307.
bool IsStatusAccepted(std::string_view header);
bool IsRedirect(std::string_view header);
// The first field of that name, in any letter case, up to a line end or ";", without blanks, quotes or ";" around it.
std::optional<String> GetFieldValue(std::string_view header, std::string_view name);
// Appends each Set-Cookie's name=value and "; ". True when the cookie text is not empty afterwards.
bool ParseCookies(std::string_view header, String& cookies);
// In 64 bits, so that a length beyond what a reply may have is told from one that is missing.
std::optional<uint64_t> ParseContentLength(std::string_view header);

// An environment that has no variables gets this one, so that scripts can tell that it has arrived.
inline constexpr std::string_view kPlaceholderVariable = "__Dummy__";

// A child of the root element, or the root element itself. Null when there is none.
const XMLNode* FindEnvironment(const XMLDoc& document);

// Gives the variable's name. An element that is no variable, or has no known type, leaves the value as it is.
String ReadVariable(AIVariable& value, const XMLNode* element);
// Adds the variables to the environment of the user whom the element names. False when the game has no such user.
bool ReadEnvironment(const XMLNode* element, Game& game);

} // namespace Corvane::ClientCore::MessageParser_HTTP
