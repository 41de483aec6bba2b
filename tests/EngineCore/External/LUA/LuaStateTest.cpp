#include "LuaFixture.h"

#include "EngineCore/LowLevel/Core/Memory/Memory.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <optional>

namespace Corvane::EngineCore {
namespace {

struct Case {
    const char* code;
    const char* output;
};

class LuaStateTest : public LuaFixture {
protected:
    void Check(std::initializer_list<Case> cases)
    {
        for (const auto& [code, output] : cases)
            EXPECT_EQ(Run(code), output) << code;
    }
};

TEST_F(LuaStateTest, LiteralsAreFloatsAndArithmeticIsDouble)
{
    Check({
        {"print(0.1, .1, 1e-1, 16777217, 0x1000001)",
         "0.10000000149012\t0.10000000149012\t0.10000000149012\t16777216\t16777216\n"},
        {"local one = 1 print(1 / 3 == one / 3, 1 / 3, 2 ^ 10)", "true\t0.33333333333333\t1024\n"},
        {"print(1e39, -1e39, 1e-50)", "inf\t-inf\t0\n"},
        {R"(print("0.1", '\'0.1', "\\", [[0.1]], [=[]]0.1]=]))", "0.1\t'0.1\t\\\t0.1\t]]0.1\n"},
        {"-- it's\nprint(0.1) --[[ \" ]] print(0.1)", "0.10000000149012\n0.10000000149012\n"},
        {"local a16777217 = 'x' print(a16777217..1)", "x1\n"},
        {"print(0.1x)", "[string \"test\"]:1: malformed number near '0.1x'"},
    });
}

TEST_F(LuaStateTest, TheLibrariesBehaveAsInLua50)
{
    Check({
        {"print(unpack({ 1, nil, 3, n = 4 }))", "1\tnil\t3\tnil\n"},
        {"print(unpack({ 1, 2, nil, 4 }))", "1\t2\n"},
        {"print(pcall(unpack, { n = 1e30 }))", "false\tstack overflow (table too big to unpack)\n"},
        {"print(assert(1, 'unused'))", "1\n"},
        {"local used, limit = gcinfo() print(used > 0, limit >= used)", "true\ttrue\n"},
        {"local weak = setmetatable({}, { __mode = 'v' }) collectgarbage() weak[1] = {}"
         "collectgarbage(1e6) print(weak[1] ~= nil) collectgarbage(0) print(weak[1])",
         "true\nnil\n"},
        {"print(getmetatable(''), load, select, newproxy, io, os)", "nil\tnil\tnil\tnil\tnil\tnil\n"},
        {"print(string.gsub('a-b-c', '%a', function(c) if c == 'b' then return 'B' end end))", "-B-\t3\n"},
        {"for word in string.gfind('to be', '%a+') do print(word) end", "to\nbe\n"},
        {"print(string.byte('abc', 1, 3), string.byte('abc'))", "97\t97\n"},
        {"print(string.sub('abc', 2), string.rep(string.char(65), string.len('ab')), string.find('abc', 'c'))",
         "bc\tAA\t3\t3\n"},
    });
}

TEST_F(LuaStateTest, ErrorsNameTheModelItsMemberAndTheLine)
{
    const std::string longFolder(70, 'f');
    const std::pair<std::string, std::string> places[] = {
        {"Hero_Handler_onInit", "[Handler] Hero.onInit (line 2): "},
        {"Hero_Function_set_State", "[Function] Hero.set_State (line 2): "},
        {"Hero_State_Idle_onLoop", "[State] Hero.Idle_onLoop (line 2): "},
        {longFolder + "/Hero_Handler_onHit", "[Handler] " + longFolder + "/Hero.onHit (line 2): "},
        {"@loose.lua", "loose.lua (Line 2): "},
        {"=stdin", "stdin (Line 2): "},
        // A chunk of source text is named by its first line, in the bracketed form, without its opening.
        {"test", "test\"] (Line 2): "},
        {"local a = nil\nmissing()", "local a = nil...\"] (Line 2): "},
        {std::string(300, 'x'), std::string(239, 'x') + "...\"] (Line 2): "},
    };
    for (const auto& [chunkName, place] : places)
        EXPECT_EQ(Run("\nmissing()", chunkName.c_str()), place + "attempt to call global 'missing' (a nil value)");
    EXPECT_EQ(Run("loadstring('local a = nil\\nmissing()')()"),
              "local a = nil...\"] (Line 2): attempt to call global 'missing' (a nil value)");
}

TEST_F(LuaStateTest, ScriptsCatchTheSameTextAndTheirOwnErrorsStayAsRaised)
{
    Run("function fail() return -{} end", "M_Function_fail");
    const std::string caught = "false\t[Function] M.fail (line 1): attempt to perform arithmetic on a table value\n";
    EXPECT_EQ(Run("print(pcall(fail))"), caught);
    EXPECT_EQ(Run("print(xpcall(fail, function(text) return text end))"), caught);
    EXPECT_EQ(Run("print(coroutine.resume(coroutine.create(fail)))"), caught);
    EXPECT_EQ(Run("print(pcall(coroutine.wrap(fail)))"), caught);

    Check({
        {"error('mine')", "[string \"test\"]:1: mine"},
        {"error({})", "(error object is not a string)"},
        {"print(pcall(function(a, b) return b, a end, 1, 2))", "true\t2\t1\n"},
        {"local co = coroutine.create(function(a) return coroutine.yield(a, 2) end)"
         "print(coroutine.resume(co, 1)) print(coroutine.resume(co, 3)) print(coroutine.resume(co))",
         "true\t1\t2\ntrue\t3\nfalse\tcannot resume dead coroutine\n"},
        {"local f = coroutine.wrap(function(a) return coroutine.yield(a, 2) end) print(f(1)) print(f(3))", "1\t2\n3\n"},
    });
    EXPECT_THAT(Run("local function f() return 1 + f() end f()"), testing::HasSubstr("stack overflow"));
    EXPECT_EQ(lua_gettop(lua.Get()), 0);
}

TEST_F(LuaStateTest, CallsWithinAFrameSucceedAndFailAsOutsideItAndTheFrameLeavesNothing)
{
    Run("function count(step) n = (n or 0) + (step or 1) end function fail() error('no') end");
    lua_State* state = lua.Get();
    const auto call = [&](const char* name, std::optional<float> argument = {}) {
        lua_getglobal(state, name);
        if (argument)
            lua_pushnumber(state, *argument);
        return lua.CallOnTop(argument ? 1 : 0);
    };
    EXPECT_FALSE(call("fail"));
    const std::string outside = lua.GetLastError().CStr();
    EXPECT_TRUE(call("count", 0.0f));
    EXPECT_EQ(lua_gettop(state), 0);

    lua.BeginFrame();
    for (int round = 0; round < 3; ++round) {
        EXPECT_TRUE(call("count"));
        EXPECT_TRUE(call("count", 10.0f));
        EXPECT_TRUE(lua.HasRoom(4));
        EXPECT_FALSE(call("fail"));
        EXPECT_EQ(lua.GetLastError().CStr(), outside);
        EXPECT_FALSE(call("missing"));
        // A call that the engine makes from within a script's call.
        EXPECT_TRUE(lua.RunProtected([&](lua_State*) { EXPECT_TRUE(call("count")) << lua.GetLastError().CStr(); }));
        // One whose stack looks like the frame's from below, but whose bottom holds a script's value.
        EXPECT_TRUE(lua.RunProtected([&](lua_State*) {
            lua_pushnil(state);
            EXPECT_FALSE(call("fail"));
            EXPECT_EQ(lua.GetLastError().CStr(), outside);
        }));
        EXPECT_EQ(lua_gettop(state), 1) << "the frame's own values alone";
    }
    lua.EndFrame();
    EXPECT_EQ(lua_gettop(state), 0);
    EXPECT_EQ(Run("print(n)"), "36\n");
}

TEST_F(LuaStateTest, AFrameValueLiesAboveTheHandlerAndCallsFromTheFrameBottomStillFailCleanly)
{
    Run("function fail() error('no') end function echo() seen = key end");
    lua_State* state = lua.Get();
    lua_pushstring(state, "kept");
    lua.SetFrameValue(luaL_ref(state, LUA_REGISTRYINDEX));
    lua.BeginFrame();
    ASSERT_TRUE(lua.IsAtFrameBottom());
    EXPECT_EQ(lua_gettop(state), LuaState::kFrameValue);
    EXPECT_STREQ(lua_tostring(state, LuaState::kFrameValue), "kept");

    lua_getglobal(state, "fail");
    EXPECT_FALSE(lua.CallFromFrameBottom(0));
    EXPECT_THAT(lua.GetLastError().CStr(), testing::HasSubstr("no"));
    EXPECT_TRUE(lua.IsAtFrameBottom()) << "the error went, the frame value stayed";

    lua_getglobal(state, "echo");
    lua_pushvalue(state, LuaState::kFrameValue);
    lua_setglobal(state, "key");
    EXPECT_TRUE(lua.CallOnTop(0));
    EXPECT_TRUE(lua.IsAtFrameBottom());
    lua.EndFrame();
    EXPECT_EQ(lua_gettop(state), 0);
    EXPECT_EQ(Run("print(seen)"), "kept\n");
}

TEST_F(LuaStateTest, EveryWayInTakesSourceAndRefusesForeignChunks)
{
    const Testing::TemporaryFolder folder;
    Testing::WriteText(folder / "source.lua", "runs = (runs or 0) + 1 return 0.1");
    std::string dumped = Run("print(string.dump(function() print('ran') end))");
    dumped.pop_back();
    Testing::WriteText(folder / "dumped.lua", dumped);
    Run("folder = '" + folder / "" + "' LUA_PATH = 'nowhere/?;' .. folder .. '?.lua'");

    Check({
        {"print(loadstring('return 0.1')() == 0.1, loadfile(folder .. 'source.lua')() == 0.1)", "true\ttrue\n"},
        {"print(dofile(folder .. 'source.lua') == 0.1)", "true\n"},
        {"runs = 0 print(require('source') == 0.1, require('source') == 0.1, runs)", "true\ttrue\t1\n"},
        {"print((loadstring(string.dump(function() end))), (loadfile(folder .. 'dumped.lua')))", "nil\tnil\n"},
        {"print((pcall(dofile, folder .. 'dumped.lua')), (pcall(require, 'dumped')))", "false\tfalse\n"},
        {"print(loadfile('absent.lua'))", "nil\tcannot read absent.lua\n"},
    });
    EXPECT_NE(Run(dumped), "ran\n");
}

TEST_F(LuaStateTest, AStateWithoutScriptFilesLoadsNone)
{
    const Testing::TemporaryFolder folder;
    Testing::WriteText(folder / "source.lua", "ran = true");
    ASSERT_TRUE(lua.Open());
    const bool ran = lua.RunProtected([&](lua_State* state) {
        const std::string code =
            "folder = '" + folder / "" + "' LUA_PATH = folder .. '?.lua' " +
            "assert(not loadfile(folder .. 'source.lua')) " +
            "assert(not pcall(dofile, folder .. 'source.lua')) assert(not pcall(require, 'source'))";
        ASSERT_TRUE(LoadChunk(state, code, "test"));
        lua_call(state, 0, 0);
        lua_getglobal(state, "ran");
        EXPECT_TRUE(lua_isnil(state, -1));
    });
    EXPECT_TRUE(ran) << lua.GetLastError().CStr();
}

// Values that the engine holds for the scripts, as many as leave that many bytes to the bound.
class ValuesUpToTheBound {
public:
    explicit ValuesUpToTheBound(size_t room) : m_bytes(int64_t(ScriptMemory::kBound - ScriptMemory::GetHeld() - room))
    {
        ScriptMemory::CountValues(m_bytes);
    }
    ~ValuesUpToTheBound() { ScriptMemory::CountValues(-m_bytes); }

private:
    int64_t m_bytes;
};

// Many short-lived texts leave Lua's table of texts large. Each collection halves it, into a new one: after the first,
// which frees the texts, that is 2 MB, and little else is garbage.
TEST_F(LuaStateTest, AStateAtTheBoundIsToldAndStillGivesBackWhatItHolds)
{
    constexpr const char* kJunk = "local junk = {} for i = 1, 600000 do junk[i] = 'j' .. i end junk = nil";
    for (const bool byScript : {true, false}) {
        SCOPED_TRACE(byScript ? "collected by the script" : "collected by the engine");
        EXPECT_EQ(Run(kJunk), "");
        lua.CollectGarbage();
        const uint32_t before = lua.GetKilobytesInUse();
        {
            const ValuesUpToTheBound values(1 << 20);
            if (byScript) {
                EXPECT_EQ(Run("collectgarbage() collected = true"), "");
            } else {
                // The engine collects after a memory error.
                EXPECT_EQ(Run("local s = string.rep('x', 2e6)"), "not enough memory");
                EXPECT_TRUE(lua.WasLastErrorMemory());
            }
            EXPECT_LT(lua.GetKilobytesInUse(), before - 1500);
            EXPECT_EQ(Run("after = {1, 2, 3}"), "");
        }
    }

    // A finalizer that needs more than the collection's room fails it, once, and the next collection frees the rest.
    EXPECT_EQ(Run(std::string(kJunk) + " greedy = {__gc = function() "
                                       "local t = {} for i = 1, 300 do t[i] = string.rep('x', 1e6) .. i end end}"),
              "");
    EXPECT_TRUE(lua.RunProtected([](lua_State* state) {
        lua_newuserdata(state, 1);
        lua_getglobal(state, "greedy");
        lua_setmetatable(state, -2);
        lua_pop(state, 1);
    }));
    const uint32_t full = lua.GetKilobytesInUse();
    const ValuesUpToTheBound values(1 << 20);
    EXPECT_EQ(Run("collectgarbage()"), "not enough memory");
    lua.CollectGarbage();
    EXPECT_LT(lua.GetKilobytesInUse(), full - 20'000);
    EXPECT_EQ(Run("after = {1, 2, 3}"), "");
}

TEST(LUAMemoryWrapperTest, BlocksMoveBetweenPoolsAndSpillToTheHeap)
{
    using namespace LUAMemoryWrapper;
    const LuaPools pools;
    const size_t heapBlocks = Memory::GetUsedBlocks();

    void* block = Realloc(nullptr, 0, 17);
    std::memcpy(block, "sixteen letters.", 17);
    EXPECT_EQ(GetMaxPoolUsage(), 1.0f / 8192);
    block = Realloc(block, 17, 100);
    EXPECT_EQ(GetMaxPoolUsage(), 1.0f / 1024);
    EXPECT_STREQ(static_cast<char*>(block), "sixteen letters.");
    Free(block, 100);
    EXPECT_EQ(GetMaxPoolUsage(), 0);

    std::vector<void*> large(1025);
    for (void*& taken : large)
        taken = Realloc(nullptr, 0, 200);
    EXPECT_EQ(GetMaxPoolUsage(), 1);
    EXPECT_EQ(Memory::GetUsedBlocks(), heapBlocks + 1);

    for (void* taken : large)
        Free(taken, 200);
    EXPECT_EQ(GetMaxPoolUsage(), 0);
    EXPECT_EQ(Memory::GetUsedBlocks(), heapBlocks);
}

} // namespace
} // namespace Corvane::EngineCore
