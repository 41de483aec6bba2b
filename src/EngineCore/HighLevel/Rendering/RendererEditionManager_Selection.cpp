// What the editor shows of each selected object: its outline, its bounds, its skeleton, its physics body and joints,
// and the reach of its sounds.
#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/HighLevel/Dynamics/DYNController.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/HighLevel/Rendering/RendererEditionManager.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Sound/SoundController.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

namespace Corvane::EngineCore {

namespace {

constexpr GFXColor kDimmedOutline{0x44444444};
constexpr GFXColor kLastOutline{0x218851FF};
constexpr GFXColor kOtherOutline{0xFFFFFFFF};
constexpr float kOutlineDepthBias = 3;
constexpr float kSmallestSphere = 1e-6f;
constexpr GFXColor kBoxColor{0x008080FF};
constexpr GFXColor kBoneColor{0xFF00FFFF};
constexpr GFXColor kJointNameColor{0xFFFFFFFF};
constexpr float kJointNameHalfHeight = 0.025f;
constexpr float kJointScale = 0.05f;
constexpr float kJointAxesOnScreen = 0.1f;
constexpr GFXColor kIdleBody{0xFF404088};
constexpr GFXColor kMovingBody{0x40FF4088};
constexpr GFXColor kJointColor{0x40FF40FF};
constexpr uint32_t kSoundRings = 8;

using BodyShape = DYNController::Shape;
using JointKind = DYNController::JointKind;
using Layout = DYNController::JointLayout;

// Where the body stands: turned with the object, as the body is, but not scaled.
struct BodyFrame {
    const Transform& transform;
    Quaternion rotation; // as the object is placed

    Vector3 ToGlobal(const Vector3& local) const { return transform.LocalToGlobal(local, {.scale = false}); }
    Vector3 Turn(const Vector3& local) const { return transform.LocalToGlobal(local, TransformParts::Direction()); }
};

void DrawBodyShape(RendererEditionManager& manager, BodyShape kind, const Vector3& sizes, const Vector3& offset,
                   const BodyFrame& frame, GFXColor color)
{
    switch (kind) {
    case BodyShape::Sphere: manager.AddSphereQuery(frame.ToGlobal(offset), sizes.x, color); break;
    case BodyShape::Box:
        manager.AddBoxQuery(frame.ToGlobal(offset), frame.rotation, sizes, color);
        manager.AddBoxCornersQuery(frame.ToGlobal(offset), frame.rotation, sizes, color);
        break;
    case BodyShape::Capsule: {
        // Stored as a float beside the two lengths: 0 is X, 1 is Y and anything else Z.
        const uint8_t axis = Saturate<uint8_t>(sizes.z);
        const Vector3 way = axis == 0 ? Vector3::UnitX() : axis == 1 ? Vector3::UnitY() : Vector3::UnitZ();
        const Vector3 a = frame.ToGlobal(offset - way * (sizes.y * 0.5f));
        const Vector3 b = frame.ToGlobal(offset + way * (sizes.y * 0.5f));
        manager.AddCylinderQuery(a, b, sizes.x, color);
        manager.AddSphereQuery(a, sizes.x, color);
        manager.AddSphereQuery(b, sizes.x, color);
        break;
    }
    default: break;
    }
}

} // namespace

void RendererEditionManager::DrawSelectedObjects()
{
    const SceneEditionManager& edition = *m_scene->GetEditionManager();
    for (const Object* object = edition.GetFirstObject(kAllObjectTypes, false); object;
         object = edition.GetNextObject(object, kAllObjectTypes, false)) {
        if (object->HasType(ObjectType::Shape))
            DrawShapeOutline(*object);
        if (edition.IsFlagSet(kShowBounds)) {
            DrawBoundingSphere(*object);
            DrawBoundingBox(*object);
        }
        if (edition.IsFlagSet(kShowSkeletons | kShowJoints))
            DrawSkeleton(*object);
        DrawDynamicsShapes(*object);
        DrawSoundRanges(*object);
    }
}

void RendererEditionManager::DrawShapeOutline(const Object& object)
{
    const SceneEditionManager& edition = *m_scene->GetEditionManager();
    const GFXColor color = edition.IsSelectionDimmed()                                ? kDimmedOutline
                           : &object == edition.GetLastObject(kAllObjectTypes, false) ? kLastOutline
                                                                                      : kOtherOutline;
    if (m_renderer && m_camera) {
        m_renderer->GetShapeRenderer().DrawObjectFlat(
            *m_camera, object, {.color = color, .outlinePass = true, .depthBias = kOutlineDepthBias});
    }
}

void RendererEditionManager::DrawBoundingSphere(const Object& object)
{
    const Sphere& sphere = object.GetBoundingSphere();
    if (!(sphere.radius >= kSmallestSphere))
        return;
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, false);
    m_device.RemoveAllLights();
    BindSymbolMaterial(Material::BlueGlowing, 255);
    DrawThreeRings(sphere.center, sphere.radius);
}

