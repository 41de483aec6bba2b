#include "EngineCore/External/LUA/ErrorText.h"

#include "EngineCore/External/LUA/Lua.h"

#include <algorithm>
#include <string>

namespace Corvane::EngineCore {

namespace {

// A script's chunk is named after its resource, such as Hero_Handler_onInit.
constexpr std::string_view kMemberMarkers[] = {"_Function", "_Handler", "_State"};

// The identifier that Lua makes of a chunk's source, though in 255 characters, where Lua's own 60 are too few for a
// model in a folder: the name of a "=" source, the file of a "@" source, else the first line of the source text
// bracketed as [string "..."].
std::string ChunkIdentifier(std::string_view source)
{
    constexpr size_t kSize = 256; // with its terminating zero
    if (source.starts_with('='))
        return std::string(source.substr(1, kSize - 1));
    if (source.starts_with('@')) {
        source.remove_prefix(1);
        constexpr size_t kRoom = kSize - sizeof(" '...' ");
        return source.size() > kRoom ? "..." + std::string(source.substr(source.size() - kRoom)) : std::string(source);
    }
    constexpr size_t kRoom = kSize - sizeof(" [string \"...\"] ");
    const size_t length = std::min(source.find_first_of("\r\n"), kRoom);
    return "[string \"" + std::string(source.substr(0, length)) + (length < source.size() ? "...\"]" : "\"]");
}

// What a place names of its chunk: the identifier without the opening of the bracketed form, so that a script's chunk
// Hero_Handler_onInit gives Hero_Handler_onInit"] and a chunk of source text its first line, as local a = nil..."].
std::string PlaceName(std::string_view source)
{
    constexpr std::string_view kOpening = "[string \"";
    std::string identifier = ChunkIdentifier(source);
    if (identifier.starts_with(kOpening))
        identifier.erase(0, kOpening.size());
    return identifier;
}

// The first of the markers that the identifier holds, or none.
const std::string_view* FindMarker(const std::string& identifier, size_t& at)
{
    for (const std::string_view& marker : kMemberMarkers) {
        at = identifier.find(marker);
        if (at != identifier.npos)
            return &marker;
    }
    return nullptr;
}

std::string DescribePlace(const lua_Debug& frame)
{
    const std::string identifier = PlaceName(frame.source);
    const std::string line = std::to_string(frame.currentline);

    size_t at = 0;
    if (const std::string_view* found = FindMarker(identifier, at)) {
        const std::string_view marker = *found;
        const size_t start = std::min(at + marker.size() + 1, identifier.size());
        const std::string member = identifier.substr(start, identifier.find('"', start) - start);
        const std::string kind(marker.substr(1));
        return '[' + kind + "] " + identifier.substr(0, at) + '.' + member + " (line " + line + "): ";
    }
    return identifier + " (Line " + line + "): ";
}

bool IsFunction(const std::string_view* marker)
{
    return marker == &kMemberMarkers[0];
}

// Rewords the message on top of `state`, if the function at that level of `thread` is a Lua function that raised it.
void Reword(lua_State* state, lua_State* thread, int level)
{
    lua_Debug frame;
    if (lua_type(state, -1) != LUA_TSTRING || !lua_getstack(thread, level, &frame))
        return;
    lua_getinfo(thread, "Sl", &frame);

    const std::string_view message = ToText(state, -1);
    const std::string luaPlace = std::string(frame.short_src) + ':' + std::to_string(frame.currentline) + ": ";
    if (std::string_view(frame.what) == "C" || !message.starts_with(luaPlace))
        return;

    PushText(state, DescribePlace(frame).append(message.substr(luaPlace.size())));
    lua_replace(state, -2);
}

} // namespace

int DescribeError(lua_State* state)
{
    lua_settop(state, 1);
    Reword(state, state, 1);
    return 1;
}

std::string DescribeCallingHandler(lua_State* state)
{
    lua_Debug frame;
    bool inFunction = false;
    // Level 0 is the message handler.
    for (int level = 1; lua_getstack(state, level, &frame); ++level) {
        lua_getinfo(state, "Sl", &frame);
        if (std::string_view(frame.what) == "C")
            continue;
        size_t at = 0;
        const std::string_view* marker = FindMarker(PlaceName(frame.source), at);
        if (!inFunction) {
            if (!IsFunction(marker))
                return {};
            inFunction = true;
        } else if (marker && !IsFunction(marker)) {
            std::string place = DescribePlace(frame);
            place.resize(place.size() - 2); // its ": "
            return place;
        }
    }
    return {};
}

std::string DescribeLuaFunction(lua_State* state, int level)
{
    lua_Debug frame;
    for (; lua_getstack(state, level, &frame); ++level) {
        lua_getinfo(state, "Sl", &frame);
        if (std::string_view(frame.what) != "C") {
            std::string place = DescribePlace(frame);
            place.resize(place.size() - 2); // its ": "
            return place;
        }
    }
    return {};
}

void DescribeCoroutineError(lua_State* state, lua_State* coroutine)
{
    Reword(state, coroutine, 0);
}

int RaiseAtCall(lua_State* state, std::string_view message)
{
    std::string place = DescribeLuaFunction(state, 1);
    PushText(state, place.empty() ? std::string(message) : place.append(": ").append(message));
    return lua_error(state);
}

std::string ShowText(std::string_view text)
{
    std::string shown;
    shown.reserve(text.size());
    for (const char c : text)
        c == '\0' ? shown.append("\\0") : shown.append(1, c);
    return shown;
}

} // namespace Corvane::EngineCore
