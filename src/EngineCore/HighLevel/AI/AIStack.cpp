#include "EngineCore/HighLevel/AI/AIStack.h"

#include "EngineCore/External/LUA/BaseLibrary.h"
#include "EngineCore/External/LUA/ErrorText.h"
#include "EngineCore/External/LUA/LUAMemoryWrapper.h"
#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Scripting/LuaBridge.h"
#include "EngineCore/HighLevel/Scripting/ScriptAPI.h"
#include "EngineCore/HighLevel/XML/XMLNode.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <utility>

namespace Corvane::EngineCore {

namespace {

constexpr float kPoolUsageLimit = 0.95f;

void InvalidateContents(ScriptHandles& handles, const XMLNode& node)
{
    for (const Owned<XMLAttr>& attribute : node.GetAttributes())
        handles.Invalidate(attribute.get());
    for (const Owned<XMLNode>& child : node.GetChildren()) {
        handles.Invalidate(child.get());
        InvalidateContents(handles, *child);
    }
}

// A game's scripts load Lua files from its own folders alone, as they read every other file. A path with a zero byte
// in it, which the system would cut there, is refused as a script's text argument is, at the place of the call.
std::optional<String> ResolveScriptFile(lua_State* state, std::string_view path, std::string_view function)
{
    if (path.find('\0') != std::string_view::npos) {
        const std::string place = DescribeLuaFunction(state, 1);
        WarnRefusalF(LogCategory::Scripting, "%.*s : '%s' is a path with a zero byte in it, in %s.",
                     int(function.size()), function.data(), ShowText(path).c_str(),
                     place.empty() ? "a call from the engine" : place.c_str());
        return std::nullopt;
    }
    const Kernel& kernel = Kernel::GetInstance();
    const Game* game = kernel.GetCurrentGame();
    const GameFolders folders{.home = kernel.GetHomeDirectory().View(),
                              .packs = game ? game->GetApplicationFolder().View() : std::string_view()};
    std::optional<String> resolved = ResolveGamePath(path, PathUse::Read, folders);
    if (!resolved)
        WarnRefusalF(LogCategory::Scripting, "%.*s : '%s' is outside the game's folders", int(function.size()),
                     function.data(), ShowText(path).c_str());
    return resolved;
}

constexpr ScriptFiles kGameScriptFiles{ResolveScriptFile};

} // namespace

AIStack::AIStack() : m_next(std::exchange(s_first, this))
{
    Reset();
}

AIStack::~AIStack()
{
    UnregisterAllAIModels();
    m_bridge.reset();

    if (s_current == this)
        s_current = nullptr;
    AIStack** link = &s_first;
    while (*link != this)
        link = &(*link)->m_next;
    *link = m_next;
}

bool AIStack::Reset()
{
    if (s_current == this && AIInstance::GetRunningInstance())
        return false;

    UnregisterAllAIModels();
    m_bridge.reset(); // first, so that the new state finds the pools free
    m_bridge = MakeOwned<LuaBridge>(MemoryTag::AI, m_handles);
    if (!m_bridge || !m_bridge->CreateLuaState(kGameScriptFiles)) {
        m_bridge.reset();
        return false;
    }

    SetScriptAPI(m_scriptAPI);
    m_bridge->GetLuaState().RunProtected([&](lua_State* state) { m_plugins.ExposeAllInNewState(state); });
    CollectGarbage(true);
    return true;
}

// --- Registration

bool AIStack::SetScriptAPI(const ScriptAPI* api)
{
    m_scriptAPI = api;
    if (api && !api->GetPackages().empty())
        RegisterPackage(api->GetPackages().front());
    return true;
}

bool AIStack::RegisterNativePluginFile(const String& path)
{
    const VZRX::Plugin* plugin = m_bridge ? m_plugins.Load(path) : nullptr;
    return plugin && m_bridge->GetLuaState().RunProtected([&](lua_State* state) { m_plugins.Expose(state, *plugin); });
}

bool AIStack::RegisterPackage(const ScriptAPIPackage* package)
{
    if (!m_bridge || !package || !m_bridge->RegisterPackage(*package))
        return false;
    CollectGarbage(true);
    return true;
}

bool AIStack::RegisterAPIDependencies(AIModel* model)
{
    if (!m_bridge || !m_scriptAPI || !model)
        return false;
    model->BuildAPIDependencies(m_scriptAPI);
    return m_bridge->RegisterAPIDependencies(*model);
}

bool AIStack::RegisterAIModel(AIModel& model)
{
    if (!RegisterAPIDependencies(&model) || !m_bridge->RegisterAIModel(model))
        return false;
    CollectGarbage(true);
    return true;
}

bool AIStack::FindRegistered(const AIModel& model) const
{
    if (!m_bridge || !m_bridge->IsRegistered(model))
        return false;
    m_lastRegistered = &model;
    return true;
}

void AIStack::UnregisterAIModel(const AIModel& model)
{
    if (&model == m_lastRegistered)
        m_lastRegistered = nullptr;
    if (m_bridge)
        m_bridge->UnregisterAIModel(model);
}

void AIStack::UnregisterAllAIModels()
{
    m_lastRegistered = nullptr;
    if (m_bridge)
        m_bridge->UnregisterAllAIModels();
    Log::Message(LogCategory::Scripting, "Unregistered All AIModels");
}

void AIStack::UnregisterFromAllStacks(const AIModel& model)
{
    for (AIStack* stack = s_first; stack; stack = stack->m_next)
        stack->UnregisterAIModel(model);
}

// --- Calls

void AIStack::SetCurrentInstance(AIInstance& instance)
{
    m_currentInstance = &instance;
    if (m_bridge)
        m_bridge->SetThis(*instance.GetModel());
}

bool AIStack::CallFunction(const AIModel* model, std::string_view name, std::span<const AIVariable> arguments)
{
    return m_bridge && m_bridge->CallFunction(model, name, arguments);
}

bool AIStack::RunString(std::string_view source)
{
    return m_bridge && m_bridge->RunString(source);
}

AIStack::Frame::Frame(AIStack& stack) : m_stack(stack), m_outer(std::exchange(stack.m_inFrame, true))
{
    if (m_stack.m_bridge)
        m_stack.m_bridge->GetLuaState().BeginFrame();
}

AIStack::Frame::~Frame()
{
    m_stack.m_inFrame = m_outer;
    if (m_stack.m_bridge)
        m_stack.m_bridge->GetLuaState().EndFrame();
}

const String& AIStack::GetLastError() const
{
    static const String kNone;
    return m_bridge ? m_bridge->GetLuaState().GetLastError() : kNone;
}

// --- Handles

void AIStack::ClearTemporaryHandles()
{
    m_currentInstance = nullptr;
    m_handles.Clear();
}

void AIStack::InvalidateHandles(const void* target)
{
    if (s_current)
        s_current->m_handles.Invalidate(target);
}

void AIStack::InvalidateXMLHandles(const XMLNode& node)
{
    if (!s_current)
        return;
    ScriptHandles& handles = s_current->m_handles;
    if (handles.HasAny(HandleKind::XMLElement) || handles.HasAny(HandleKind::XMLAttribute))
        InvalidateContents(handles, node);
}

// --- Memory

void AIStack::CollectGarbage(bool forced)
{
    // Live data alone can keep a pool above the limit. Collecting again would then free nothing, in every frame.
    const float limit = std::max(kPoolUsageLimit, m_poolUsageAfterCollection);
    if (!m_bridge || (!forced && LUAMemoryWrapper::GetMaxPoolUsage() <= limit))
        return;
    m_bridge->GetLuaState().CollectGarbage();
    m_poolUsageAfterCollection = LUAMemoryWrapper::GetMaxPoolUsage();
}

uint32_t AIStack::GetLuaMemoryInUse() const
{
    return m_bridge ? m_bridge->GetLuaState().GetKilobytesInUse() : 0;
}

} // namespace Corvane::EngineCore