void RendererEditionManager::DrawBoundingBox(const Object& object)
{
    const Box& box = object.GetBoundingBox();
    const Vector3 center = box.GetCenter();
    const Vector3 half = box.GetSize().Abs() * 0.5f;
    // Around the lower face, then the upper one, each from (-x, -z).
    const auto corner = [&](float x, float y, float z) { return center + Vector3(x * half.x, y * half.y, z * half.z); };
    static constexpr std::array<std::array<float, 2>, 4> kRound{{{-1, -1}, {1, -1}, {1, 1}, {-1, 1}}};
    for (const float y : {-1.0f, 1.0f}) {
        for (size_t i = 0; i < kRound.size(); ++i) {
            const auto& [x0, z0] = kRound[i];
            const auto& [x1, z1] = kRound[(i + 1) % kRound.size()];
            AddLineQuery(corner(x0, y, z0), corner(x1, y, z1), kBoxColor);
        }
    }
    for (const auto& [x, z] : kRound)
        AddLineQuery(corner(x, -1, z), corner(x, 1, z), kBoxColor);
}

float RendererEditionManager::ComputeScreenScale(const Object& camera, const Vector3& point, float k)
{
    const auto* view = camera.GetAttributes<ObjectCameraAttributes>();
    return camera.GetTransform().GetTranslation(Space::Global).DistTo(point) *
           (view ? view->GetViewHeightFactor() : 0) * k;
}

void RendererEditionManager::DrawSkeleton(const Object& object)
{
    const SceneEditionManager& edition = *m_scene->GetEditionManager();
    const auto* shape = object.GetAttributes<ObjectShapeAttributes>();
    const GFXMeshInstance* instance = shape ? shape->GetMeshInstance() : nullptr;
    GFXSkinningData* skinning = instance ? instance->GetSkinningData() : nullptr;
    const GFXSkeleton* skeleton = skinning ? skinning->GetSkeleton() : nullptr;
    if (!skeleton || !edition.IsObjectShown(object) || !skinning->SetUpdateMode(GFXSkinningData::UpdateMode::Read))
        return;

    const Object* camera = m_scene->GetCurrentCamera();
    const auto* view = camera ? camera->GetAttributes<ObjectCameraAttributes>() : nullptr;
    const Matrix44& global = object.GetTransform().GetGlobalMatrix();
    const uint8_t count = skinning->GetJointCount();
    for (uint8_t a = 0; a < count; ++a) {
        const GFXSkinningData::Joint& joint = skinning->GetJointAt(a);
        Matrix44 local;
        local.Set(joint.translation, joint.rotation, kJointScale);
        const Matrix44 frame = local * global;
        const Vector3 at = global.TransformPoint(joint.translation);

        if (edition.IsFlagSet(kShowSkeletons) && joint.parentIndex < count)
            AddLineQuery(at, global.TransformPoint(skinning->GetJointAt(joint.parentIndex).translation), kBoneColor);
        if (edition.IsFlagSet(kShowJoints) && view && view->GetFrustum().IsInside(at, 0)) {
            const Vector3 seen = view->ProjectPoint(at);
            // The skeleton outlives the pass, so the name may be kept by pointer.
            const char* name = a < skeleton->GetJointCount() ? skeleton->GetJointAt(a).name.CStr() : "";
            AddTextQuery(name, {seen.x, seen.y}, kJointNameHalfHeight, kJointNameColor);
            const Vector3 origin = frame.GetTranslation();
            const float length = ComputeScreenScale(*camera, origin, kJointAxesOnScreen);
            static constexpr std::array<GFXColor, 3> kAxisColors{GFXColor{0xFF0000FF}, GFXColor{0x00FF00FF},
                                                                 GFXColor{0x0000FFFF}};
            for (size_t axis = 0; axis < kAxisColors.size(); ++axis)
                AddLineQuery(origin, origin + frame.GetRow(axis).Normalized() * length, kAxisColors[axis]);
        }
    }
    skinning->Update();
}

