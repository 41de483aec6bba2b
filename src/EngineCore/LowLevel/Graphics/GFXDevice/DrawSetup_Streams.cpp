// The vertex side of a pass: skinning on the CPU, and the streams.
#include "EngineCore/LowLevel/Graphics/GFXDevice/DeviceResources.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/DrawSetup.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceCapabilities.h"

namespace Corvane::EngineCore {
namespace {

VertexStream MakeStream(const GFXVertexBuffer& buffer, VertexComponent component, uint32_t firstVertex = 0)
{
    if (!buffer.Has(component))
        return {};
    const uint32_t handle = buffer.GetDeviceHandle();
    return {handle != 0 ? nullptr : buffer.GetData(), handle,
            firstVertex * buffer.GetStride() + uint32_t(buffer.GetOffset(component)), buffer.GetStride()};
}

void Skin(const GFXVertexBuffer& source, std::span<const Matrix44* const> joints, GFXVertexBuffer& skinned)
{
    const uint32_t influenceCount = std::min<uint32_t>(source.GetMaxInfluenceCount(), 4);
    const bool hasColor = source.Has(VertexComponent::Color);

    for (uint32_t i = 0; i < source.GetVertexCount(); ++i) {
        const GFXVertexBuffer::Influences weights = source.GetWeights(i);
        const GFXVertexBuffer::Influences indices = source.GetJointIndices(i);
        const Vector3 restPosition = source.GetPosition(i);
        const Vector3 restNormal = source.GetNormal(i);

        Vector3 position;
        Vector3 normal;
        for (uint32_t k = 0; k < influenceCount && weights[k] != 0; ++k) {
            // A mesh may name a joint that its skeleton lacks.
            if (indices[k] >= joints.size())
                continue;
            const Matrix44& joint = *joints[indices[k]];
            position += joint.TransformPoint(restPosition) * weights[k];
            normal += joint.TransformNormal(restNormal) * weights[k];
        }

        skinned.SetPosition(i, position * (1.0f / 255));
        skinned.SetNormal(i, normal.Normalized());
        skinned.SetTexCoord(i, 0, source.GetTexCoord(i, 0));
        if (hasColor)
            skinned.SetColorRGBA(i, source.GetColorRGBA(i));
    }
}

} // namespace

// A side buffer that is shorter than the vertex buffer would be read past its end, and counts as absent.
bool DrawSetup::CoversVertices(const GFXVertexBuffer* buffer) const
{
    return buffer && (!m_inputs.vertexBuffer || buffer->GetVertexCount() >= m_inputs.vertexBuffer->GetVertexCount());
}

bool DrawSetup::HasColorStream() const
{
    return CoversVertices(m_inputs.colorBuffer) && m_inputs.colorBuffer->Has(VertexComponent::Color);
}

bool DrawSetup::HasTangents() const
{
    return CoversVertices(m_inputs.tangentBuffer);
}

bool DrawSetup::HasLightMap() const
{
    return m_inputs.lightMapTexture && CoversVertices(m_inputs.lightMapBuffer);
}

bool DrawSetup::IsLightMapped() const
{
    const GFXMaterial* material = m_inputs.material;
    return material && material->Has(MaterialFlag::VertexColors) && material->Has(MaterialFlag::LightMapped) &&
           !pass.additive && HasLightMap();
}

void DrawSetup::SkinVertices()
{
    if (m_skinning.valid) {
        m_cpuSkinned = true;
        return;
    }

    const GFXVertexBuffer& source = *m_inputs.vertexBuffer;
    VertexRing& ring = m_resources.GetRing(VertexRingKind::Skinning);
    if (m_inputs.jointMatrices.IsEmpty() || source.IsEmpty() || !ring.Ensure(source.GetVertexCount()))
        return;
    GFXVertexBuffer* skinned = ring.Reserve(source.GetVertexCount());
    if (!skinned)
        return;

    Skin(source, m_inputs.jointMatrices, *skinned);
    ring.Commit();
    m_cpuSkinned = true;
    m_skinning.valid = m_skinning.keep;
}

void DrawSetup::SetupVertexStreams()
{
    GFXDeviceContext& context = Context();
    context.streams = {};
    context.states.colorMaterial = false;
    if (!m_inputs.vertexBuffer)
        return;
    if (m_capabilities.fixedPointVertices)
        m_inputs.vertexBuffer->SetFixedPoint(true);

    const VertexRing& skinning = m_resources.GetRing(VertexRingKind::Skinning);
    const GFXVertexBuffer& source = m_cpuSkinned ? *skinning.GetBuffer() : *m_inputs.vertexBuffer;
    const uint32_t first = m_cpuSkinned ? skinning.GetLastRange().first : 0;
    context.GetStream(Stream::Position) = MakeStream(source, VertexComponent::Position, first);
    context.GetStream(Stream::Normal) = MakeStream(source, VertexComponent::Normal, first);
    context.GetStream(Stream::TexCoord0) = MakeStream(source, VertexComponent::TexCoord0, first);
    if (!m_cpuSkinned)
        context.GetStream(Stream::TexCoord1) = MakeStream(source, VertexComponent::TexCoord1);
    if (m_gpuSkinningEnabled) {
        context.GetStream(Stream::Weights) = MakeStream(source, VertexComponent::Weights);
        context.GetStream(Stream::JointIndices) = MakeStream(source, VertexComponent::JointIndices);
    }

    if (m_inputs.options.useFragmentPrograms && HasTangents())
        context.GetStream(Stream::Tangent) = MakeStream(*m_inputs.tangentBuffer, VertexComponent::Tangent);

    if (IsLightMapped()) {
        GFXVertexBuffer& buffer = *m_inputs.lightMapBuffer;
        if (m_capabilities.fixedPointVertices)
            buffer.SetFixedPoint(true);
        context.GetStream(Stream::LightMapCoord) =
            MakeStream(buffer, TexCoordComponent(buffer.GetLightMapTexCoordSet()));
    }
    SetupColorStream();
}

void DrawSetup::SetupColorStream()
{
    m_colorStreamBound = HasColorStream();

    // The fixed pipeline cannot read a colour stream without showing it.
    if (m_colorStreamBound && !m_inputs.options.useVertexPrograms) {
        const GFXMaterial* material = m_inputs.material;
        const bool onlyForAlpha = material && material->GetEffectMode() == EffectMode::VertexBlend &&
                                  !material->Has(MaterialFlag::VertexColors);
        m_colorStreamBound = !pass.additive && !onlyForAlpha;
    }

    GFXDeviceContext& context = Context();
    context.states.colorMaterial = m_colorStreamBound;
    if (m_colorStreamBound)
        context.GetStream(Stream::Color) = MakeStream(*m_inputs.colorBuffer, VertexComponent::Color);
}

} // namespace Corvane::EngineCore
