#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXEffectPasses.h"

#include "EngineCore/LowLevel/Graphics/Effects/GFXParticle.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/PassGeometry.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kRadiansPerAngleUnit = Math::kTwoPi / GFXParticle::kFullTurn;

// 0x80 is full intensity: a back end that has no combiner to double the colours gets them doubled.
GFXColor ToVertexColor(GFXColor color, float opacity, const GFXDeviceCapabilities& capabilities)
{
    const uint8_t alpha = Saturate<uint8_t>(color.GetA() * opacity);
    if (capabilities.NeedsDoubledColors())
        color += color;
    color.SetA(alpha);
    return color;
}

struct ParticleAxes {
    Vector3 right;
    Vector3 up;
    Vector3 spin;
};

ParticleAxes GetAxes(const DrawInputs& inputs, const ParticleStyle& style)
{
    ParticleAxes axes{inputs.camera.right, inputs.camera.up, inputs.camera.forward};
    if (style.groundAligned)
        axes = {Vector3::UnitZ(), Vector3::UnitX(), Vector3::UnitY()};
    if (style.localSpace) {
        for (Vector3* axis : {&axes.right, &axes.up, &axes.spin})
            *axis = inputs.GetAuxModel().TransformNormal(*axis);
    }
    return axes;
}

// `life` runs from 0 at a point's birth to 1 at its end.
GFXColor GetTrailColor(const TrailSettings& trail, float life)
{
    const float middle = trail.middleColorPosition / 255.0f;
    const bool young = life < middle;
    const float t = young ? life / middle : (life - middle) * Math::InvIfNotNull(1 - middle);
    const Vector4 color =
        Math::Lerp(trail.colors[young ? 0 : 1].ToVector4(), trail.colors[young ? 1 : 2].ToVector4(), t);
    return {color.x, color.y, color.z, color.w};
}

// Visits the trail's cross-sections, oldest first, each with its texture coordinate and whether the ribbon ends there.
void ForEachSection(const GFXPolygonTrailInstance& instance, auto visit)
{
    const std::span<const GFXPolygonTrailSegment> ring = instance.GetRing();
    const uint32_t count = instance.GetPointCount();
    const bool textureFollowsPoints = instance.GetTrail()->GetSettings().flags.Has(TrailFlag::TextureFollowsPoints);
    for (uint32_t order = 0; order < count; ++order) {
        const size_t slot = (instance.GetFirstPoint() + order) % ring.size();
        const GFXPolygonTrailSegment& point = ring[slot];
        visit(point, textureFollowsPoints ? float(slot) / float(ring.size()) : float(order) / float(count),
              point.breakAfter);

        // Where the ring starts over the coordinate falls back to 0, so that section is there twice.
        if (textureFollowsPoints && slot + 1 == ring.size() && order + 1 < count && !point.breakAfter)
            visit(ring.front(), 1.0f, false);
    }
}

} // namespace

void GFXEffectPasses::DrawParticles(std::span<const GFXParticle> particles, const ParticleStyle& style)
{
    const auto count = uint32_t(
        std::min<size_t>(particles.size(), VertexWriter::GetQuadCapacity(m_device, VertexRingKind::Particles)));
    VertexWriter writer(m_device, VertexRingKind::Particles, count * VertexWriter::GetQuadSize(m_device));
    if (!writer)
        return;

    const ParticleAxes axes = GetAxes(m_device.GetInputs(), style);
    for (const GFXParticle& particle : particles.first(count)) {
        Vector3 right = axes.right * particle.size;
        Vector3 up = axes.up * particle.size;
        if (style.rotating) {
            const float angle = particle.angle * kRadiansPerAngleUnit;
            right = right.RotateAroundVector(axes.spin, angle);
            up = up.RotateAroundVector(axes.spin, angle);
        }
        const Vector3& center = particle.position;
        writer.AddQuad({center - right - up, center + right - up, center + right + up, center - right + up},
                       ToVertexColor(particle.color, style.opacity, m_device.GetCapabilities()));
    }
    SetupDraw(style.additive);
    BindPassTexture(m_device, style.texture);
    writer.DrawQuads();
}

void GFXEffectPasses::DrawTrail(const GFXPolygonTrailInstance& instance, float opacity)
{
    const GFXPolygonTrail* trail = instance.GetTrail();
    if (!trail || instance.GetPointCount() == 0)
        return;
    VertexWriter writer(m_device, VertexRingKind::Trails, 2 * instance.GetPointCount() + 2);
    if (!writer)
        return;

    const TrailSettings& settings = trail->GetSettings();
    ForEachSection(instance, [&](const GFXPolygonTrailSegment& point, float v, bool) {
        const float life = Math::Clamp(point.age / settings.pointLifeTime, 0, 1);
        const GFXColor color = ToVertexColor(GetTrailColor(settings, life), opacity, m_device.GetCapabilities());
        const Vector3 inset = (point.anchor1 - point.anchor0) * (life * (1 - settings.endWidth) / 2);
        writer.Add(point.anchor0 + inset, color, {0, v});
        writer.Add(point.anchor1 - inset, color, {1, v});
    });
    VertexRange strip{writer.Commit().first, 0};

    SetupDraw(settings.flags.Has(TrailFlag::Additive));
    BindPassTexture(m_device, trail->GetTexture());
    m_device.SetPrimitiveType(PrimitiveType::TriangleStrip);
    const auto drawStrip = [&] {
        if (strip.count > 2)
            m_device.DriverDrawPrimitives(strip);
        strip = {strip.first + strip.count, 0};
    };
    ForEachSection(instance, [&](const GFXPolygonTrailSegment&, float, bool ends) {
        strip.count += 2;
        if (ends)
            drawStrip();
    });
    drawStrip();
}

} // namespace Corvane::EngineCore