void RendererEditionManager::DrawDynamicsShapes(const Object& object)
{
    const auto* body = object.GetController<DYNController>();
    if (!body)
        return;
    const GFXColor color = body->IsIdle() ? kIdleBody : kMovingBody;
    const Transform& transform = object.GetTransform();
    const BodyFrame frame{transform, transform.GetRotation(Space::Global)};
    const Vector3 position = transform.GetTranslation(Space::Global);
    if (body->GetShape() == BodyShape::Composite) {
        for (const DYNController::Geom& part : body->GetCompositeParts())
            DrawBodyShape(*this, part.kind, part.sizes, body->GetOffset() + part.offset, frame, color);
    } else {
        DrawBodyShape(*this, body->GetShape(), body->GetSizes(), body->GetOffset(), frame, color);
    }

    const auto& joints = body->GetJoints();
    for (uint32_t i = 0; i < joints.GetCount(); ++i) {
        const DYNController::Joint& joint = joints.GetAt(i);
        const Vector3 anchor = frame.ToGlobal(joint.GetVector(Layout::kAnchor));
        if (joint.kind == JointKind::Ball) {
            AddLineQuery(position, anchor, kJointColor);
            if (joint.other)
                AddLineQuery(anchor, joint.other->GetTransform().GetTranslation(Space::Global), kJointColor);
        } else if (joint.kind == JointKind::Hinge2) {
            const float reach = object.GetBoundingBox().GetSize().Length() * 0.5f;
            AddSphereQuery(anchor, 0.05f * reach, kJointColor);
            for (const uint8_t axis : {Layout::kAxis1, Layout::kAxis2})
                AddLineQuery(anchor, anchor + frame.Turn(joint.GetVector(axis)) * (reach / 3), kJointColor);
        }
    }
}

// Rings at the reference distance and seven steps beyond, each one reference distance over the rolloff factor
// further, and fading as the sound does.
void RendererEditionManager::DrawSoundRanges(const Object& object)
{
    const auto* sound = object.GetController<SoundController>();
    if (!sound || !sound->IsSpatializationEnabled())
        return;
    const float a = sound->GetSpatializationReferenceDistance();
    const float b = sound->GetSpatializationRolloffFactor();
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, false);
    m_device.RemoveAllLights();
    GFXMaterial& material = BindSymbolMaterial(Material::TealGlowing, 255);
    const Vector3 position = object.GetTransform().GetTranslation(Space::Global);
    for (uint32_t i = 0; i < kSoundRings; ++i) {
        const float r = a + float(i) * a * Math::InvIfNotNull(b);
        const float gain = std::min(1.0f, std::max(0.0f, a / (a + (r - a) * b)));
        material.SetOpacity(Saturate<uint8_t>(255 * gain));
        DrawThreeRings(position, r);
    }
    material.SetOpacity(255);
}

} // namespace Corvane::EngineCore
