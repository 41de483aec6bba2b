#include "EngineCore/HighLevel/Scene/SceneParticleObstacles.h"

#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"

namespace Corvane::EngineCore {

std::optional<Vector3> SceneParticleObstacles::CastRay(const Vector3& origin, const Vector3& direction,
                                                       float length) const
{
    return m_scene.GetDynamicsManager().GetAnyHitColliderNormal(origin, direction, length);
}

// The terrain's queries keep no cache, so the particle updater's thread may ask them.
std::optional<ParticleObstacles::Ground> SceneParticleObstacles::FindGround(float x, float z) const
{
    Ground ground{};
    const Terrain* terrain = m_scene.GetTerrain();
    if (!terrain || !terrain->GetHeightAndNormalAt(x, z, ground.height, ground.normal))
        return std::nullopt;
    return ground;
}

} // namespace Corvane::EngineCore
