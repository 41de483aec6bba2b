// Spheres and boxes on an object. The scene reports where they touch those of other objects, and tests rays against
// them. They follow the object's global position and rotation, but only its own scale.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"

namespace Corvane::EngineCore {

struct Matrix44;
struct Ray3;

class ObjectSensorAttributes final : public ObjectAttributes {
public:
    static constexpr ObjectType kType = ObjectType::Sensor;

    // Files may hold other values. Such a sensor has no volume.
    enum class ShapeType : uint8_t { Sphere = 1, Box = 2 };

    // In the object's local space.
    struct Sensor {
        static constexpr uint8_t kModeDetecting = 2;

        bool active = true; // not saved
        uint8_t id = 0;     // chosen by scripts, and not necessarily unique
        uint8_t mode = kModeDetecting;
        ShapeType shape = ShapeType::Sphere;
        Vector3 centerOrMin;
        Vector3 max;
        float radius = 1.0f;

        bool IsDetecting() const { return active && mode == kModeDetecting; }
        Sphere GetSphere() const { return {centerOrMin, radius}; }
        Box GetBox() const { return {centerOrMin, max}; }
        void SetBox(const Box& box)
        {
            centerOrMin = box.min;
            max = box.max;
        }
    };

    explicit ObjectSensorAttributes(Object& owner) : ObjectAttributes(owner) {}

    std::span<const Sensor> GetSensors() const { return m_sensors; }
    uint32_t GetSensorCount() const { return m_sensors.GetCount(); }

    bool AddSensor(uint32_t& index);
    // With a matrix, a sphere's centre is moved by it, and a box becomes the bounds of its moved corners.
    bool AddSensorCopy(const Object& source, uint32_t sourceIndex, const Matrix44* matrix = nullptr);

    // An index past the end changes nothing. Whatever changes a volume also updates the object.
    void RemoveSensorAt(uint32_t index);
    void RemoveAllSensors();
    void SetSensorActiveAt(uint32_t index, bool active);
    void SetSensorIDAt(uint32_t index, uint8_t id);
    void SetSensorShapeTypeAt(uint32_t index, ShapeType shape);
    void SetSensorBoxAt(uint32_t index, const Box& box);
    void SetSensorSphereAt(uint32_t index, const Sphere& sphere);
    Sphere GetSensorSphereAt(uint32_t index) const;

    // Each of these takes one of this object's sensors, placed as the object is now.
    Sphere ComputeGlobalSphere(const Sensor& sensor) const;
    bool Touches(const Sensor& sensor, const ObjectSensorAttributes& other, const Sensor& otherSensor) const;
    bool IsHit(const Sensor& sensor, const Ray3& ray, float& sqrDistance) const;

    [[nodiscard]] bool Load(File& file, uint8_t version) override;
    [[nodiscard]] bool Save(File& file) override;
    bool Copy(const Object& source) override;
    bool ComputeBoundingBox(Box& box) const override;

private:
    template <class Function>
    void ChangeVolume(uint32_t index, Function change);

    Array<Sensor> m_sensors;
};

} // namespace Corvane::EngineCore
