// What the particles of a scene's effects run into: its collider meshes, and its ground.
//
// Owned by the scene. Casts run on the main thread, as the particle systems that collide with colliders step there.
#pragma once

#include "EngineCore/LowLevel/Graphics/Effects/ParticleObstacles.h"

namespace Corvane::EngineCore {

class Scene;

class SceneParticleObstacles final : public ParticleObstacles {
public:
    explicit SceneParticleObstacles(const Scene& scene) : m_scene(scene) {}

    std::optional<Vector3> CastRay(const Vector3& origin, const Vector3& direction, float length) const override;
    std::optional<Ground> FindGround(float x, float z) const override;

private:
    const Scene& m_scene;
};

} // namespace Corvane::EngineCore
