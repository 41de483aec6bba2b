// A scene with a dynamics world, bodies and collider objects, stepped by hand.
#pragma once

#include "EngineCore/HighLevel/Dynamics/DYNController.h"
#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "support/KernelFixture.h"
#include "support/MathMatchers.h"
#include "support/SceneTesting.h"

namespace Corvane::Testing {

class DynamicsFixture : public KernelFixture {
protected:
    static constexpr float kStep = 1.0f / 120.0f;

    // A body that moves and collides, without damping.
    DYNController& AddBody(Object& object, const Vector3& position = {})
    {
        MoveTo(object, position);
        EXPECT_TRUE(scene->AddObject(object) && object.CreateDYNController());
        DYNController& body = *object.GetController<DYNController>();
        body.EnableDynamics(true);
        body.EnableCollisions(true);
        body.SetLinearDamping({});
        body.SetAngularDamping({});
        return body;
    }

    Ref<Object> MakeSphere(const Vector3& position, float radius = 0.5f)
    {
        Ref<Object> object = MakeObject();
        AddBody(*object, position).CreateSphereBody(radius);
        return object;
    }

    Ref<Object> MakeBox(const Vector3& position, const Vector3& sizes = Vector3::One())
    {
        Ref<Object> object = MakeObject();
        AddBody(*object, position).CreateBoxBody(sizes);
        return object;
    }

    // A collider whose mesh is the given box.
    Ref<Object> AddCollider(const Box& box, const Vector3& position = {})
    {
        Ref<Object> object = MakeObject({ObjectType::Shape, ObjectType::Collider}, position);
        object->GetAttributes<ObjectShapeAttributes>()->SetMesh(MakeBoxMesh(box));
        EXPECT_TRUE(scene->AddObject(*object));
        return object;
    }

    // A floor whose top is at y = 0.
    Ref<Object> AddFloor() { return AddCollider({{-20, -1, -20}, {20, 0, 20}}); }

    void RunSteps(uint32_t steps)
    {
        for (uint32_t i = 0; i < steps; ++i)
            world.Update(kStep);
    }

    void RunSeconds(float seconds) { RunSteps(uint32_t(seconds * 120.0f + 0.5f)); }

    static Vector3 PositionOf(const Object& object) { return object.GetTransform().GetTranslation(Space::Global); }

    const Ref<Scene> scene = GetScene();
    SceneDynamicsManager& world = scene->GetDynamicsManager();
};

} // namespace Corvane::Testing
