// Guards that change the graphics device's state to the end of a scope.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"

#include <utility>

namespace Corvane::EngineCore {

class GFXRenderMap;

template <class T>
class ScopedValue {
public:
    ScopedValue(T& variable, std::type_identity_t<T> value)
        : m_variable(variable), m_saved(std::exchange(variable, value))
    {}
    ScopedValue(const ScopedValue&) = delete;
    ~ScopedValue() { m_variable = m_saved; }

private:
    T& m_variable;
    T m_saved;
};

// Restores the view, its auxiliary matrix and the projection.
class ScopedCameraMatrices {
public:
    explicit ScopedCameraMatrices(GFXDevice& device) : m_device(device) {}
    ScopedCameraMatrices(const ScopedCameraMatrices&) = delete;
    ~ScopedCameraMatrices()
    {
        m_device.SetViewMatrix(m_view, &m_auxView);
        m_device.SetProjectionMatrix(m_projection);
    }

private:
    GFXDevice& m_device;
    Matrix44 m_view = m_device.GetViewMatrix();
    Matrix44 m_auxView = m_device.GetAuxViewMatrix();
    Matrix44 m_projection = m_device.GetProjectionMatrix();
};

class ScopedViewport {
public:
    // The whole target by default.
    explicit ScopedViewport(GFXRenderTarget& target, const GFXRenderTarget::Viewport& viewport = {})
        : m_target(target), m_saved(target.GetViewport())
    {
        target.SetViewport(viewport);
    }
    ScopedViewport(const ScopedViewport&) = delete;
    ~ScopedViewport() { m_target.SetViewport(m_saved); }

private:
    GFXRenderTarget& m_target;
    GFXRenderTarget::Viewport m_saved;
};

// A cleared frame that ends up in a render map. It is drawn straight into the map's frame buffer where there is one,
// and otherwise into a corner of the device's render target, from which it is copied; that is not done for the second
// eye of a stereo frame. Test it before drawing.
class ScopedMapFrame {
public:
    // A map that is copied is never larger than the target.
    enum class Size : uint8_t { FitTarget, Desired };

    ScopedMapFrame(GFXDevice& device, GFXRenderMap& map, Size size);
    ScopedMapFrame(const ScopedMapFrame&) = delete;
    ~ScopedMapFrame();

    explicit operator bool() const { return m_begun; }
    bool IsDirect() const { return m_direct; }

private:
    GFXDevice& m_device;
    GFXRenderTarget& m_target;
    GFXRenderMap& m_map;
    ScopedViewport m_viewport;
    bool m_direct = false;
    bool m_begun = false;
};

} // namespace Corvane::EngineCore
