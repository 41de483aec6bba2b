// A Lua state on the engine's pools, without a kernel, whose `print` is captured and whose scripts load any file.
#pragma once

#include "EngineCore/External/LUA/BaseLibrary.h"
#include "EngineCore/External/LUA/ChunkLoader.h"
#include "EngineCore/External/LUA/LUAMemoryWrapper.h"
#include "EngineCore/External/LUA/Lua.h"
#include "EngineCore/External/LUA/LuaState.h"
#include "EngineCore/External/LUA/StringLibrary.h"

#include <gtest/gtest.h>

namespace Corvane::EngineCore {

struct LuaPools {
    LuaPools() { LUAMemoryWrapper::Init(); }
    ~LuaPools() { LUAMemoryWrapper::Shutdown(); }
};

class LuaFixture : public testing::Test {
protected:
    LuaFixture()
    {
        static constexpr luaL_Reg kString[] = {{"len", LuaString::Len},   {"sub", LuaString::Sub},
                                               {"char", LuaString::Char}, {"rep", LuaString::Rep},
                                               {"byte", LuaString::Byte}, {"dump", LuaString::Dump},
                                               {"find", LuaString::Find}, {"gfind", LuaString::GFind},
                                               {"gsub", LuaString::GSub}, {nullptr, nullptr}};

        static constexpr ScriptFiles kAnyFile{
            [](lua_State*, std::string_view path, std::string_view) { return std::optional<String>(path); }};
        EXPECT_TRUE(lua.Open(&kAnyFile));
        lua.RunProtected([this](lua_State* state) {
            luaL_register(state, "string", kString);
            lua_pushlightuserdata(state, &m_printed);
            lua_pushcclosure(state, Print, 1);
            lua_setglobal(state, "print");
        });
    }

    // What the code prints, followed by the text of the error that stopped it, if any.
    std::string Run(std::string_view code, const char* chunkName = "test")
    {
        m_printed.clear();
        const bool succeeded = lua.RunProtected([&](lua_State* state) {
            if (!LoadChunk(state, code, chunkName))
                lua_error(state);
            lua_call(state, 0, 0);
        });
        return succeeded ? m_printed : m_printed + lua.GetLastError().CStr();
    }

    LuaPools pools;
    LuaState lua;

private:
    static int Print(lua_State* state)
    {
        auto& printed = *static_cast<std::string*>(lua_touserdata(state, lua_upvalueindex(1)));
        for (int i = 1, count = lua_gettop(state); i <= count; ++i) {
            lua_getglobal(state, "tostring");
            lua_pushvalue(state, i);
            lua_call(state, 1, 1);
            printed.append(i > 1 ? "\t" : "").append(ToText(state, -1));
            lua_pop(state, 1);
        }
        printed += '\n';
        return 0;
    }

    std::string m_printed;
};

} // namespace Corvane::EngineCore
