// The device's position and heading, as of the start of the frame. Owned by the kernel; main thread only.
#pragma once

#include "EngineCore/LowLevel/Platform/Platform.h"

namespace Corvane::EngineCore {

class LocationManager {
public:
    LocationManager() = default;
    LocationManager(const LocationManager&) = delete;
    LocationManager& operator=(const LocationManager&) = delete;
    ~LocationManager();

    bool IsLocationSupported() const { return m_locationSupported; }
    bool IsHeadingSupported() const { return m_headingSupported; }
    bool IsLocationEnabled() const { return m_locationEnabled; }
    bool IsHeadingEnabled() const { return m_headingEnabled; }

    // Whether the updates could be started, or stopped.
    bool EnableLocationUpdates(bool enabled);
    bool EnableHeadingUpdates(bool enabled);

    void Update();
    const Platform::Location& GetLocation() const { return m_location; }

private:
    Platform::Location m_location;
    const bool m_locationSupported = Platform::IsLocationSupported();
    const bool m_headingSupported = Platform::IsHeadingSupported();
    bool m_locationEnabled = false;
    bool m_headingEnabled = false;
};

} // namespace Corvane::EngineCore
