// The bounds of a shape, inline for the update of the scene, which bounds every moved shape in every frame. Main thread
// only.
#pragma once

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Core/Math/Lanes.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

namespace Corvane::EngineCore {

// Most shapes are a rigid mesh alone, and are bounded in the frame that moved them.
inline bool ObjectShapeAttributes::ComputeBoundingBoxInline(Box& box) const
{
    const Transform& transform = GetOwner().GetTransform();
    const GFXMesh* mesh = m_meshInstance ? m_meshInstance->GetMesh() : nullptr;
    if (!mesh || !m_curves.IsEmpty() || m_meshInstance->GetSkinningData() || m_meshInstance->IsBillboard() ||
        !transform.IsUpToDate())
        return ComputeGatheredBoundingBox(box);
    box = Lanes::TransformBox(transform.GetGlobalMatrix(), mesh->GetBoxCentre(), mesh->GetBoxHalfSize());
    return true;
}

} // namespace Corvane::EngineCore
