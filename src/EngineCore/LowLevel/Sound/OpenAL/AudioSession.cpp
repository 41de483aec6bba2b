#include "EngineCore/LowLevel/Sound/OpenAL/AudioSession.h"

namespace Corvane::EngineCore {

bool AudioSession::Initialize(Listener listener, void* user)
{
    m_listener = listener;
    m_user = user;
    return true;
}

bool AudioSession::SetCategory(Category category)
{
    m_category = category;
    return true;
}

bool AudioSession::SetActive(bool active)
{
    m_active = active;
    return true;
}

void AudioSession::Interrupt(uint32_t state) const
{
    if (m_listener)
        m_listener(m_user, state);
}

} // namespace Corvane::EngineCore
