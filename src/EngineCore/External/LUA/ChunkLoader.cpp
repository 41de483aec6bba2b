#include "EngineCore/External/LUA/ChunkLoader.h"

#include "EngineCore/External/LUA/Lua.h"
#include "EngineCore/External/LUA/LuaTokenizer.h"
#include "EngineCore/External/LUA/Translator/ChunkTranslator.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

namespace Corvane::EngineCore {

namespace {

std::string RoundNumeral(std::string_view text)
{
    const std::string numeral(text);
    char* end = nullptr;
    const double value = std::strtod(numeral.c_str(), &end);
    const double rounded = static_cast<float>(value);

    const bool malformed = *end != '\0';
    if (malformed || rounded == value)
        return numeral;
    if (std::isinf(rounded))
        return "1e999";

    char digits[32];
    return {digits, std::to_chars(digits, std::end(digits), rounded).ptr};
}

// Done on the text and not on the compiled constants, because the compiler folds 1 / 3 into a constant as well.
std::string RoundNumerals(std::string_view source)
{
    std::string rounded;
    rounded.reserve(source.size());
    for (LuaTokenizer tokens(source); const auto token = tokens.Next();) {
        if (token->kind == LuaToken::Kind::Number)
            rounded += RoundNumeral(token->text);
        else
            rounded += token->text;
    }
    return rounded;
}

bool LoadSource(lua_State* state, std::string_view source, const char* chunkName)
{
    const std::string text = RoundNumerals(source);
    return luaL_loadbuffer(state, text.data(), text.size(), chunkName) == 0;
}

} // namespace

bool LoadChunk(lua_State* state, std::string_view code, const char* chunkName)
{
    return IsCompiledChunk(code) ? LoadLua50Chunk(state, code, chunkName) : LoadSource(state, code, chunkName);
}

std::string CheckSource(std::string_view source, const char* chunkName)
{
    const std::unique_ptr<lua_State, void (*)(lua_State*)> state(luaL_newstate(), lua_close);
    if (!state)
        return "not enough memory to compile";
    if (LoadSource(state.get(), source, chunkName))
        return {};
    const std::string_view reason = ToText(state.get(), -1);
    return reason.empty() ? "unknown compiler error" : std::string(reason);
}

} // namespace Corvane::EngineCore
