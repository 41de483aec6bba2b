// One running trail, owned by an object's sfx attributes: two anchors on the object, recorded at intervals into a ring
// of cross-sections that age and expire. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Graphics/Effects/GFXEffectInstance.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrail.h"

namespace Corvane::EngineCore {

// In world space.
struct GFXPolygonTrailSegment {
    bool breakAfter = false; // the ribbon is not joined to the next point
    float age = 0.0f;        // seconds
    Vector3 anchor0;
    Vector3 anchor1;
};

class GFXPolygonTrailInstance final : public GFXEffectInstance {
public:
    GFXPolygonTrail* GetTrail() const { return m_trail; }
    // Stops the instance unless the trail starts automatically.
    void SetTrail(GFXPolygonTrail* trail);

    // In the object's frame.
    const Vector3& GetAnchor0() const { return m_anchor0; }
    const Vector3& GetAnchor1() const { return m_anchor1; }
    void SetAnchor0(const Vector3& anchor) { m_anchor0 = anchor; }
    void SetAnchor1(const Vector3& anchor) { m_anchor1 = anchor; }

    // Records no more points, and leaves a gap before those that follow a later Start.
    void Pause();
    // The ribbon vanishes at once.
    void Stop();
    void Reset();

    // Whether any point lives.
    bool RunOneFrame(float elapsed);

    // The live points, oldest first, are the GetPointCount slots from GetFirstPoint on, wrapping at the ring's end.
    std::span<const GFXPolygonTrailSegment> GetRing() const { return m_ring; }
    uint32_t GetFirstPoint() const { return m_firstPoint; }
    uint32_t GetPointCount() const { return m_pointCount; }

    // False when the record names no trail that can be loaded.
    [[nodiscard]] bool Load(File& file);
    [[nodiscard]] bool Save(File& file) const;
    bool SearchReferencedResources(ResourceSearch& search) const { return search.Visit(m_trail); }

private:
    GFXPolygonTrailSegment& GetPoint(uint32_t index) { return m_ring[(m_firstPoint + index) % m_ring.GetCount()]; }
    GFXPolygonTrailSegment& GetNewestPoint() { return GetPoint(m_pointCount - 1); }
    void FreePoints();
    void Advance(float elapsed);
    void AddPoint(float elapsed);
    void DropOldestPoint();
    void UpdateBoundingBox(float blend);

    Ref<GFXPolygonTrail> m_trail;
    Array<GFXPolygonTrailSegment> m_ring;
    uint32_t m_firstPoint = 0;
    uint32_t m_pointCount = 0;
    float m_timeSinceLastPoint = 0.0f;
    Vector3 m_anchor0;
    Vector3 m_anchor1 = -Vector3::UnitZ();
};

} // namespace Corvane::EngineCore
