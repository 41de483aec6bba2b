#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"

#include "EngineCore/LowLevel/Resource/ResourceField.h"

namespace Corvane::EngineCore {

void GFXPolygonTrailInstance::SetTrail(GFXPolygonTrail* trail)
{
    if (trail == m_trail)
        return;
    m_trail = trail;
    if (trail && !trail->GetSettings().flags.Has(TrailFlag::AutoStart))
        Stop();
}

void GFXPolygonTrailInstance::Pause()
{
    m_paused = true;
    if (m_pointCount != 0)
        GetNewestPoint().breakAfter = true;
}

void GFXPolygonTrailInstance::Stop()
{
    m_paused = m_resetPending = true;
    m_pointCount = 0;
}

void GFXPolygonTrailInstance::Reset()
{
    m_firstPoint = m_pointCount = 0;
    m_timeSinceLastPoint = 0.0f;
    m_resetPending = false;
    const Vector3 first = ToWorld(m_anchor0);
    m_boundingBox = {first, first};
    m_boundingBox.Extend(ToWorld(m_anchor1));
}

bool GFXPolygonTrailInstance::RunOneFrame(float elapsed)
{
    const uint16_t capacity = m_trail ? m_trail->GetSettings().maxPointCount : 0;
    if (capacity == 0 || capacity != m_ring.GetCount()) {
        FreePoints();
        if (capacity != 0 && m_ring.Resize(capacity))
            Reset();
    } else if (m_resetPending) {
        Reset();
    } else {
        Advance(elapsed);
    }
    return m_pointCount != 0;
}

void GFXPolygonTrailInstance::FreePoints()
{
    m_ring.RemoveAll(true);
    m_firstPoint = m_pointCount = 0;
}

void GFXPolygonTrailInstance::Advance(float elapsed)
{
    if (!m_paused)
        AddPoint(elapsed);
    for (uint32_t i = 0; i < m_pointCount; ++i)
        GetPoint(i).age += elapsed;
    while (m_pointCount != 0 && GetPoint(0).age > m_trail->GetSettings().pointLifeTime)
        DropOldestPoint();
    if (m_pointCount == 0)
        return;

    // Between two recordings the ribbon's leading edge stays on the object.
    if (GFXPolygonTrailSegment& newest = GetNewestPoint(); !m_paused && !newest.breakAfter) {
        newest.anchor0 = ToWorld(m_anchor0);
        newest.anchor1 = ToWorld(m_anchor1);
    }
    UpdateBoundingBox(elapsed);
}

// The leading edge, which the new point now is, gets its anchors afterwards.
void GFXPolygonTrailInstance::AddPoint(float elapsed)
{
    m_timeSinceLastPoint += elapsed;
    if (m_timeSinceLastPoint <= m_trail->GetSettings().pointInterval)
        return;
    m_timeSinceLastPoint = 0.0f;
    if (m_pointCount == m_ring.GetCount())
        DropOldestPoint();
    GetPoint(m_pointCount++) = {};
}

void GFXPolygonTrailInstance::DropOldestPoint()
{
    m_firstPoint = (m_firstPoint + 1) % m_ring.GetCount();
    --m_pointCount;
}

void GFXPolygonTrailInstance::UpdateBoundingBox(float blend)
{
    Box sampled = {GetPoint(0).anchor0, GetPoint(0).anchor0};
    for (int i = 0; i < kBoxSampleCount; ++i) {
        const GFXPolygonTrailSegment& point = GetPoint(DrawSampleIndex(m_pointCount));
        sampled.Extend(point.anchor0);
        sampled.Extend(point.anchor1);
    }
    BlendBoundingBox(sampled, blend);
}

bool GFXPolygonTrailInstance::Load(File& file)
{
    const FileSection section(file);
    if (!section)
        return false;
    Ref<GFXPolygonTrail> trail;
    file >> Spare<uint8_t>() >> trail >> m_anchor0 >> m_anchor1;
    if (trail)
        SetTrail(trail);
    return trail && !file.HasOverrun();
}

bool GFXPolygonTrailInstance::Save(File& file) const
{
    const FileSection section(file);
    file << kRecordVersion << m_trail << m_anchor0 << m_anchor1;
    return bool(section);
}

} // namespace Corvane::EngineCore
