#include "EngineCore/HighLevel/AI/AIInstance.h"

#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Game/StopRequest.h"
#include "EngineCore/HighLevel/Scripting/LuaBridge.h"

namespace Corvane::EngineCore {

namespace {

uint32_t operationsInProgress = 0;
Owned<AIInstance> firstRetired;

} // namespace

// The span of anything that may run a handler. Instances retired within it are freed when the outermost one ends.
class AIInstance::Operation {
public:
    Operation() { ++operationsInProgress; }
    Operation(const Operation&) = delete;
    Operation& operator=(const Operation&) = delete;

    ~Operation()
    {
        if (--operationsInProgress != 0)
            return;
        while (firstRetired)
            firstRetired = std::exchange(firstRetired->m_nextRetired, nullptr);
    }
};

AIInstance::AIInstance(AIModel& model, Object* object, GamePlayer* user)
    : m_model(&model), m_object(object), m_user(user)
{
    // Without memory for the values the instance starts with none.
    (void)InitVariables();
}

AIInstance::~AIInstance() = default;

void AIInstance::SetModel(AIModel& model)
{
    if (m_model == &model)
        return;
    m_model = &model;
    m_stateIndex = model.GetInitialStateIndex();
    (void)InitVariables(); // as in the constructor
}

void AIInstance::Retire(Owned<AIInstance> instance)
{
    if (operationsInProgress == 0)
        return;
    instance->m_active = false;
    instance->m_nextRetired = std::move(firstRetired);
    firstRetired = std::move(instance);
}

void AIInstance::DisownRetired(const Object* object, const GamePlayer* user)
{
    for (AIInstance* retired = firstRetired.get(); retired; retired = retired->m_nextRetired.get()) {
        if (retired->m_object == object && retired->m_user == user) {
            retired->m_object = nullptr;
            retired->m_user = nullptr;
        }
    }
}

// --- Calls into Lua

void AIInstance::RemoveAllInstances()
{
    s_running.RemoveAll(true);
}

// Once a stop's deadline has passed, a frame begins no more handlers of its own, so that only the one that runs then
// can hold the end, with its grace; those that a running script's calls begin are part of that script. The farewell
// comes after the frame, and has its own time. Only while a request stands does a handler look further.
bool AIInstance::IsTooLateToBegin(const AIStack& stack)
{
    return s_running.IsEmpty() && stack.IsInFrame() && StopRequest::IsOverdue();
}

// Whoever runs the call makes this instance the current one.
inline bool AIInstance::BeginCall(AIStack* stack)
{
    if (!m_active || !stack || (StopRequest::IsRaised() && IsTooLateToBegin(*stack)) || s_running.Add(this) == kNoIndex)
        return false;
    if (!stack->IsRegistered(*m_model))
        stack->RegisterAIModel(*m_model);
    return true;
}

inline void AIInstance::EndCall()
{
    s_running.RemoveLast();
    AIStack* stack = AIStack::GetCurrent();
    if (!stack)
        return;
    if (AIInstance* outer = GetRunningInstance())
        stack->SetCurrentInstance(*outer);
    else
        stack->ClearTemporaryHandles();
}

template <class Invoke>
inline bool AIInstance::Call(Invoke invoke)
{
    AIStack* stack = AIStack::GetCurrent();
    if (!BeginCall(stack))
        return false;
    const bool succeeded = invoke(*stack);
    EndCall();
    return succeeded;
}

inline void AIInstance::Raise(LifecycleEvent event)
{
    if (m_model->Handles(event))
        Call([&](AIStack& stack) { return stack.CallEntryPoint(*this, event); });
}

// Runs that slot of the current state. Having no state, or no code in the slot, is no failure. Most instances of most
// models have neither, so the test stays inline and the call does not.
inline bool AIInstance::RunStateSlot(StateSlot slot)
{
    const auto& states = m_model->GetStates();
    return m_stateIndex >= states.GetCount() || !states.GetAt(m_stateIndex).HasCode(slot) || CallStateSlot(slot);
}

bool AIInstance::CallStateSlot(StateSlot slot)
{
    const AIEntryPoint entryPoint(m_stateIndex, slot);
    return Call([&](AIStack& stack) { return stack.CallEntryPoint(*this, entryPoint); });
}

// --- Life cycle

bool AIInstance::Start()
{
    if (m_started)
        return true;
    // Not started at all, rather than started without its first handlers.
    if (const AIStack* stack = AIStack::GetCurrent(); stack && StopRequest::IsRaised() && IsTooLateToBegin(*stack))
        return false;
    const Operation operation;
    m_started = true;

    // After a reset, the state of the previous run is still current.
    if (!m_model->GetInitialState().IsEmpty())
        RunStateSlot(StateSlot::Leave);
    m_stateIndex = kNoIndex;

    Raise(LifecycleEvent::Init);
    if (m_object)
        Raise(LifecycleEvent::Activate);
    ChangeState(m_model->GetInitialState());
    return true;
}

bool AIInstance::Update()
{
    if (!m_started)
        return Start();
    const Operation operation;
    Raise(LifecycleEvent::EnterFrame);
    RunStateSlot(StateSlot::Loop);
    return true;
}

void AIInstance::Activate()
{
    const Operation operation;
    if (m_started)
        Raise(LifecycleEvent::Activate);
    else
        Start();
}

void AIInstance::Deactivate()
{
    const Operation operation;
    if (m_started)
        Raise(LifecycleEvent::Deactivate);
}

bool AIInstance::Reset()
{
    m_started = false;
    return InitVariables();
}

bool AIInstance::CallHandler(std::string_view name, std::span<const AIVariable> arguments)
{
    const Operation operation;
    Start();
    return Call([&](AIStack& stack) {
        stack.SetCurrentInstance(*this);
        return stack.CallFunction(m_model, name, arguments);
    });
}

bool AIInstance::ChangeState(std::string_view name)
{
    const uint32_t index = m_model->GetStates().SearchIndex(name);
    if (index == kNoIndex)
        return false;

    const Operation operation;
    Start();
    if (index == m_stateIndex)
        return true;
    if (!RunStateSlot(StateSlot::Leave))
        return false;
    m_stateIndex = index;
    return RunStateSlot(StateSlot::Enter);
}

const char* AIInstance::GetCurrentStateName() const
{
    const auto& states = m_model->GetStates();
    return m_stateIndex < states.GetCount() ? states.GetKeyAt(m_stateIndex).CStr() : nullptr;
}

} // namespace Corvane::EngineCore
