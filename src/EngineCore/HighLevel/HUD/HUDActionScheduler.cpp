#include "EngineCore/HighLevel/HUD/HUDActionScheduler.h"

#include "EngineCore/HighLevel/HUD/HUDAction.h"

namespace Corvane::EngineCore {

bool HUDActionScheduler::IsOwn(const HUDAction* action) const
{
    return action && action->GetOwner() == &m_tree;
}

bool HUDActionScheduler::CallAction(HUDAction* action)
{
    if (!IsOwn(action) || action->m_running)
        return false;
    action->Reset();
    if (m_running.Add(action) == kNoIndex)
        return false;
    action->m_running = true;
    return true;
}

void HUDActionScheduler::RemoveRunningAt(uint32_t index)
{
    m_running[index]->m_running = false;
    m_running.RemoveAt(index);
}

void HUDActionScheduler::RemoveDeferred(HUDAction& action)
{
    if (action.m_stopDeferred) {
        m_deferred.Remove(&action);
        action.m_stopDeferred = false;
    }
}

void HUDActionScheduler::StopAction(HUDAction* action, bool deferred)
{
    if (!IsOwn(action))
        return;
    if (deferred) {
        if (!action->m_stopDeferred && m_deferred.Add(action) != kNoIndex)
            action->m_stopDeferred = true;
        return;
    }
    RemoveDeferred(*action);
    if (action->m_running)
        RemoveRunningAt(m_running.Search(action));
}

void HUDActionScheduler::StopAllActions(bool deferred)
{
    if (deferred) {
        for (HUDAction* action : m_running)
            StopAction(action, true);
        return;
    }
    // The stops of actions that are not running stay for the next update.
    for (HUDAction* action : m_running) {
        RemoveDeferred(*action);
        action->m_running = false;
    }
    m_running.RemoveAll();
}

void HUDActionScheduler::PauseAllActions()
{
    for (HUDAction* action : m_running)
        action->SetPaused(true);
}

void HUDActionScheduler::ResumeAllActions()
{
    for (HUDAction* action : m_running)
        action->SetPaused(false);
}

bool HUDActionScheduler::IsActionRunning(const HUDAction* action) const
{
    return IsOwn(action) && action->m_running;
}

void HUDActionScheduler::Forget(HUDAction& action)
{
    StopAction(&action, false);
}

void HUDActionScheduler::Clear()
{
    StopAllActions(false);
    for (HUDAction* action : m_deferred)
        action->m_stopDeferred = false;
    m_deferred.RemoveAll();
}

void HUDActionScheduler::RunActions(float timeStep)
{
    uint32_t runs = 0;
    for (uint32_t index = 0; index < m_running.GetCount() && runs < kMaxRunsPerUpdate;) {
        HUDAction& action = *m_running[index];
        if (action.m_stopDeferred) {
            RemoveDeferred(action);
            RemoveRunningAt(index);
            continue;
        }
        ++runs;
        bool finished = true;
        if (!action.Run(timeStep, finished) || finished)
            RemoveRunningAt(index);
        else
            ++index;
    }
    for (HUDAction* action : m_deferred) {
        action->m_stopDeferred = false;
        if (action->m_running)
            RemoveRunningAt(m_running.Search(action));
    }
    m_deferred.RemoveAll();
}

} // namespace Corvane::EngineCore
