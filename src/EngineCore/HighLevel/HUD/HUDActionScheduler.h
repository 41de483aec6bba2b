// Which actions of one HUD tree run, in which order, and when they stop. The tree owns it and runs it once per frame,
// after its timers. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"

namespace Corvane::EngineCore {

class HUDAction;
class HUDTree;

class HUDActionScheduler {
public:
    // Actions that call each other without yielding would otherwise keep one update going for ever. The runs left
    // over wait for the next update.
    static constexpr uint32_t kMaxRunsPerUpdate = 65536;

    explicit HUDActionScheduler(const HUDTree& tree) : m_tree(tree) {}
    HUDActionScheduler(const HUDActionScheduler&) = delete;
    HUDActionScheduler& operator=(const HUDActionScheduler&) = delete;

    // False for an action of another tree, or one that runs already (even one whose stop is deferred).
    bool CallAction(HUDAction* action);
    // A deferred stop takes effect at the next update, where the action no longer runs, even when it is started
    // meanwhile: a stop and then a call in one program start nothing.
    void StopAction(HUDAction* action, bool deferred);
    void StopAllActions(bool deferred);
    void PauseAllActions();
    void ResumeAllActions();
    bool IsActionRunning(const HUDAction* action) const;

    // For an action that is being destroyed.
    void Forget(HUDAction& action);
    void Clear();

    // Runs each running action once, in start order, including those started meanwhile, then applies the deferred
    // stops.
    void RunActions(float timeStep);

    std::span<HUDAction* const> GetRunningActions() const { return m_running; }

private:
    bool IsOwn(const HUDAction* action) const;
    void RemoveRunningAt(uint32_t index);
    void RemoveDeferred(HUDAction& action);

    const HUDTree& m_tree;
    Array<HUDAction*> m_running;  // start order
    Array<HUDAction*> m_deferred; // to leave the running ones at the next update
};

} // namespace Corvane::EngineCore
