#include "EngineCore/LowLevel/Core/Text/String.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>

namespace Corvane::EngineCore {
namespace {

using Match = std::optional<std::pair<uint32_t, uint32_t>>;

Match Find(std::string_view subject, std::string_view pattern, uint32_t from = 0, uint32_t to = String::kNotFound)
{
    uint32_t start = 0, end = 0;
    return String(subject).FindPattern(pattern, start, end, from, to) ? Match({start, end}) : std::nullopt;
}

Match FindWithLua(lua_State* lua, std::string_view subject, std::string_view pattern, uint32_t from)
{
    lua_settop(lua, 0);
    lua_getglobal(lua, "string");
    lua_getfield(lua, -1, "find");
    lua_pushlstring(lua, subject.data(), subject.size());
    lua_pushlstring(lua, pattern.data(), pattern.size());
    lua_pushinteger(lua, from + 1);
    EXPECT_EQ(lua_pcall(lua, 3, 2, 0), 0) << pattern;
    return lua_isnumber(lua, -2) ? Match({lua_tointeger(lua, -2) - 1, lua_tointeger(lua, -1)}) : std::nullopt;
}

std::string Repeat(std::string_view text, int count)
{
    std::string result;
    while (count-- > 0)
        result += text;
    return result;
}

TEST(Pattern, AgreesWithLuaFromEveryStart)
{
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    const std::string subjects[] = {"abc123def", "aaab abab", "f(a(b)c) ((x) 'q' 'r'", "THE (quick) fox-2]^$ 50%",
                                    everyByte};
    const char* patterns[] = {
        "%a+",          "%c+",        "%d+",       "%l+",      "%p+",     "%s+",   "%u+",         "%w+",   "%x+",
        "%z",           "%A+",        "%S%S",      "%%",       "%]",      "b.",    "^a",          "^%a*$", "f$",
        "$ ",           "$",          "x?^",       "a*",       "a*b",     "a+ab",  "a-b",         ".-%d",  ".*b",
        "a?a?b",        "ab?a",       "[a-c]+",    "[^a-c ]+", "[%d%u]+", "[]^]+", "[^]a]+",      "[x-]+", "[%]-]",
        "[\x80-\xFF]+", "(a)(b)%1%2", "(a*)b.-%1", "((%a)%2)", "()b()",   "()a%1", "(a?)(a?)%2b", "%b()",  "%b''",
        "%b() %(",      "%f[%w]%w+",  "%w+%f[%W]", "%f[%z]",
    };
    const std::unique_ptr<lua_State, decltype(&lua_close)> lua(luaL_newstate(), lua_close);
    luaL_openlibs(lua.get());
    for (const std::string& subject : subjects) {
        for (const char* pattern : patterns) {
            for (uint32_t from = 0; from <= subject.size(); ++from)
                ASSERT_EQ(Find(subject, pattern, from), FindWithLua(lua.get(), subject, pattern, from))
                    << pattern << " in " << subject << " from " << from;
        }
    }
}

TEST(Pattern, StaysWithinItsRange)
{
    EXPECT_EQ(Find("abc123def", "%d+$", 0, 5), Match({3, 5}));
    EXPECT_EQ(Find("abc", "x*", 2, 1), Match());
    EXPECT_EQ(Find("abc", "x*", 4), Match());
    EXPECT_EQ(Find("", "x*"), Match());
}

TEST(Pattern, LookBehindMustEndAtThePosition)
{
    EXPECT_EQ(Find("ac abc", "%f(ab)c"), Match({5, 6}));
    EXPECT_EQ(Find("ac abc", "%f(ab)c", 5), Match({5, 6}));
    EXPECT_EQ(Find("aaa", "%f(aa*)a"), Match({1, 2}));
    EXPECT_EQ(Find("ab1 (bb)2", "%f(%((b)%1%))%d"), Match({8, 9}));
    EXPECT_EQ(Find("abxc", "%f(ab)c"), Match());
}

TEST(Pattern, AMalformedOneWarnsOnceAndMatchesNothing)
{
    const std::pair<std::string, const char*> cases[] = {
        {"a%", "malformed pattern (ends with `%')"},
        {"[a%]", "malformed pattern (missing `]')"},
        {"%f[^", "malformed pattern (missing `]')"},
        {"%b(", "unbalanced pattern"},
        {"a)", "invalid capture index"},
        {"(a%1)", "invalid capture index"},
        {"(a)%2", "invalid capture index"},
        {Repeat("()", 33), "too many captures"},
        {"%f", "missing `[' or `(' after `%f' in pattern"},
        {"%f(a%)", "malformed pattern (missing `)')"},
        {Repeat("x?", 200'000), "pattern too complex"},
    };
    for (const auto& [pattern, warning] : cases) {
        Testing::LogCapture log;
        EXPECT_EQ(Find("aaa", pattern), Match());
        EXPECT_THAT(log.Problems(), testing::ElementsAre(warning));
    }
}

TEST(Wildcard, StarsStandForAnyRunOfTheWholeText)
{
    const String text = "abcbcde";
    for (const char* pattern : {"abcbcde", "a*e", "*cd*", "a*bcde", "**", "abcbcde*"})
        EXPECT_TRUE(text.MatchesWildcard(pattern)) << pattern;
    for (const char* pattern : {"", "abc", "a*d", "*x*", "A*", "abcbcdef"})
        EXPECT_FALSE(text.MatchesWildcard(pattern)) << pattern;

    EXPECT_TRUE(text.MatchesWildcard("C*E", 2, false));
    EXPECT_TRUE(text.MatchesWildcard("**", 7));
    EXPECT_FALSE(text.MatchesWildcard("*", 8));
    EXPECT_FALSE(String().MatchesWildcard("*"));
    // Trying every split of this one would never end.
    EXPECT_FALSE(String(Repeat("a", 200)).MatchesWildcard(Repeat("*a", 50) + "b"));
}

} // namespace
} // namespace Corvane::EngineCore
