// The `sensor` package.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSensorAttributes.h"
#include "EngineCore/HighLevel/Scripting/Packages/Object/TransformFunctions.h"

namespace Corvane::EngineCore {

// As a parameter: an object and the index of one of its sensors, which must exist.
struct SensorAt {
    const ObjectSensorAttributes::Sensor* operator->() const { return &list->GetSensors()[index]; }

    Vector3 ToLocal(const Vector3& point, Space space) const
    {
        return ScriptObject::TransformPoint(&list->GetOwner().GetTransform(), point, space, Space::Local);
    }
    Vector3 FromLocal(const Vector3& point, Space space) const
    {
        return ScriptObject::TransformPoint(&list->GetOwner().GetTransform(), point, Space::Local, space);
    }

    ObjectSensorAttributes* list;
    uint32_t index;
};

template <>
struct ScriptTarget<ObjectSensorAttributes> : AttributesTarget<ObjectSensorAttributes> {};

template <>
struct Binding::Parameter<SensorAt> {
    static constexpr uint32_t kWidth = 2;
    static SensorAt Read(ScriptCall& call, uint32_t i)
    {
        return {ScriptTarget<ObjectSensorAttributes>::Find(call, i), ScriptType<uint32_t>::Read(call, i + 1)};
    }
    static bool IsPresent(SensorAt sensor) { return sensor.list && sensor.index < sensor.list->GetSensorCount(); }
    static SensorAt Pass(SensorAt sensor) { return sensor; }
};

namespace {

using Sensors = ObjectSensorAttributes;
using ShapeType = Sensors::ShapeType;
using std::optional;

void SetAllActive(Sensors& sensors, bool active)
{
    for (uint32_t i = 0; i < sensors.GetSensorCount(); ++i)
        sensors.SetSensorActiveAt(i, active);
}

void RemoveAll(Sensors& sensors)
{
    sensors.RemoveAllSensors();
    sensors.GetOwner().DestroyAttributes(ObjectType::Sensor);
}

void RemoveAt(Sensors& sensors, uint32_t index)
{
    sensors.RemoveSensorAt(index);
    if (sensors.GetSensorCount() == 0)
        sensors.GetOwner().DestroyAttributes(ObjectType::Sensor);
}

// The shape is stored even if it is an unknown one.
bool Add(Object& object, uint8_t shape)
{
    if (!object.HasType(ObjectType::Sensor) && !object.CreateAttributes(ObjectType::Sensor))
        return false;
    Sensors& sensors = *object.GetAttributes<Sensors>();
    uint32_t index;
    if (!sensors.AddSensor(index))
        return false;
    sensors.SetSensorShapeTypeAt(index, ShapeType(shape));
    return true;
}

// clang-format off
bool IsActiveAt(SensorAt sensor) { return sensor->active; }
optional<uint8_t> GetIDAt(SensorAt sensor) { return sensor->id; }
optional<ShapeType> GetShapeTypeAt(SensorAt sensor) { return sensor->shape; }
optional<float> GetSphereRadiusAt(SensorAt sensor) { return sensor->radius; }
optional<Vector3> GetBoxSizeAt(SensorAt sensor) { return sensor->GetBox().GetSize(); }
// clang-format on

// The functions for spheres and those for boxes act on a sensor of either shape.

optional<Vector3> GetSphereCenterAt(SensorAt sensor, Space space)
{
    return sensor.FromLocal(sensor->GetSphere().center, space);
}

void SetSphereCenterAt(SensorAt sensor, Vector3 center, Space space)
{
    sensor.list->SetSensorSphereAt(sensor.index, {sensor.ToLocal(center, space), sensor->radius});
}

void SetSphereRadiusAt(SensorAt sensor, float radius)
{
    sensor.list->SetSensorSphereAt(sensor.index, {sensor->GetSphere().center, radius});
}

optional<Vector3> GetBoxCenterAt(SensorAt sensor, Space space)
{
    return sensor.FromLocal(sensor->GetBox().GetCenter(), space);
}

void SetBoxCenterAt(SensorAt sensor, Vector3 center, Space space)
{
    const Box box = sensor->GetBox();
    const Vector3 shift = sensor.ToLocal(center, space) - box.GetCenter();
    sensor.list->SetSensorBoxAt(sensor.index, {box.min + shift, box.max + shift});
}

void SetBoxSizeAt(SensorAt sensor, Vector3 size)
{
    const Vector3 center = sensor->GetBox().GetCenter();
    sensor.list->SetSensorBoxAt(sensor.index, {center - size * 0.5f, center + size * 0.5f});
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&Sensors::GetSensorCount>("getCount", "nCount", "hObject"),
    Row<&Sensors::SetSensorActiveAt>("setActiveAt", "", "hObject, nIndex, bActive"),
    Row<&IsActiveAt>("isActiveAt", "bActive", "hObject, nIndex"),
    Row<&SetAllActive>("setAllActive", "", "hObject, bActive"),
    Row<&RemoveAll>("removeAll", "", "hObject"),
    Row<&RemoveAt>("removeAt", "", "hObject, nIndex"),
    Row<&Add>("add", "bOK", "hObject, kShapeType"),
    Row<&GetIDAt>("getIDAt", "nID", "hObject, nIndex"),
    Row<&Sensors::SetSensorIDAt>("setIDAt", "", "hObject, nIndex, nID"),
    Row<&GetShapeTypeAt>("getShapeTypeAt", "kShapeType", "hObject, nIndex"),
    Row<&SetSphereCenterAt>("setSphereCenterAt", "", "hObject, nIndex, x, y, z, kSpace"),
    Row<&SetSphereRadiusAt>("setSphereRadiusAt", "", "hObject, nIndex, nRadius"),
    Row<&GetSphereCenterAt>("getSphereCenterAt", "x, y, z", "hObject, nIndex, kSpace"),
    Row<&GetSphereRadiusAt>("getSphereRadiusAt", "nRadius", "hObject, nIndex"),
    Row<&SetBoxCenterAt>("setBoxCenterAt", "", "hObject, nIndex, x, y, z, kSpace"),
    Row<&SetBoxSizeAt>("setBoxSizeAt", "", "hObject, nIndex, sx, sy, sz"),
    Row<&GetBoxCenterAt>("getBoxCenterAt", "x, y, z", "hObject, nIndex, kSpace"),
    Row<&GetBoxSizeAt>("getBoxSizeAt", "sx, sy, sz", "hObject, nIndex"),
};

constexpr ScriptAPIConstant kConstants[] = {
    Constant("kShapeTypeBox", ShapeType::Box),
    Constant("kShapeTypeSphere", ShapeType::Sphere),
};

} // namespace

constexpr ScriptAPIPackage kSensorPackage("sensor", kFunctions, kConstants);

} // namespace Corvane::EngineCore
