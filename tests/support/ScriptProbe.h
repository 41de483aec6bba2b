// The script package `probe`, through which a test sees its scripts run. One at a time.
// probe.trace(...) records its arguments, and probe.engine() runs whatever the test has put in `engineCall`.
// probe.userdata() gives a full userdata, which scripts cannot make themselves.
#pragma once

#include "EngineCore/External/LUA/Lua.h"
#include "EngineCore/HighLevel/Scripting/ScriptAPI.h"

#include <functional>
#include <string>
#include <utility>

namespace Corvane::Testing {

class ScriptProbe {
public:
    ScriptProbe() { s_running = this; }
    ScriptProbe(const ScriptProbe&) = delete;
    ScriptProbe& operator=(const ScriptProbe&) = delete;

    static const EngineCore::ScriptAPIPackage& GetProbePackage() { return kPackage; }

    // What has been traced since it was last taken: a call's arguments joined by commas, and calls by spaces.
    std::string TakeTrace() { return std::exchange(m_trace, {}); }

    std::function<void()> engineCall;

private:
    static int Trace(lua_State* state)
    {
        std::string& trace = s_running->m_trace;
        for (int i = 1, count = lua_gettop(state); i <= count; ++i) {
            lua_getglobal(state, "tostring");
            lua_pushvalue(state, i);
            lua_call(state, 1, 1);
            trace += i > 1 ? "," : trace.empty() ? "" : " ";
            trace += lua_islightuserdata(state, i) ? "handle" : EngineCore::ToText(state, -1);
            lua_pop(state, 1);
        }
        return 0;
    }

    static int CallEngine(lua_State*) { return s_running->engineCall(), 0; }
    static int MakeUserdata(lua_State* state) { return lua_newuserdata(state, 1), 1; }

    static constexpr EngineCore::ScriptAPIFunction kFunctions[] = {
        {"trace", Trace}, {"engine", CallEngine}, {"userdata", MakeUserdata}};
    static constexpr EngineCore::ScriptAPIConstant kConstants[] = {{"kHalf", 0.5f}, {"kWord", "word"}};
    static constexpr EngineCore::ScriptAPIPackage kPackage{"probe", kFunctions, kConstants};
    static inline ScriptProbe* s_running = nullptr;

    std::string m_trace;
};

} // namespace Corvane::Testing
