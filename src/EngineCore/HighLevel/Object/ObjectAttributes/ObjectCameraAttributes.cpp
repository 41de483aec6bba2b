#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionLens = 19;
constexpr uint8_t kVersionRenderMap = 27;
constexpr uint8_t kVersionPostEffects = 36;
constexpr uint8_t kVersionVelocityBlur = 39;

bool ProjectsFullView(const ObjectCameraAttributes::Lens& lens)
{
    return Math::IsNearZero(lens.windowMin.x) && Math::IsNearZero(lens.windowMin.y) &&
           Math::IsNearZero(lens.windowMax.x - 1.0f) && Math::IsNearZero(lens.windowMax.y - 1.0f);
}

} // namespace

ObjectCameraAttributes::ObjectCameraAttributes(Object& owner) : ObjectAttributes(owner) {}

ObjectCameraAttributes::~ObjectCameraAttributes() = default;

void ObjectCameraAttributes::SetRenderMap(GFXRenderMap* renderMap)
{
    m_renderMap = renderMap;
}

void ObjectCameraAttributes::ComputeProjectionMatrix(float screenRatio, int16_t screenRotation)
{
    const bool sideways = screenRotation == 90 || screenRotation == -90;
    BuildPerspective(sideways ? Math::InvIfNotNull(screenRatio) : screenRatio);

    // The perspective is that of the user's upright view; the finished image is then turned onto the screen.
    if (sideways || screenRotation == 180) {
        const float angle = Math::kHalfPi * float(screenRotation / 90);
        m_projection = m_projection * Matrix44::CreateRotation(Quaternion::FromEulerAngles(0.0f, 0.0f, angle));
    }
    OnObjectUpdate();
}

void ObjectCameraAttributes::ComputeProjectionMatrix(const GFXDevice& device)
{
    std::optional<float> ratio;
    if (m_renderMap)
        ratio = 1.0f;
    else if (const GFXRenderTarget* target = device.GetRenderTarget())
        ratio = target->GetViewportRatio();
    if (ratio)
        ComputeProjectionMatrix(*ratio, device.GetOptions().screenRotation);
}

void ObjectCameraAttributes::BuildPerspective(float screenRatio)
{
    const float halfAngle = m_lens.fieldOfView;
    const float widthFactor = halfAngle * m_lens.aspectRatioScale * screenRatio;
    const float zNear = m_lens.minViewDistance;
    const float zFar = m_lens.maxViewDistance;

    if (!ProjectsFullView(m_lens))
        m_projection.SetSubPerspectiveProjection(widthFactor, halfAngle, zNear, zFar, m_lens.windowMin.x,
                                                 m_lens.windowMin.y, m_lens.windowMax.x, m_lens.windowMax.y);
    else if (!Math::IsNearZero(m_lens.eyeShift))
        m_projection.SetStereoPerspectiveProjection(widthFactor, halfAngle, zNear, zFar, zNear * m_lens.eyeShift,
                                                    m_lens.convergenceDistance);
    else
        m_projection.SetPerspectiveProjection(widthFactor, halfAngle, zNear, zFar);
}

void ObjectCameraAttributes::OnObjectUpdate()
{
    const Transform& transform = GetOwner().GetTransform();
    const Quaternion rotation = transform.GetRotation(Space::Global);
    const Vector3 position = transform.GetTranslation(Space::Global);

    // The scale goes in as it is, not inverted.
    m_view.Set(-rotation.TransformVector(position), rotation.Conjugate(), transform.GetScale());
    m_inverseView.SetInverse(m_view);
    m_viewProjection = m_view * m_projection;
    m_inverseViewProjection.SetInverse(m_viewProjection);
    m_viewHeightFactor = 2.0f * std::tan(m_lens.fieldOfView);
    m_inverseViewHeightFactor = Math::InvIfNotNull(m_viewHeightFactor);
    m_frustum.Set(m_view, m_projection);
}

float ObjectCameraAttributes::ComputeScreenSize(const Box& box) const
{
    return ComputeScreenSize(Sphere{box.GetCenter(), box.GetSize().Length() * 0.5f});
}

float ObjectCameraAttributes::ComputeScreenSize(const Sphere& sphere) const
{
    return ComputeScreenSize(sphere.radius, GetOwner().SqrDistTo(sphere.center));
}

bool ObjectCameraAttributes::Load(File& file, uint8_t version)
{
    return TransferSection(file, [&] { TransferFields(file, version); });
}

bool ObjectCameraAttributes::Save(File& file)
{
    return TransferSection(file, [&] { TransferFields(file, Object::kRecordVersion); });
}

void ObjectCameraAttributes::TransferFields(File& file, uint8_t version)
{
    if (version >= kVersionLens)
        file.Transfer(m_lens.fieldOfView, m_lens.minViewDistance, m_lens.maxViewDistance);
    if (version >= kVersionRenderMap)
        TransferRenderMap(file);

    PostEffects& effects = m_postEffects;
    if (version >= kVersionPostEffects) {
        file.Transfer(effects.motionBlurFactor, effects.depthBlurFactor, effects.depthBlurFocusRangeMin,
                      effects.depthBlurFocusRangeMax, effects.distortionFactor, effects.distortionAmplitude,
                      effects.distortionFrequency, effects.distortionTiling);
    }
    if (version >= kVersionVelocityBlur)
        file.Transfer(effects.velocityBlurFactor);
}

void ObjectCameraAttributes::TransferRenderMap(File& file)
{
    String name = m_renderMap ? m_renderMap->GetNameForSave() : String();
    file.Transfer(name);
    if (!file.IsReadOnly() || name.IsEmpty())
        return;
    m_renderMap = Resource::GetFactory().GetReferencedResource<GFXRenderMap>(name);
    if (!m_renderMap)
        Log::WarningF(LogCategory::LoadSave, "Could not load render map : '%s'", name.CStr());
}

bool ObjectCameraAttributes::Copy(const Object& source)
{
    if (const auto* camera = source.GetAttributes<ObjectCameraAttributes>()) {
        m_lens.fieldOfView = camera->m_lens.fieldOfView;
        m_lens.minViewDistance = camera->m_lens.minViewDistance;
        m_lens.maxViewDistance = camera->m_lens.maxViewDistance;
        m_renderMap = camera->m_renderMap;
        m_postEffects = camera->m_postEffects;
    }
    return true;
}

bool ObjectCameraAttributes::SearchReferencedResources(ResourceSearch& search) const
{
    return search.Add(m_renderMap);
}

bool ObjectCameraAttributes::ComputeBoundingBox(Box& box) const
{
    box = {};
    return true;
}

} // namespace Corvane::EngineCore
