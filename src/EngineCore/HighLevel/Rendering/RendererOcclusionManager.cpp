#include "EngineCore/HighLevel/Rendering/RendererOcclusionManager.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Rendering/DeviceScopes.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshGenerator.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

RendererOcclusionManager::RendererOcclusionManager(GFXDevice& device)
    : m_device(device),
      m_boxMesh(Resource::GetFactory().CreateTemporaryResource<GFXMesh>()),
      m_material(Resource::GetFactory().CreateTemporaryResource<GFXMaterial>())
{
    GFXMeshSubset* box = m_boxMesh && m_material ? m_boxMesh->AddSubset() : nullptr;
    if (!box || !GFXMeshGenerator::GetInstance().GenerateBox(*box, Vector3::One(), Vector3::Zero())) {
        m_boxMesh = nullptr;
        return;
    }
    m_material->Set(MaterialFlag::DepthWrite, false);
    m_material->SetTwoSided(true);
}

RendererOcclusionManager::~RendererOcclusionManager()
{
    for (uint32_t query : m_queryPool)
        m_device.DestroyOcclusionQuery(query);
}

uint32_t RendererOcclusionManager::GetHiddenCount(const void* object) const
{
    const uint32_t* count = m_hiddenCounts.Get(object);
    return count ? *count : 0;
}

void RendererOcclusionManager::CollectResults()
{
    if (IsSupported() && !m_queried.IsEmpty()) {
        m_device.GetContext().Flush();
        for (; m_resumeIndex < m_queried.GetCount(); ++m_resumeIndex) {
            uint32_t samples = 0;
            m_resultsPending = !m_device.GetOcclusionQueryResult(m_queried.GetAt(m_resumeIndex), samples);
            if (m_resultsPending)
                return;

            const void* object = m_queried.GetKeyAt(m_resumeIndex);
            if (samples != 0)
                m_hiddenCounts.Remove(object);
            else if (uint32_t* count = m_hiddenCounts.Get(object))
                *count = std::min(*count + 1, kBatchesToOcclude);
            else
                m_hiddenCounts.Add(object, 1);
        }
    }

    m_queried.RemoveAll();
    m_occluderSeen = m_resultsPending = false;
    m_resumeIndex = 0;
}

void RendererOcclusionManager::IssueQueries()
{
    if (m_resultsPending)
        return;

    if (m_enabled && m_occluderSeen && m_boxMesh && !m_candidates.IsEmpty()) {
        ShuffleCandidates();
        QueryCandidates();
    }
    m_candidates.RemoveAll();

    // What is not asked about again counts as visible.
    for (uint32_t i = m_hiddenCounts.GetCount(); i-- > 0;) {
        if (const void* object = m_hiddenCounts.GetKeyAt(i); !m_queried.Contains(object))
            m_hiddenCounts.Remove(object);
    }
}

// So that a device that runs out of queries does not always leave out the same objects.
void RendererOcclusionManager::ShuffleCandidates()
{
    const uint32_t count = m_candidates.GetCount();
    for (uint32_t i = 0; i < count; ++i)
        m_candidates.Swap(i, std::min(Saturate<uint32_t>(Math::Rand01() * count), count - 1));
}

void RendererOcclusionManager::QueryCandidates()
{
    const bool needsPrograms = !m_device.GetCapabilities().fixedFunctionPipeline;
    const ScopedValue vertexPrograms(m_device.GetOptions().useVertexPrograms, needsPrograms);
    const ScopedValue fragmentPrograms(m_device.GetOptions().useFragmentPrograms, needsPrograms);

    m_device.ReleaseAllBindings();
    m_device.ResetMaterialOverrides();
    m_device.GetContext().ClearStagesFrom(0);
    m_device.GetInputs().fog.enabled = false;
    m_device.SetMaterial(m_material);
    BindPlainGeometry(m_device, *m_boxMesh->GetSubset(0), 1);
    m_device.SetColorWriteEnable(false);
    m_device.SetDepthTestAndWriteEnable(true, false);

    for (const Object* object : m_candidates) {
        if (m_queried.Contains(object))
            continue;
        if (uint32_t created = 0; m_queried.GetCount() == m_queryPool.GetCount() &&
                                  (!m_device.CreateOcclusionQuery(created) || m_queryPool.Add(created) == kNoIndex))
            break;

        const uint32_t query = m_queryPool[m_queried.GetCount()];
        if (m_device.BeginOcclusionQuery(query)) {
            DrawQueryBox(*object);
            m_queried.Add(object, query);
            m_device.EndOcclusionQuery(query);
        }
    }

    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, true);
}

void RendererOcclusionManager::DrawQueryBox(const Object& object)
{
    const Box& box = object.GetBoundingBox();
    Matrix44 model;
    model.Set(box.GetCenter(), Quaternion(), box.GetSize());
    m_device.SetModelMatrix(model, nullptr);
    m_device.DrawPrimitives();
}

} // namespace Corvane::EngineCore
