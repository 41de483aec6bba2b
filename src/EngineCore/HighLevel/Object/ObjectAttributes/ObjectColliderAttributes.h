// Makes the mesh of an object's shape part of the scene's static collision world, for as long as the object is in the
// scene. The dynamics manager owns the collision records.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"

namespace Corvane::EngineCore {

class ObjectColliderAttributes final : public ObjectAttributes {
public:
    static constexpr ObjectType kType = ObjectType::Collider;

    explicit ObjectColliderAttributes(Object& owner) : ObjectAttributes(owner) {}

    bool IsEnabled() const { return m_enabled; }
    // Does nothing outside a scene.
    void SetEnabled(bool enabled);
    // Whether nothing collides with the object while it is inactive.
    bool FollowsActivation() const { return m_options.Has(Option::FollowActivation); }
    void SetFollowActivation(bool follow);

    bool Load(File& file, uint8_t version) override;
    bool Save(File& file) override;
    bool Copy(const Object& source) override;
    bool ComputeBoundingBox(Box& box) const override;
    void OnObjectActivate() override;
    void OnObjectDeactivate() override;
    // TODO(physics): the list of static geoms. AddColliderObject in OnObjectSceneChanged, UpdateStaticGeom for each in
    // OnObjectUpdate, and RemoveColliderObject in OnObjectSceneWillChange and the destructor.

private:
    enum class Option : uint32_t { FollowActivation = 0x1 };

    Flags<Option> m_options;
    bool m_enabled = true;
};

} // namespace Corvane::EngineCore
