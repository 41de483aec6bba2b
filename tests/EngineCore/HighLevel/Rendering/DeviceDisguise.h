// Makes the running device pass for hardware that this platform lacks, to the end of a scope.
#pragma once

#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"

namespace Corvane::EngineCore {

class DeviceDisguise {
public:
    explicit DeviceDisguise(GFXDevice& device)
        : driverType(device.m_driverType), capabilities(device.m_capabilities), backend(device.m_backend)
    {}

    DriverType& driverType;
    GFXDeviceCapabilities& capabilities;
    GFXBackend*& backend;

private:
    ScopedValue<DriverType> m_driverType{driverType, driverType};
    ScopedValue<GFXDeviceCapabilities> m_capabilities{capabilities, capabilities};
    ScopedValue<GFXBackend*> m_backend{backend, backend};
};

} // namespace Corvane::EngineCore
