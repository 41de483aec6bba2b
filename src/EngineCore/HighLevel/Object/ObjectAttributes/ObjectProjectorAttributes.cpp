#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectProjectorAttributes.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTextureClip.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionProjectors = 38;
constexpr float kSmallestFieldOfView = 0.001f;
constexpr float kSmallestClipDistance = 0.001f;

} // namespace

void ObjectProjectorAttributes::SetFieldOfView(float angle)
{
    m_lens.fieldOfView = Math::Clamp(angle, kSmallestFieldOfView, Math::kTwoPi);
    OnLensChanged();
}

void ObjectProjectorAttributes::SetMinClipDistance(float distance)
{
    m_lens.minClipDistance = std::max(kSmallestClipDistance, distance);
    OnLensChanged();
}

void ObjectProjectorAttributes::SetMaxClipDistance(float distance)
{
    m_lens.maxClipDistance = distance;
    OnLensChanged();
}

void ObjectProjectorAttributes::OnLensChanged()
{
    UpdateProjectionMatrix();
    GetOwner().InvalidateBoundingVolumes();
}

void ObjectProjectorAttributes::UpdateProjectionMatrix()
{
    if (HasOption(Option::Orthographic)) {
        const Vector2 half = Vector2(m_lens.orthographicSize * m_lens.aspectRatio, m_lens.orthographicSize) * 0.5f;
        m_projection.SetOrthographicProjection(-half, half, m_lens.minClipDistance, m_lens.maxClipDistance);
    } else {
        m_projection.SetPerspectiveProjection(m_lens.fieldOfView * m_lens.aspectRatio, m_lens.fieldOfView,
                                              m_lens.minClipDistance, m_lens.maxClipDistance);
    }
    UpdateFrustum();
}

void ObjectProjectorAttributes::UpdateFrustum()
{
    m_frustum.Set(GetOwner().GetTransform().GetInverseGlobalMatrix(), m_projection);
}

void ObjectProjectorAttributes::SetMap(MapSlot map)
{
    m_map = std::move(map);
    m_mapKind = m_map.GetKind();
}

void ObjectProjectorAttributes::SetMapTexture(GFXTexture* texture)
{
    SetMap(texture);
}

void ObjectProjectorAttributes::SetMapTextureClip(GFXTextureClip* clip)
{
    SetMap(clip);
}

void ObjectProjectorAttributes::SetMapRenderMap(GFXRenderMap* map)
{
    SetMap(map);
}

void ObjectProjectorAttributes::TransferFields(File& file)
{
    file.Transfer(m_options, m_lens.minClipDistance, m_lens.maxClipDistance, m_lens.aspectRatio, m_lens.fieldOfView,
                  m_lens.orthographicSize, m_color, m_blendKind, m_mapKind);
}

bool ObjectProjectorAttributes::Load(File& file, uint8_t version)
{
    if (version < kVersionProjectors)
        return true;
    return TransferSection(file, [&] {
        ClearMap();
        TransferFields(file);
        const auto name = file.Read<String>();
        if (const auto type = GetResourceType(m_mapKind))
            m_map = Resource::GetFactory().GetReferencedResource(*type, name);
        UpdateProjectionMatrix();
    });
}

bool ObjectProjectorAttributes::Save(File& file)
{
    return TransferSection(file, [&] {
        TransferFields(file);
        file << (m_map ? m_map.GetResource()->GetNameForSave() : String());
    });
}

bool ObjectProjectorAttributes::Copy(const Object& source)
{
    if (const auto* projector = source.GetAttributes<ObjectProjectorAttributes>()) {
        m_options = projector->m_options;
        m_lens = projector->m_lens;
        m_color = projector->m_color;
        m_blendKind = projector->m_blendKind;
        m_projection = projector->m_projection;
        m_frustum = projector->m_frustum;
        SetMap(projector->m_map);
    }
    return true;
}

bool ObjectProjectorAttributes::SearchReferencedResources(ResourceSearch& search) const
{
    return search.Add(m_map.GetResource());
}

bool ObjectProjectorAttributes::ComputeBoundingBox(Box& box) const
{
    const auto& planes = m_frustum.planes;
    // Where a degenerate lens has no corner, the projector's own position stands in.
    const Vector3 position = GetOwner().GetTransform().GetTranslation(Space::Global);
    for (size_t i = 0; i < Box::kCornerCount; ++i) {
        const Plane& end = planes[i & 4 ? Frustum::kFar : Frustum::kNear];
        Vector3 corner;
        if (!end.ComputeIntersectionPoint(planes[i & 2 ? Frustum::kTop : Frustum::kBottom],
                                          planes[i & 1 ? Frustum::kRight : Frustum::kLeft], corner))
            corner = position;
        if (i == 0)
            box = {corner, corner};
        else
            box.Extend(corner);
    }
    return true;
}

} // namespace Corvane::EngineCore
