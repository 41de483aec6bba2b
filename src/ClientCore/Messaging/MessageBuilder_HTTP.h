// Writes what the HTTP client sends: the request line and header lines, form, XML and multipart bodies, and player
// environments as XML:
//
//     <VE i="7" n="Progress"><V t="1" n="score" >12.500000</V></VE>
//
// Texts from callers and servers that would change the request's lines are refused: the builders then give false.
#pragma once

#include "ClientCore/ClientCore.h"

namespace Corvane::EngineCore {
class AIVariable;
class Buffer;
class GamePlayer;
} // namespace Corvane::EngineCore

namespace Corvane::ClientCore::MessageBuilder_HTTP {

inline constexpr std::string_view kUserAgent = "Quill3D WebPlayer";
inline constexpr std::string_view kBoundary = "QuillFile";

// The header builders replace `header`, and with `lineFeedOnly` end their lines with "\n" alone.
bool BuildGetHeaders(std::string_view url, std::string_view cookies, std::string_view referer, bool lineFeedOnly,
                     String& header);
// A body that opens with lines of "name: value" and a blank line carries header lines of its own.
bool BuildPostHeaders(std::string_view url, std::string_view cookies, std::string_view referer, const Buffer& body,
                      bool lineFeedOnly, String& header, Buffer& bodyOut);
bool BuildFilePostHeaders(std::string_view url, std::string_view cookies, std::string_view referer, const Buffer& file,
                          std::string_view fileName, bool lineFeedOnly, String& header, Buffer& bodyOut);

// Append to `output`.
bool BuildGetRequest(std::string_view url, std::string_view host, std::string_view header, Buffer& output);
bool BuildPostRequest(std::string_view url, std::string_view host, std::string_view header, const Buffer& body,
                      Buffer& output);
// Where the path starts: the first "/" after the scheme and one character of host; 0 when there is none.
uint32_t FindPath(std::string_view url);

// Player environments. A text that ends in a backslash loses it, since that would escape what follows.
void WriteVariable(const AIVariable& value, std::string_view name, Buffer& output);
bool WriteEnvironment(GamePlayer* player, std::string_view environmentName, Buffer* output);
// A filter with "*" is a wildcard; any other must equal the name.
bool WriteEnvironmentFiltered(GamePlayer* player, std::string_view environmentName, std::string_view filter,
                              Buffer* output);

} // namespace Corvane::ClientCore::MessageBuilder_HTTP
