#include "EngineCore/HighLevel/Game/LocationManager.h"

namespace Corvane::EngineCore {

LocationManager::~LocationManager()
{
    EnableLocationUpdates(false);
    EnableHeadingUpdates(false);
}

bool LocationManager::EnableLocationUpdates(bool enabled)
{
    const bool done = m_locationSupported && Platform::EnableLocationUpdates(enabled);
    m_locationEnabled = done && enabled;
    return done;
}

bool LocationManager::EnableHeadingUpdates(bool enabled)
{
    const bool done = m_headingSupported && Platform::EnableHeadingUpdates(enabled);
    m_headingEnabled = done && enabled;
    return done;
}

void LocationManager::Update()
{
    m_location = m_locationEnabled || m_headingEnabled ? Platform::GetLocation() : Platform::Location();
}

} // namespace Corvane::EngineCore
