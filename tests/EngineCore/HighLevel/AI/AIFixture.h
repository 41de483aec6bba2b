// A kernel and a current script stack, whose scripts have the package `probe` beside the engine's own:
// probe.trace(...) records its arguments, and probe.engine() runs whatever the test has put in `engineCall`.
#pragma once

#include "EngineCore/External/LUA/Lua.h"
#include "EngineCore/HighLevel/AI/AIController.h"
#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "authoring/AIModelWriter.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>

#include <functional>

namespace Corvane::EngineCore {

using Authoring::AIModelWriter;

class AIFixture : public Testing::KernelFixture {
protected:
    explicit AIFixture(RunMode runMode = RunMode::Player) : KernelFixture(runMode)
    {
        s_running = this;
        m_api.AddPackage(kProbePackage);
        stack.SetScriptAPI(&m_api);
        AIStack::SetCurrent(&stack);
    }

    static Ref<AIModel> GetModel(std::string_view name) { return Resource::GetFactory().GetResource<AIModel>(name); }

    Ref<AIModel> Load(const AIModelWriter& writer)
    {
        for (const auto& [name, content] : writer.Build())
            ReplaceFile(home / name, Testing::Bytes(content.begin(), content.end()));
        return GetModel(writer.GetName());
    }

    AIInstance& Add(const AIModelWriter& writer) { return *controller.AddAIInstance(Load(writer)); }

    // What has been traced since it was last taken: a call's arguments joined by commas, and calls by spaces.
    std::string TakeTrace() { return std::exchange(m_trace, {}); }

    const ScriptAPI& GetScriptAPI() const { return m_api; }

    AIStack stack;
    AIController controller;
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
            trace += lua_islightuserdata(state, i) ? "handle" : ToText(state, -1);
            lua_pop(state, 1);
        }
        return 0;
    }

    static int CallEngine(lua_State*) { return s_running->engineCall(), 0; }

    static constexpr ScriptAPIFunction kProbeFunctions[] = {{"trace", Trace}, {"engine", CallEngine}};
    static constexpr ScriptAPIConstant kProbeConstants[] = {{"kHalf", 0.5f}, {"kWord", "word"}};
    static constexpr ScriptAPIPackage kProbePackage{"probe", kProbeFunctions, kProbeConstants};
    static inline AIFixture* s_running = nullptr;

    AIScriptAPI m_api;
    std::string m_trace;
};

} // namespace Corvane::EngineCore
