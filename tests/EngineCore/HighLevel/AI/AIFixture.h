// A kernel and a current script stack, whose scripts have the package `probe` beside the engine's own.
#pragma once

#include "EngineCore/HighLevel/AI/AIController.h"
#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "authoring/AIModelWriter.h"
#include "support/KernelFixture.h"
#include "support/ScriptProbe.h"

#include <gmock/gmock.h>

namespace Corvane::EngineCore {

using Authoring::AIModelWriter;

class AIFixture : public Testing::KernelFixture, protected Testing::ScriptProbe {
protected:
    explicit AIFixture(RunMode runMode = RunMode::Player) : KernelFixture(runMode)
    {
        m_api.AddPackage(GetProbePackage());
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

    const ScriptAPI& GetScriptAPI() const { return m_api; }

    AIStack stack;
    AIController controller;

private:
    AIScriptAPI m_api;
};

} // namespace Corvane::EngineCore
