// Objects for tests that run a kernel, and object records written out by hand.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectGroupAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSensorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshGenerator.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/ByteBuilder.h"

namespace Corvane::Testing {

using namespace EngineCore;

inline Ref<Scene> GetScene(std::string_view name = "Level")
{
    return Kernel::GetInstance().GetSceneFactory()->GetScene(name);
}

inline Ref<Object> MakeObject(ObjectTypes types = {}, const Vector3& position = {}, uint32_t id = 0)
{
    Ref<Object> object = Kernel::GetInstance().GetObjectFactory()->CreateObject(types, id);
    object->GetTransform().SetTranslation(position, Space::Parent);
    return object;
}

inline uint32_t CountLivingObjects()
{
    return Kernel::GetInstance().GetObjectFactory()->GetPooledObjectCount();
}

inline void MoveTo(Object& object, const Vector3& position)
{
    object.GetTransform().SetTranslation(position, Space::Parent);
}

// A quarter turn that takes the object's X axis to -Z, and its Z axis to +X.
inline void TurnLeft(Object& object)
{
    object.GetTransform().SetRotation(Quaternion::FromAxes({0, 0, -1}, {0, 1, 0}, {1, 0, 0}), Space::Parent);
}

inline bool Attach(Object& parent, Object& child, bool keepGlobal = false)
{
    parent.CreateAttributes(ObjectType::Group);
    return parent.GetAttributes<ObjectGroupAttributes>()->AddChild(child, keepGlobal);
}

template <class Volume>
void AddSensor(Object& object, uint8_t id, const Volume& volume)
{
    object.CreateAttributes(ObjectType::Sensor);
    auto& sensors = *object.GetAttributes<ObjectSensorAttributes>();
    uint32_t index;
    sensors.AddSensor(index);
    sensors.SetSensorIDAt(index, id);
    if constexpr (std::same_as<Volume, Box>) {
        sensors.SetSensorShapeTypeAt(index, ObjectSensorAttributes::ShapeType::Box);
        sensors.SetSensorBoxAt(index, volume);
    } else {
        sensors.SetSensorSphereAt(index, volume);
    }
}

inline Ref<GFXMesh> MakeBoxMesh(const Box& box)
{
    Ref<GFXMesh> mesh = Resource::GetFactory().CreateTemporaryResource<GFXMesh>();
    GFXMeshGenerator::GetInstance().GenerateBox(*mesh->AddSubset(), box.GetSize(), box.GetCenter());
    mesh->UpdateBoundingVolumes();
    return mesh;
}

// The record of an object at the origin, in the current version. `tail` is its controllers' and attributes' records.
struct ObjectRecord {
    uint32_t types = 0;
    uint32_t id = 0;
    uint32_t flags = 0;
    std::string_view model = {};
    ByteBuilder tail = {};

    ByteBuilder Build() const
    {
        ByteBuilder record;
        record.U32(types).U8(43, 0, 0, 0).U32(id, flags).F32(100, 100, 125, 0.5).U32(0x1F0000);
        return record.F32(0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 0, 0, 0).Str(model).U32(0).Raw(tail);
    }

    static ByteBuilder Group(uint32_t id, std::initializer_list<ByteBuilder> children)
    {
        ByteBuilder list = ByteBuilder().U32(children.size());
        for (const ByteBuilder& child : children)
            list.Section(child);
        return ObjectRecord{.types = 0x2, .id = id, .tail = ByteBuilder().Section(list)}.Build();
    }
};

} // namespace Corvane::Testing
