// The `camera` package.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<ObjectCameraAttributes> : AttributesTarget<ObjectCameraAttributes> {};

template <>
struct ScriptTarget<ObjectCameraAttributes::Lens> : PartTarget<ObjectCameraAttributes::Lens, ObjectCameraAttributes> {
    static auto* Of(ObjectCameraAttributes& camera) { return &camera.GetLens(); }
};

template <>
struct ScriptTarget<ObjectCameraAttributes::PostEffects>
    : PartTarget<ObjectCameraAttributes::PostEffects, ObjectCameraAttributes> {
    static auto* Of(ObjectCameraAttributes& camera) { return &camera.GetPostEffects(); }
};

namespace {

using Camera = ObjectCameraAttributes;
using Lens = Camera::Lens;
using Effects = Camera::PostEffects;

void SetFieldOfView(Lens& lens, float degrees)
{
    lens.fieldOfView = degrees * Math::kDegToRad;
}

float GetFieldOfView(const Lens& lens)
{
    return lens.fieldOfView * Math::kRadToDeg;
}

// The camera or its lens may have changed since it was last drawn through.
const Camera& Refreshed(Camera& camera, const GFXDevice& device)
{
    camera.ComputeProjectionMatrix(device);
    return camera;
}

// Scripts work in the user's upright view, whereas the projection is turned with the screen.
Vector3 TurnAboutZ(const Vector3& point, int degrees)
{
    switch (degrees) {
    case 90: return {-point.y, point.x, point.z};
    case -90: return {point.y, -point.x, point.z};
    case 180: return {-point.x, -point.y, point.z};
    default: return point;
    }
}

Vector3 ProjectPoint(const GFXDevice& device, Camera& camera, Vector3 point)
{
    return TurnAboutZ(Refreshed(camera, device).ProjectPoint(point), device.GetOptions().screenRotation);
}

Vector3 UnprojectPoint(const GFXDevice& device, Camera& camera, Vector3 point)
{
    const int rotation = device.GetOptions().screenRotation;
    const int back = std::abs(rotation) == 90 ? -rotation : rotation;
    return Refreshed(camera, device).UnProjectPoint(TurnAboutZ(point, back));
}

bool IsPointInFrustum(const GFXDevice& device, Camera& camera, Vector3 point)
{
    return Refreshed(camera, device).GetFrustum().IsInside(point, 0.0f);
}

bool IsSphereInFrustum(const GFXDevice& device, Camera& camera, Vector3 center, float radius)
{
    return Refreshed(camera, device).GetFrustum().IsInside(Sphere{center, radius});
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&SetFieldOfView>("setFieldOfView", "", "hObject, nAngle"),
    Row<&GetFieldOfView>("getFieldOfView", "nAngle", "hObject"),
    Row<&SetField<&Lens::minViewDistance>>("setMinViewDistance", "", "hObject, nDistance"),
    Row<&GetField<&Lens::minViewDistance>>("getMinViewDistance", "nDistance", "hObject"),
    Row<&SetField<&Lens::maxViewDistance>>("setMaxViewDistance", "", "hObject, nDistance"),
    Row<&GetField<&Lens::maxViewDistance>>("getMaxViewDistance", "nDistance", "hObject"),
    Row<&ProjectPoint>("projectPoint", "x, y, z", "hObject, x, y, z"),
    Row<&UnprojectPoint>("unprojectPoint", "x, y, z", "hObject, x, y, z"),
    Row<&IsPointInFrustum>("isPointInFrustum", "bInFrustum", "hObject, x, y, z"),
    Row<&IsSphereInFrustum>("isSphereInFrustum", "bInFrustum", "hObject, x, y, z, nRadius"),
    Row<&SetField<&Lens::aspectRatioScale>>("setAspectRatioScale", "", "hObject, nValue"),
    Row<&GetField<&Lens::aspectRatioScale>, 1>("getAspectRatioScale", "nValue", "hObject"),
    Row<&SetClampedField<&Effects::motionBlurFactor, 0.0f, 1.0f>>("setMotionBlurFactor", "", "hObject, nValue"),
    Row<&GetField<&Effects::motionBlurFactor>>("getMotionBlurFactor", "nValue", "hObject"),
    Row<&SetClampedField<&Effects::velocityBlurFactor, 0.0f, 1.0f>>("setVelocityBlurFactor", "", "hObject, nValue"),
    Row<&GetField<&Effects::velocityBlurFactor>>("getVelocityBlurFactor", "nValue", "hObject"),
    Row<&SetClampedField<&Effects::depthBlurFactor, 0.0f, 1.0f>>("setDepthBlurFactor", "", "hObject, nValue"),
    Row<&GetField<&Effects::depthBlurFactor>>("getDepthBlurFactor", "nValue", "hObject"),
    Row<&SetClampedField<&Effects::depthBlurFocusRangeMin, 0.0f>>("setDepthBlurFocusRangeMin", "", "hObject, nValue"),
    Row<&GetField<&Effects::depthBlurFocusRangeMin>>("getDepthBlurFocusRangeMin", "nValue", "hObject"),
    Row<&SetClampedField<&Effects::depthBlurFocusRangeMax, 0.0f>>("setDepthBlurFocusRangeMax", "", "hObject, nValue"),
    Row<&GetField<&Effects::depthBlurFocusRangeMax>>("getDepthBlurFocusRangeMax", "nValue", "hObject"),
    Row<&SetClampedField<&Effects::distortionFactor, 0.0f, 1.0f>>("setDistortionFactor", "", "hObject, nValue"),
    Row<&GetField<&Effects::distortionFactor>>("getDistortionFactor", "nValue", "hObject"),
    Row<&SetClampedField<&Effects::distortionAmplitude, 0.0f, 1.0f>>("setDistortionAmplitude", "", "hObject, nValue"),
    Row<&GetField<&Effects::distortionAmplitude>>("getDistortionAmplitude", "nValue", "hObject"),
    Row<&SetField<&Effects::distortionFrequency>>("setDistortionFrequency", "", "hObject, nValue"),
    Row<&GetField<&Effects::distortionFrequency>>("getDistortionFrequency", "nValue", "hObject"),
    Row<&SetField<&Effects::distortionTiling>>("setDistortionTiling", "", "hObject, nValue"),
    Row<&GetField<&Effects::distortionTiling>>("getDistortionTiling", "nValue", "hObject"),
};

} // namespace

constexpr ScriptAPIPackage kCameraPackage("camera", kFunctions);

} // namespace Corvane::EngineCore
