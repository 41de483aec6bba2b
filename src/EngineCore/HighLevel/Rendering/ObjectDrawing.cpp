#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Core/Math/Frustum.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

#include <optional>

namespace Corvane::EngineCore {

float GetClippingFade(const Object& object)
{
    std::optional<float> fade;
    for (const Object* link = &object; link; link = link->GetParent()) {
        if (!link->HasFlag(ObjectFlag::DistanceClipping))
            continue;
        if (link->GetClippingOpacity() < Math::kEpsilon)
            return 0;
        fade = fade.value_or(link->GetClippingOpacity());
    }
    return fade.value_or(1);
}

GFXMeshInstance* FindMeshInstance(const Object& object)
{
    const auto* shape = object.GetAttributes<ObjectShapeAttributes>();
    GFXMeshInstance* instance = shape ? shape->GetMeshInstance() : nullptr;
    return instance && instance->GetMesh() ? instance : nullptr;
}

bool ShowsWith(const GFXMeshInstance& instance, uint32_t subset, MaterialFlag flag)
{
    const GFXMaterial* material = instance.GetMaterial(subset);
    if (!material || !material->Has(flag))
        return false;
    const GFXMeshInstance::OverriddenParams& overrides = instance.GetOverriddenParams(subset);
    return Math::Lerp(material->GetOpacity() / 255.0f, overrides.opacity, overrides.opacityFactor) > Math::kEpsilon;
}

bool IsSubsetInFrustum(const GFXMeshSubset& subset, const Transform& transform, const Frustum& frustum)
{
    const Matrix44& toWorld = transform.GetGlobalMatrix();
    const Box& box = subset.GetBoundingBox();
    return frustum.IsInside(toWorld.TransformPoint(box.GetCenter()), 0) || frustum.IsInside(toWorld.TransformBox(box));
}

Matrix44 ComputeModelMatrix(const Object& camera, const Object& object, const GFXMeshInstance& instance)
{
    const Transform& transform = object.GetTransform();
    if (!instance.IsBillboard())
        return transform.GetGlobalMatrix();

    Vector3 scale = transform.GetScale();
    if (transform.GetParent() && transform.HasFlag(Transform::kInheritsScale))
        scale *= transform.GetParent()->GetUniformScale();

    const Vector3 position = transform.GetTranslation(Space::Global);
    const Vector3 eye = camera.GetTransform().GetTranslation(Space::Global);
    Matrix44 billboard;
    if (instance.GetRenderFlags().Has(MeshRenderFlag::SphericalBillboard))
        billboard.SetSphericalBillboard(position, eye, camera.GetTransform().GetYAxis(Space::Global), scale);
    else
        billboard.SetCylindricalBillboard(position, eye, transform.GetYAxis(Space::Global), scale);
    return billboard;
}

void SetModelMatrix(GFXDevice& device, const Object& object)
{
    const Transform& transform = object.GetTransform();
    device.SetModelMatrix(transform.GetGlobalMatrix(), &transform.GetInverseGlobalMatrix());
}

void SetupSkinning(GFXDevice& device, GFXMeshInstance& instance, const GFXMeshSubset& subset)
{
    Array<const Matrix44*>& matrices = device.GetInputs().jointMatrices;
    matrices.RemoveAll();

    GFXSkinningData* skinning = instance.GetSkinningData();
    if (!skinning || !instance.GetMesh()->IsSkinned() || !subset.HasJoints())
        return;

    if (skinning->SetUpdateMode(GFXSkinningData::UpdateMode::Read)) {
        for (const GFXMeshSubset::GFXJointInfo& joint : subset.GetJoints())
            matrices.Add(&skinning->GetSkinningMatrix(joint.jointIndex));
    }
    skinning->Update();
}

void BindPlainGeometry(GFXDevice& device, const GFXMeshSubset& subset, float screenSize)
{
    device.SetPrimitiveType(subset.GetPrimitiveType());
    device.SetVertexBuffer(subset.GetVB());
    device.SetIndexBuffer(subset.GetLODIB(screenSize));
    device.SetColorVertexBuffer(nullptr);
    device.SetTangentVertexBuffer(nullptr);
    device.SetLightMapVertexBuffer(nullptr);
    device.SetLightMapTexture(nullptr);
}

} // namespace Corvane::EngineCore
