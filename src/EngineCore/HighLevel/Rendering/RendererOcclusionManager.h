// Finds the objects that lie behind occluding shapes, by drawing their boxes inside the device's occlusion queries and
// reading the answers a frame or more later. It never waits for one. On a device without queries nothing is occluded.
// Owned by the renderer; main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"

namespace Corvane::EngineCore {

class Object;

class RendererOcclusionManager {
public:
    explicit RendererOcclusionManager(GFXDevice& device);
    RendererOcclusionManager(const RendererOcclusionManager&) = delete;
    ~RendererOcclusionManager();

    void SetEnabled(bool enabled) { m_enabled = enabled; }

    // A main view calls these four in this order, the last once its occluders are drawn.
    void CollectResults();
    void AddCandidate(Object& object)
    {
        if (TakesCandidates())
            m_candidates.Add(&object);
    }
    // Both hold from CollectResults to the next one.
    bool TakesCandidates() const { return IsSupported() && !m_resultsPending; }
    bool MayOccludeAny() const { return m_enabled && !m_hiddenCounts.IsEmpty(); }
    void MarkOccluderVisible() { m_occluderSeen |= !m_resultsPending; }
    void IssueQueries();

    bool IsOccluded(const Object& object) const
    {
        return MayOccludeAny() && GetHiddenCount(&object) >= kBatchesToOcclude;
    }

private:
    // One answer may be an accident of the moment.
    static constexpr uint32_t kBatchesToOcclude = 2;

    bool IsSupported() const { return m_device.GetCapabilities().occlusionQueries; }
    uint32_t GetHiddenCount(const void* object) const;
    void ShuffleCandidates();
    void QueryCandidates();
    void DrawQueryBox(const Object& object);

    GFXDevice& m_device;
    Ref<GFXMesh> m_boxMesh;
    Ref<GFXMaterial> m_material;

    bool m_enabled = true;
    bool m_occluderSeen = false;
    bool m_resultsPending = false;
    uint32_t m_resumeIndex = 0; // the first unread result

    // The keys of both tables are objects that may be gone, and are never followed.
    PointerHashTable<uint32_t> m_hiddenCounts; // batches in a row that saw nothing of the object
    PointerHashTable<uint32_t> m_queried;      // the open batch, with each object's query
    Array<uint32_t> m_queryPool;
    Array<Object*> m_candidates;
};

} // namespace Corvane::EngineCore
