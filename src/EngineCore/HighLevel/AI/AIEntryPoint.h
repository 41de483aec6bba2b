// The functions of a model that the engine calls of its own accord, numbered so that a call needs no name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace Corvane::EngineCore {

enum class LifecycleEvent : uint8_t { Init, EnterFrame, Activate, Deactivate };
inline constexpr std::array kLifecycleHandlerNames = {"onInit", "onEnterFrame", "onActivate", "onDeactivate"};

enum class StateSlot : uint8_t { Enter, Loop, Leave };
inline constexpr std::array kStateSlots = {StateSlot::Enter, StateSlot::Loop, StateSlot::Leave};

// What follows the state's name in the name of the slot's function.
constexpr const char* GetSuffix(StateSlot slot)
{
    return std::array{"_onEnter", "_onLoop", "_onLeave"}[static_cast<size_t>(slot)];
}

// The lifecycle handlers come first, then the slots of each state in turn.
class AIEntryPoint {
public:
    constexpr AIEntryPoint(LifecycleEvent event) : m_index(static_cast<size_t>(event)) {}
    constexpr AIEntryPoint(uint32_t stateIndex, StateSlot slot)
        : m_index(kLifecycleHandlerNames.size() + stateIndex * kStateSlots.size() + static_cast<size_t>(slot))
    {}

    constexpr size_t GetIndex() const { return m_index; }

private:
    size_t m_index;
};

} // namespace Corvane::EngineCore
