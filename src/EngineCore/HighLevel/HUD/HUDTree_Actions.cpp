#include "EngineCore/HighLevel/HUD/HUDTree.h"

namespace Corvane::EngineCore {

bool HUDTree::Update(float frameTime)
{
    UpdateAspectRatio();
    AdvanceWaveTime(frameTime);
    ForgetEndedSounds();

    // In the order the timers were made. An action that one starts runs below, in this update.
    const HUDRegistry::Register<HUDTimer>& timers = m_registry.GetTimers();
    for (uint32_t i = 0; i < timers.GetCount(); ++i) {
        if (HUDTimer& timer = *timers.GetAt(i); timer.Update(frameTime))
            CallAction(timer.GetAction());
    }
    m_actions.RunActions(frameTime);
    return true;
}

} // namespace Corvane::EngineCore
