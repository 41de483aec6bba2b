// The lights and projectors of one scene pass, prepared once and handed to the device for each thing that they reach.
// Owned by the visible set; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/DrawInputs.h"

namespace Corvane::EngineCore {

class GFXDevice;
class GFXMeshSubset;
class Object;

class SceneLighting {
public:
    static constexpr uint32_t kMaxLightsPerDraw = 32;

    // The device must have let go of the lights.
    void Clear();
    void AddLight(const Object& object, float fade);
    void AddProjector(const Object& object, float fade);

    // The box forms are for terrain. Each adds to what the device has.
    void SetupObjectLights(GFXDevice& device, const Object& object, const GFXMeshSubset& subset) const;
    void SetupBoxLights(GFXDevice& device, const Box& box) const;
    // Whether SetupObjectLights adds the same lights for every shape: none of them depends on where it is or whose.
    bool LightsEveryShapeAlike() const;
    bool HasProjectors() const { return !m_projectors.IsEmpty(); }
    // Both answer whether they added any.
    bool SetupObjectProjectors(GFXDevice& device, const Object& object) const;
    bool SetupBoxProjectors(GFXDevice& device, const Box& box) const;

private:
    // Which things a light or projector is meant for.
    struct Reach {
        const Object* parent = nullptr;
        bool onlyParent = false;
        bool onlyBelowParent = false;
        bool shapes = true;
        bool terrain = true;

        bool Includes(const Object& shape) const;
    };

    struct Light {
        GFXLight record;
        float range = 0;
        Reach reach;

        bool IsDirectional() const { return record.kind == GFXLight::Kind::Directional; }
        bool Touches(const Object& object, const GFXMeshSubset& subset) const;
    };

    struct Projector {
        GFXProjector record;
        const Object* object = nullptr;
        Reach reach;
    };

    void SetupLights(GFXDevice& device, auto applies) const;
    bool SetupProjectors(GFXDevice& device, const Box& box, auto applies) const;

    Array<Light> m_lights;
    Array<Projector> m_projectors;
};

} // namespace Corvane::EngineCore
