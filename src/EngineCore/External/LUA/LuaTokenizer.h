// Cuts Lua source text into pieces, finely enough to tell code from comments and string literals.
// It rejects nothing, which is the compiler's job: the pieces, joined, are the text again.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace Corvane::EngineCore {

struct LuaToken {
    enum class Kind : uint8_t { Name, Number, String, Comment, Space, Symbol };

    Kind kind;
    std::string_view text; // with its quotes, brackets or dashes
};

class LuaTokenizer {
public:
    explicit LuaTokenizer(std::string_view source) : m_rest(source) {}

    std::optional<LuaToken> Next();

private:
    LuaToken Take(LuaToken::Kind kind, size_t length);

    std::string_view m_rest;
};

} // namespace Corvane::EngineCore
