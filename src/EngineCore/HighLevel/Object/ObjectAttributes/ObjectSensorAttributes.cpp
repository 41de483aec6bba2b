#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSensorAttributes.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/LowLevel/Core/Math/Ray3.h"

namespace Corvane::EngineCore {

namespace {

using Sensor = ObjectSensorAttributes::Sensor;
using ShapeType = ObjectSensorAttributes::ShapeType;

constexpr uint8_t kVersionWithTwoNames = 12; // this one only
constexpr uint8_t kVersionWithoutName = 16;
constexpr uint32_t kStoredSensorSize = 32;

constexpr TransformParts kRotationOnly = {.translate = false, .scale = false, .shear = false};

void TransferSensor(File& file, Sensor& sensor)
{
    file.Transfer(Spare<uint8_t>(), sensor.id, sensor.mode, sensor.shape, sensor.centerOrMin, sensor.max,
                  sensor.radius);
}

// Boxes are tested in the object's *frame*: its local space, but with the scale applied to the box and not the space.
Box GetBoxInFrame(const Sensor& sensor, const Transform& transform)
{
    const Vector3 a = sensor.centerOrMin * transform.GetScale();
    const Vector3 b = sensor.max * transform.GetScale();
    return {Vector3::Min(a, b), Vector3::Max(a, b)};
}

Vector3 GlobalToFrame(const Vector3& point, const Transform& transform)
{
    return transform.GetRotation(Space::Global).TransformVector(point - transform.GetTranslation(Space::Global));
}

Matrix44 GetFrameToGlobal(const Transform& transform)
{
    const auto axis = [&](const Vector3& unit) { return transform.LocalToGlobal(unit, kRotationOnly); };
    return Matrix44::FromRows(axis(Vector3::UnitX()), axis(Vector3::UnitY()), axis(Vector3::UnitZ()),
                              transform.GetTranslation(Space::Global));
}

bool BoxTouchesSphere(const Sensor& box, const Transform& transform, const Sphere& sphere)
{
    return GetBoxInFrame(box, transform).Intersect(Sphere{GlobalToFrame(sphere.center, transform), sphere.radius});
}

struct OrientedBox {
    OrientedBox(const Sensor& sensor, const Transform& transform)
        : axes{transform.GetXAxis(Space::Global), transform.GetYAxis(Space::Global), transform.GetZAxis(Space::Global)}
    {
        const Box box = GetBoxInFrame(sensor, transform);
        halfSize = box.GetSize() * 0.5f;
        center = transform.LocalToGlobal(box.GetCenter(), {.scale = false});
    }

    bool Touches(const OrientedBox& other) const
    {
        return Math::OrientedBoxesIntersect(halfSize, center, axes, other.halfSize, other.center, other.axes);
    }

