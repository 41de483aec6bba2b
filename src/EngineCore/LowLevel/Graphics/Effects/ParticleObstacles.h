// What particles can run into, in world space. The scene provides it, and waits for the particle updater before it
// changes the ground.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Vector3.h"

#include <optional>

namespace Corvane::EngineCore {

class ParticleObstacles {
public:
    struct Ground {
        float height;
        Vector3 normal;
    };

    // The normal of any collider that the segment meets. Called on the main thread only.
    virtual std::optional<Vector3> CastRay(const Vector3& origin, const Vector3& direction, float length) const = 0;
    // Also called on the updater's thread.
    virtual std::optional<Ground> FindGround(float x, float z) const = 0;

protected:
    ~ParticleObstacles() = default;
};

} // namespace Corvane::EngineCore
