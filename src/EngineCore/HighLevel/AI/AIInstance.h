// One AI model running for one object or user: its own copy of the variables, and its current state.
// An AIController owns it. Main thread only.
#pragma once

#include "EngineCore/HighLevel/AI/AIEntryPoint.h"
#include "EngineCore/HighLevel/AI/AIVariable.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

namespace Corvane::EngineCore {

class AIModel;
class AIStack;
class GamePlayer;

class AIInstance {
public:
    // The owner is one of the two.
    AIInstance(AIModel& model, Object* object, GamePlayer* user);
    AIInstance(const AIInstance&) = delete;
    AIInstance& operator=(const AIInstance&) = delete;
    ~AIInstance();

    // The instance whose handler runs now, or null. Script functions ask in nearly every call.
    static AIInstance* GetRunningInstance() { return s_running.IsEmpty() ? nullptr : s_running.GetLast(); }
    // Frees the storage of the list of running instances, at shutdown.
    static void RemoveAllInstances();

    AIModel* GetModel() const { return m_model; } // never null
    void SetModel(AIModel& model);
    Object* GetObject() const { return m_object; }
    GamePlayer* GetUser() const { return m_user; }

    bool IsStarted() const { return m_started; }
    // An active instance is updated and takes messages. It stays so until it is removed from its controller.
    bool IsActive() const { return m_active; }
    // Whether the engine should send it the event of that name.
    bool TakesEngineEvent(std::string_view handlerName) const;

    // Variables, indexed like those of the model. Null when there is no such variable.
    AIVariable* GetVariable(std::string_view name);
    AIVariable* GetVariableAt(uint32_t index) { return index < m_values.GetCount() ? &m_values[index] : nullptr; }
    [[nodiscard]] bool InitVariables();
    void ResetObjectReferences(const Object* object);

    // Overrides replace the model's initial values from the next InitVariables on.
    // Null when the model has no such variable, or it has an override already.
    AIVariable* CreateVariableOverride(std::string_view name);
    const StringHashTable<AIVariable, MemoryTag::AI>& GetVariableOverrides() const { return m_overrides; }
    bool CopyVariableOverrides(const AIInstance* other);
    [[nodiscard]] bool SaveVariableOverrides(File& file) const;
    // Reads one list. False when it stops early, at a name that cannot be overridden or at a broken value.
    [[nodiscard]] bool LoadVariableOverrides(File& file);

    // The first update, activation, event or state change starts the instance. False when a stop leaves it unstarted.
    bool Start();
    bool Update();
    void Activate();
    void Deactivate();
    // Gives the variables their initial values. The next start leaves the current state and runs onInit again.
    bool Reset();

    // True when the Lua function exists and runs to its end. The arguments are read after the instance has started.
    bool CallHandler(std::string_view name, std::span<const AIVariable> arguments = {});

    // False for an unknown state and when a handler fails. A failing onLeave keeps the old state.
    bool ChangeState(std::string_view name);
    const char* GetCurrentStateName() const; // null without a state

    // Destroys the instance. While handlers run it only stops taking calls, and goes when the outermost has ended.
    static void Retire(Owned<AIInstance> instance);
    // An owner is going away: retired instances that still run must not reach it.
    static void DisownRetired(const Object* object, const GamePlayer* user);

private:
    class Operation;

    static bool IsTooLateToBegin(const AIStack& stack);
    bool BeginCall(AIStack* stack);
    void EndCall();
    template <class Invoke>
    bool Call(Invoke invoke);

    void Raise(LifecycleEvent event);
    bool RunStateSlot(StateSlot slot);
    bool CallStateSlot(StateSlot slot);

    static inline Array<AIInstance*, MemoryTag::AI> s_running; // the outermost first

    Ref<AIModel> m_model;
    Object* m_object;
    GamePlayer* m_user;
    uint32_t m_stateIndex = kNoIndex;
    bool m_started = false;
    bool m_active = true;
    Array<AIVariable, MemoryTag::AI> m_values;
    StringHashTable<AIVariable, MemoryTag::AI> m_overrides;
    Owned<AIInstance> m_nextRetired;
};

} // namespace Corvane::EngineCore
