#include "EngineCore/HighLevel/Scene/SceneParticleObstacles.h"

#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Scene/Scene.h"

namespace Corvane::EngineCore {

std::optional<Vector3> SceneParticleObstacles::CastRay(const Vector3& origin, const Vector3& direction,
                                                       float length) const
{
    return m_scene.GetDynamicsManager().GetAnyHitColliderNormal(origin, direction, length);
}

std::optional<ParticleObstacles::Ground> SceneParticleObstacles::FindGround(float, float) const
{
    // TODO(terrain): the terrain's height and normal there.
    return std::nullopt;
}

} // namespace Corvane::EngineCore
