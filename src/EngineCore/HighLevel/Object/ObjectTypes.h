// The bit words of an object. Files and scripts see these values.
#pragma once

#include "EngineCore/LowLevel/Core/Flags.h"

#include <bit>
#include <cstdint>
#include <iterator>

namespace Corvane::EngineCore {

// One bit for each kind of attributes. An object without any is a dummy.
enum class ObjectType : uint32_t {
    Camera = 0x001,
    Group = 0x002,
    Light = 0x004,
    Sfx = 0x008,
    Shape = 0x010,
    Sensor = 0x020,
    Occluder = 0x040,
    Collider = 0x080,
    Reflector = 0x100,
    Projector = 0x200,
};
using ObjectTypes = Flags<ObjectType>;

inline constexpr ObjectType kObjectTypes[] = {
    ObjectType::Camera, ObjectType::Group,    ObjectType::Light,    ObjectType::Sfx,       ObjectType::Shape,
    ObjectType::Sensor, ObjectType::Occluder, ObjectType::Collider, ObjectType::Reflector, ObjectType::Projector,
};
inline constexpr uint32_t kObjectTypeCount = std::size(kObjectTypes);
inline constexpr ObjectTypes kAllObjectTypes = ObjectTypes::FromBits(0x7FFFFFFF);

// These bits lie in the flags word, between ObjectFlag's.
enum class ObjectControllerType : uint32_t {
    AI = 0x040,
    Animation = 0x080,
    Navigation = 0x100,
    Dynamics = 0x200,
    Sound = 0x400,
};
using ObjectControllerTypes = Flags<ObjectControllerType>;

inline constexpr ObjectControllerType kObjectControllerTypes[] = {
    ObjectControllerType::AI,       ObjectControllerType::Animation, ObjectControllerType::Navigation,
    ObjectControllerType::Dynamics, ObjectControllerType::Sound,
};
inline constexpr uint32_t kObjectControllerCount = std::size(kObjectControllerTypes);

enum class ObjectFlag : uint32_t {
    Visible = 0x0001,
    ActivateByDistance = 0x0002, // active only while the camera is within the activation distance
    NotSaved = 0x0004,
    DistanceClipping = 0x0008,
    Reserved = 0x0010,    // only saved and copied
    NeverCulled = 0x0800, // by sectors and occluders, that is
    NotReflectable = 0x1000,
    NotRefractable = 0x2000,
    ActivateByFrustum = 0x4000, // active only while it touches the camera's frustum
    ReceivesMessagesWhileInactive = 0x8000,
};
using ObjectFlags = Flags<ObjectFlag>;

constexpr uint32_t IndexOf(ObjectType type)
{
    return std::countr_zero(ToUnderlying(type));
}

constexpr uint32_t IndexOf(ObjectControllerType type)
{
    return std::countr_zero(ToUnderlying(type) / ToUnderlying(ObjectControllerType::AI));
}

// Objects that the game creates while it runs have this bit in their identifier. They are never saved.
inline constexpr uint32_t kRuntimeObjectIDBit = 0x80000000;

inline constexpr int32_t kNoSector = -1;

} // namespace Corvane::EngineCore
