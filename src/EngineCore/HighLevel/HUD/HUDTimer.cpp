#include "EngineCore/HighLevel/HUD/HUDTimer.h"

#include "EngineCore/HighLevel/HUD/HUDAction.h"

namespace Corvane::EngineCore {

HUDTimer* HUDTimer::FromHandle(HUDHandle handle)
{
    return handle.kind == TokenKind::HUDTimer
               ? static_cast<HUDTimer*>(Token::Resolve(handle.token, TokenKind::HUDTimer))
               : nullptr;
}

HUDAction* HUDTimer::GetAction() const
{
    return HUDAction::FromHandle(m_action);
}

void HUDTimer::SetAction(const HUDAction* action)
{
    m_action = action ? action->GetHandle() : HUDHandle();
}

void HUDTimer::Start()
{
    if (!IsPaused())
        m_elapsed = 0.0f;
    m_flags.Set(Flag::Running);
    m_flags.Clear(Flag::Paused);
}

void HUDTimer::Pause()
{
    m_flags.Clear(Flag::Running);
    m_flags.Set(Flag::Paused);
}

void HUDTimer::Stop()
{
    m_flags.Clear(Flag::Running);
    m_flags.Clear(Flag::Paused);
}

bool HUDTimer::Update(float timeStep)
{
    if (!IsRunning())
        return false;
    m_elapsed += timeStep;
    // Written so that a tick time that is not a number never comes.
    if (!(m_elapsed >= m_tickTime))
        return false;
    m_elapsed = 0.0f;
    return true;
}

} // namespace Corvane::EngineCore
