// The script runtime of one game, which owns it: the Lua state, the models registered in it and the script handles.
// Main thread only.
#pragma once

#include "EngineCore/HighLevel/AI/ScriptHandles.h"
#include "EngineCore/HighLevel/Scripting/Native/NativePlugins.h"
#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

class AIEntryPoint;
class AIInstance;
class AIModel;
class AIVariable;
class LuaBridge;
class ScriptAPI;
class ScriptAPIPackage;
class XMLNode;

class AIStack {
public:
    AIStack();
    AIStack(const AIStack&) = delete;
    AIStack& operator=(const AIStack&) = delete;
    ~AIStack();

    // The stack of the kernel's current game, on which handlers run. Null without such a game.
    static AIStack* GetCurrent() { return s_current; }
    static void SetCurrent(AIStack* stack) { s_current = stack; }

    // Starts again with a new Lua state; every model registers anew at its next call.
    // False when no state can be opened, or while a handler runs.
    bool Reset();

    // Not owned. Its first package is registered whole, the others as far as models use them.
    bool SetScriptAPI(const ScriptAPI* api);
    const ScriptAPI* GetScriptAPI() const { return m_scriptAPI; }

    // True the first time that a place in the scripts is named, for what is told once for each place.
    bool IsNewPlace(std::string_view place) { return m_toldPlaces.Add(place, true); }

    // Loads a plug-in library and gives the scripts its packages, also after every reset.
    bool RegisterNativePluginFile(const String& path);
    NativePlugins& GetNativePlugins() { return m_plugins; }

    bool RegisterPackage(const ScriptAPIPackage* package);
    bool RegisterAPIDependencies(AIModel* model);
    bool RegisterAIModel(AIModel& model);
    // Every handler call asks, and the objects of one model tend to follow each other.
    bool IsRegistered(const AIModel& model) const { return &model == m_lastRegistered || FindRegistered(model); }
    void UnregisterAIModel(const AIModel& model);
    void UnregisterAllAIModels();
    static void UnregisterFromAllStacks(const AIModel& model);

    // Makes the table of its model the global "this".
    void SetCurrentInstance(AIInstance& instance);
    AIInstance* GetCurrentInstance() const { return m_currentInstance; }

    // True when the function exists and runs to its end. Without a model, the name is that of a global.
    bool CallFunction(const AIModel* model, std::string_view name, std::span<const AIVariable> arguments = {});
    // Makes the instance current, as SetCurrentInstance does, and runs that entry point of its model. The instances
    // make such a call for every frame, so it is inline, in LuaBridge.h.
    inline bool CallEntryPoint(AIInstance& instance, AIEntryPoint entryPoint);
    bool RunString(std::string_view source);

    // The span of a game frame's calls, which may reset the stack meanwhile.
    class Frame {
    public:
        explicit Frame(AIStack& stack);
        Frame(const Frame&) = delete;
        Frame& operator=(const Frame&) = delete;
        ~Frame();

    private:
        AIStack& m_stack;
        bool m_outer; // whether a frame of this stack was running already
    };
    bool IsInFrame() const { return m_inFrame; }

    // Errors in handlers are not logged; this is the text of the latest.
    const String& GetLastError() const;

    ScriptHandles& GetHandles() { return m_handles; }
    ScriptHandle CreateTemporaryHandle(HandleKind kind, void* target) { return m_handles.Create(kind, target); }
    void ClearTemporaryHandles();

    // Whoever frees something that a running script may hold a handle to tells the current stack first.
    static void InvalidateHandles(const void* target);
    static void InvalidateXMLHandles(const XMLNode& node); // to its attributes and all below it, not to the node

    // Unless forced, only when a pool of Lua's memory is nearly full.
    void CollectGarbage(bool forced);
    uint32_t GetLuaMemoryInUse() const; // kilobytes

private:
    static inline AIStack* s_current = nullptr;
    static inline AIStack* s_first = nullptr; // of all that exist
    AIStack* m_next = nullptr;

    bool FindRegistered(const AIModel& model) const;

    AIInstance* m_currentInstance = nullptr;
    mutable const AIModel* m_lastRegistered = nullptr; // the last one found, until it is unregistered
    const ScriptAPI* m_scriptAPI = nullptr;
    ScriptHandles m_handles;
    NativePlugins m_plugins;
    float m_poolUsageAfterCollection = 0;
    bool m_inFrame = false;
    Owned<LuaBridge> m_bridge; // null when no Lua state could be opened
    StringHashTable<bool, MemoryTag::AI> m_toldPlaces;
};

} // namespace Corvane::EngineCore