    Vector3 halfSize;
    Vector3 center;
    Vector3 axes[3];
};

} // namespace

bool ObjectSensorAttributes::AddSensor(uint32_t& index)
{
    index = m_sensors.Emplace();
    GetOwner().InvalidateBoundingVolumes();
    return index != kNoIndex;
}

bool ObjectSensorAttributes::AddSensorCopy(const Object& source, uint32_t sourceIndex, const Matrix44* matrix)
{
    const auto* sensors = source.GetAttributes<ObjectSensorAttributes>();
    if (!sensors || sourceIndex >= sensors->GetSensorCount())
        return false;

    Sensor copy = sensors->m_sensors[sourceIndex];
    if (matrix && copy.shape == ShapeType::Box)
        copy.SetBox(matrix->TransformBox(copy.GetBox()));
    else if (matrix)
        copy.centerOrMin = matrix->TransformPoint(copy.centerOrMin);
    GetOwner().InvalidateBoundingVolumes();
    return m_sensors.Add(copy) != kNoIndex;
}

void ObjectSensorAttributes::RemoveSensorAt(uint32_t index)
{
    m_sensors.RemoveAt(index);
    GetOwner().Update(true);
}

void ObjectSensorAttributes::RemoveAllSensors()
{
    m_sensors.RemoveAll();
    GetOwner().Update(true);
}

void ObjectSensorAttributes::SetSensorActiveAt(uint32_t index, bool active)
{
    if (index < GetSensorCount())
        m_sensors[index].active = active;
}

void ObjectSensorAttributes::SetSensorIDAt(uint32_t index, uint8_t id)
{
    if (index < GetSensorCount())
        m_sensors[index].id = id;
}

template <class Function>
void ObjectSensorAttributes::ChangeVolume(uint32_t index, Function change)
{
    if (index >= GetSensorCount())
        return;
    change(m_sensors[index]);
    GetOwner().Update(true);
}

void ObjectSensorAttributes::SetSensorShapeTypeAt(uint32_t index, ShapeType shape)
{
    ChangeVolume(index, [&](Sensor& sensor) { sensor.shape = shape; });
}

void ObjectSensorAttributes::SetSensorBoxAt(uint32_t index, const Box& box)
{
    ChangeVolume(index, [&](Sensor& sensor) { sensor.SetBox(box); });
}

void ObjectSensorAttributes::SetSensorSphereAt(uint32_t index, const Sphere& sphere)
{
    ChangeVolume(index, [&](Sensor& sensor) {
        sensor.centerOrMin = sphere.center;
        sensor.radius = sphere.radius;
    });
}

Sphere ObjectSensorAttributes::GetSensorSphereAt(uint32_t index) const
{
    return index < GetSensorCount() ? m_sensors[index].GetSphere() : Sphere();
}

Sphere ObjectSensorAttributes::ComputeGlobalSphere(const Sensor& sensor) const
{
    const Transform& transform = GetOwner().GetTransform();
    const Vector3 offset = transform.LocalToGlobal(sensor.centerOrMin * transform.GetScale(), kRotationOnly);
    return {transform.GetTranslation(Space::Global) + offset, sensor.radius * GetOwner().GetMeanScale()};
}

bool ObjectSensorAttributes::Touches(const Sensor& sensor, const ObjectSensorAttributes& other,
                                     const Sensor& otherSensor) const
{
    const Transform& transform = GetOwner().GetTransform();
    const Transform& otherTransform = other.GetOwner().GetTransform();
    const auto shapesAre = [&](ShapeType own, ShapeType others) {
        return sensor.shape == own && otherSensor.shape == others;
    };

    if (shapesAre(ShapeType::Sphere, ShapeType::Sphere)) {
        const Sphere a = ComputeGlobalSphere(sensor);
        const Sphere b = other.ComputeGlobalSphere(otherSensor);
        return a.center.SqrDistTo(b.center) < (a.radius + b.radius) * (a.radius + b.radius);
    }
    if (shapesAre(ShapeType::Sphere, ShapeType::Box))
        return BoxTouchesSphere(otherSensor, otherTransform, ComputeGlobalSphere(sensor));
    if (shapesAre(ShapeType::Box, ShapeType::Sphere))
        return BoxTouchesSphere(sensor, transform, other.ComputeGlobalSphere(otherSensor));
    if (shapesAre(ShapeType::Box, ShapeType::Box))
        return OrientedBox(sensor, transform).Touches(OrientedBox(otherSensor, otherTransform));
    return false;
}

bool ObjectSensorAttributes::IsHit(const Sensor& sensor, const Ray3& ray, float& sqrDistance) const
{
    if (sensor.shape == ShapeType::Sphere)
        return ray.Intersect(ComputeGlobalSphere(sensor), sqrDistance);
    if (sensor.shape != ShapeType::Box)
        return false;
    const Transform& transform = GetOwner().GetTransform();
    const Ray3 rayInFrame(GlobalToFrame(ray.origin, transform), GlobalToFrame(ray.end, transform));
    return rayInFrame.Intersect(GetBoxInFrame(sensor, transform), sqrDistance);
}

bool ObjectSensorAttributes::Load(File& file, uint8_t version)
{
    return TransferSection(file, [&] {
        const uint32_t count = file.ReadCount(kStoredSensorSize);
        for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
            Sensor sensor;
            TransferSensor(file, sensor);
            if (version < kVersionWithoutName)
                file >> Spare<String>();
            if (version == kVersionWithTwoNames)
                file >> Spare<String>();
            m_sensors.Add(sensor);
        }
    });
}

bool ObjectSensorAttributes::Save(File& file)
{
    return TransferSection(file, [&] {
        file << GetSensorCount();
        for (Sensor& sensor : m_sensors)
            TransferSensor(file, sensor);
    });
}

bool ObjectSensorAttributes::Copy(const Object& source)
{
    m_sensors.RemoveAll();
    if (const auto* sensors = source.GetAttributes<ObjectSensorAttributes>())
        m_sensors.Append(sensors->m_sensors);
    return true;
}

bool ObjectSensorAttributes::ComputeBoundingBox(Box& box) const
{
    const Transform& transform = GetOwner().GetTransform();
    bool found = false;
    const auto include = [&](const Box& bounds) {
        if (std::exchange(found, true))
            box.Extend(bounds);
        else
            box = bounds;
    };
    for (const Sensor& sensor : m_sensors) {
        if (sensor.shape == ShapeType::Sphere)
            include(Box::Around(ComputeGlobalSphere(sensor)));
        else if (sensor.shape == ShapeType::Box)
            include(GetFrameToGlobal(transform).TransformBox(GetBoxInFrame(sensor, transform)));
    }
    return found;
}

} // namespace Corvane::EngineCore
