// Makes the mesh of an object's shape part of the scene's static collision world, for as long as the object is in the
// scene. The dynamics manager owns the collision records.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"

namespace Corvane::EngineCore {

class SceneDynamicsManager;

class ObjectColliderAttributes final : public ObjectAttributes {
public:
    static constexpr ObjectType kType = ObjectType::Collider;

    explicit ObjectColliderAttributes(Object& owner) : ObjectAttributes(owner) {}
    ~ObjectColliderAttributes() override;

    bool IsEnabled() const { return m_enabled; }
    // Does nothing outside a scene.
    void SetEnabled(bool enabled);
    // Whether nothing collides with the object while it is inactive.
    bool FollowsActivation() const { return m_options.Has(Option::FollowActivation); }
    void SetFollowActivation(bool follow);

    [[nodiscard]] bool Load(File& file, uint8_t version) override;
    [[nodiscard]] bool Save(File& file) override;
    bool Copy(const Object& source) override;
    bool ComputeBoundingBox(Box& box) const override;
    void OnObjectActivate() override;
    void OnObjectDeactivate() override;
    void OnObjectSceneWillChange() override;
    void OnObjectSceneChanged() override;
    void OnObjectUpdate() override;

    // The identifiers of the object's meshes in its scene's dynamics manager, which keeps this list.
    std::span<const uint32_t> GetGeometries() const { return m_geometries; }
    void AddGeometry(uint32_t id) { m_geometries.AddIfNotPresent(id); }
    void RemoveAllGeometries() { m_geometries.RemoveAll(true); }

private:
    enum class Option : uint32_t { FollowActivation = 0x1 };

    SceneDynamicsManager* GetDynamicsManager() const;

    Flags<Option> m_options;
    bool m_enabled = true;
    Array<uint32_t, MemoryTag::Dynamics> m_geometries;
};

} // namespace Corvane::EngineCore
