// A HUD timer: it starts its action each time its tick time has passed. Its tree creates and owns it, and the timer
// commands of actions start, pause and stop it. Main thread only.
#pragma once

#include "EngineCore/HighLevel/HUD/HUDActionTypes.h"
#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"

namespace Corvane::EngineCore {

class HUDAction;
class HUDTree;

class HUDTimer {
public:
    HUDTimer() = default;
    HUDTimer(const HUDTimer&) = delete;
    HUDTimer& operator=(const HUDTimer&) = delete;

    // Set once, by the tree that creates the timer.
    HUDTree* GetOwner() const { return m_owner; }
    void SetOwner(HUDTree* owner) { m_owner = owner; }
    HUDHandle GetHandle() const
    {
        return {TokenKind::HUDTimer, m_token.Issue(TokenKind::HUDTimer, const_cast<HUDTimer*>(this))};
    }
    // Null unless the handle names a living timer.
    static HUDTimer* FromHandle(HUDHandle handle);
    // What the tag of a template instance that a script made has its tree hold, for as long as the timer lives.
    void CountTag(size_t bytes) { m_tagBytes.Set(bytes); }

    bool IsRunning() const { return m_flags.Has(Flag::Running); }
    bool IsPaused() const { return m_flags.Has(Flag::Paused); }
    // Seconds. One of 0 or less fires in every update, and one that is not a number never fires.
    float GetTickTime() const { return m_tickTime; }
    void SetTickTime(float seconds) { m_tickTime = seconds; }
    float GetElapsedTime() const { return m_elapsed; }
    // Null once the action has been destroyed.
    HUDAction* GetAction() const;
    void SetAction(const HUDAction* action);
    bool HasAction() const { return !m_action.IsEmpty(); }

    // A paused timer goes on with its elapsed time; a stopped or running one starts again from 0.
    void Start();
    void Pause();
    void Stop();

    // True when the timer fires. It fires at most once per update, and the time beyond its tick is dropped.
    bool Update(float timeStep);

private:
    enum class Flag : uint32_t { Running = 0x1, Paused = 0x2 };

    float m_elapsed = 0.0f;
    Flags<Flag> m_flags;
    float m_tickTime = 1.0f;
    HUDHandle m_action;
    HUDTree* m_owner = nullptr;
    mutable Token m_token;
    ScriptMemory::Share m_tagBytes;
};

} // namespace Corvane::EngineCore
