// Walks an object over its scene's navigation grid, on a smooth curve through the nodes of a path.
// Place it with SetCurrentNode, then send it off with SetTargetNode.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectController.h"
#include "EngineCore/HighLevel/Scene/SceneNavigationManager.h"

#include <limits>

namespace Corvane::EngineCore {

class NAVController final : public ObjectController {
public:
    static constexpr ObjectControllerType kType = ObjectControllerType::Navigation;
    static constexpr uint32_t kNone = SceneNavigationManager::kNone;

    explicit NAVController(Object& object) : ObjectController(object) {}
    ~NAVController() override { Reinit(); }

    // Both need a scene, and ignore a node that its grid does not have. kNone takes the object off the grid.
    void SetCurrentNode(uint32_t node);
    // A node of another cluster is refused, and stops the object.
    bool SetTargetNode(uint32_t node);
    uint32_t GetCurrentNode() const { return m_current; }
    uint32_t GetNextNode() const { return m_next; }
    uint32_t GetTargetNode() const { return m_target; }
    uint32_t GetCurrentCluster() const { return m_cluster; }
    // The target first, the next node last.
    std::span<const uint32_t> GetPath() const { return m_path; }

    float GetSpeed() const { return m_speed; }
    const Vector3& GetVelocity() const { return m_velocity; }
    float GetTargetDistance() const { return m_targetDistance; }

    // The speed grows by half of it each second.
    float GetAcceleration() const { return m_tuning.acceleration; }
    void SetAcceleration(float acceleration) { m_tuning.acceleration = acceleration; }
    float GetSpeedLimit() const { return m_tuning.speedLimit; }
    void SetSpeedLimit(float limit) { m_tuning.speedLimit = std::max(0.0f, limit); }
    // A longer path is cut short, and the target moves to its end.
    float GetPathMaxLength() const { return m_tuning.pathMaxLength; }
    void SetPathMaxLength(float length);
    float GetHeightOffset() const { return m_heightOffset; }
    void SetHeightOffset(float offset);

    void Update(float dt);

    // The record is empty.
    [[nodiscard]] bool Load(File& file, uint8_t version) override;
    [[nodiscard]] bool Save(File& file) override;
    // The tuning and the height offset.
    bool Copy(const ObjectController& source) override;
    void Reinit() override;
    void RunOneFrame(float dt, Object*) override { Update(dt); }

private:
    struct Tuning {
        float acceleration = 1.0f;
        float speedLimit = 10.0f;
        float pathMaxLength = std::numeric_limits<float>::max();
    };

    // Null outside a scene. The functions below it need one.
    SceneNavigationManager* GetGrid() const;
    Vector3 GetPosition(uint32_t node) const;
    float GetSegmentLength() const { return GetPosition(m_current).DistTo(GetPosition(m_next)); }
    bool PlanPath();
    void TrimPath();
    void HeadForNextNode();
    void Walk(float distance);
    Vector3 GetPathPoint() const;
    void ReleaseNodes();
    void Halt();

    SceneNavigationManager::Path m_path;
    uint32_t m_previous = kNone;
    uint32_t m_current = kNone; // stood on, or last passed
    uint32_t m_next = kNone;
    uint32_t m_target = kNone;
    uint32_t m_cluster = kNone;
    float m_progress = 0.0f; // from the current node, 0, to the next, 1
    float m_speed = 0.0f;
    Vector3 m_velocity;
    float m_targetDistance = 0.0f;
    float m_heightOffset = 0.0f;
    Tuning m_tuning;
};

} // namespace Corvane::EngineCore
