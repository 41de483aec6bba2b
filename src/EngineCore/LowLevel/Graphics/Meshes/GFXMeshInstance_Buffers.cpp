#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

namespace Corvane::EngineCore {
namespace {

using enum VertexComponent;

constexpr uint32_t kMaxCulledVertexCount = 65534;
constexpr uint8_t kCullingTreeDepth = 32;

const GFXDeviceCapabilities& GetDeviceCapabilities()
{
    static constexpr GFXDeviceCapabilities kNoDevice;
    const GFXDevice* device = GFXContext::Get().device;
    return device ? device->GetCapabilities() : kNoDevice;
}

template <class Edit>
void EditColors(GFXVertexBuffer* colors, Edit edit)
{
    if (!colors)
        return;
    const BufferLock lock(*colors, LockMode::Write);
    for (uint32_t i = 0; lock && i < colors->GetVertexCount(); ++i)
        colors->SetColorRGBA(i, edit(colors->GetColorRGBA(i)));
}

GFXVertexFormat ChooseRuntimeFormat(uint32_t extraTexCoordSets, bool skinned, bool reversed)
{
    using Format = GFXVertexFormat;
    constexpr std::array kRigid{Format::PNCT, Format::PNCT2, Format::PNCT3};
    constexpr std::array kSkinned{Format::PNCTW, Format::PNCT2W, Format::PNCT3W};
    const Format format = (skinned ? kSkinned : kRigid)[extraTexCoordSets];
    return reversed && format == Format::PNCT ? Format::TCNP : format;
}

// As far as both buffers reach; nothing when either lacks its component.
void CopyComponent(GFXVertexBuffer& to, VertexComponent toComponent, const GFXVertexBuffer& from,
                   VertexComponent fromComponent)
{
    if (!to.Has(toComponent) || !from.Has(fromComponent))
        return;
    const uint32_t count = std::min(to.GetVertexCount(), from.GetVertexCount());
    for (uint32_t i = 0; i < count; ++i)
        std::memcpy(to.GetComponent(i, toComponent), from.GetComponent(i, fromComponent),
                    GetComponentSize(toComponent));
}

} // namespace

void GFXMeshInstance::StoreStream(VertexBuffers& list, uint32_t subset, GFXVertexBuffer* buffer)
{
    if (!MakeRoom(list, subset) || list[subset] == buffer)
        return;
    list[subset] = buffer;
    if (!buffer && std::ranges::none_of(list, &Ref<GFXVertexBuffer>::Get))
        list.RemoveAll(true);
}

void GFXMeshInstance::SetColorVB(uint32_t subset, GFXVertexBuffer* buffer)
{
    if ((buffer || m_lists) && (!buffer || buffer->GetFormat() == GFXVertexFormat::Color) && MakeLists())
        StoreStream(m_lists->colorVBs, subset, buffer);
}

void GFXMeshInstance::SetLightMapVB(uint32_t subset, GFXVertexBuffer* buffer)
{
    if ((buffer || m_lists) && (!buffer || buffer->GetFormat() == GFXVertexFormat::TexCoord) && MakeLists())
        StoreStream(m_lists->lightMapVBs, subset, buffer);
}

void GFXMeshInstance::SetColorsOpaque(uint32_t subset)
{
    EditColors(GetColorVB(subset),
               [](GFXColor color) { return GFXColor::FromBytes(color.GetR(), color.GetG(), color.GetB()); });
}

void GFXMeshInstance::ClearColorsRGB(uint32_t subset)
{
    EditColors(GetColorVB(subset), [](GFXColor color) { return GFXColor::FromBytes(0, 0, 0, color.GetA()); });
}

void GFXMeshInstance::CopyColorVBs(const GFXMeshInstance& other)
{
    RemoveColorVBs();
    const VertexBuffers& sources = other.GetLists().colorVBs;
    if (sources.IsEmpty() || !MakeLists())
        return;
    for (const GFXVertexBuffer* source : sources) {
        Ref<GFXVertexBuffer> copy;
        if (source)
            copy = GFXVertexBuffer::Create(source->GetFormat(), source->GetUsage(), source->GetVertexCount());
        if (copy)
            copy->CopyFrom(source, 0, 0, source->GetVertexCount());
        m_lists->colorVBs.Add(std::move(copy));
    }
}

void GFXMeshInstance::PurgeVertexData()
{
    if (!m_mesh)
        return;
    bool anyColors = false;
    bool anyLightMap = false;
    for (uint32_t subset = 0; subset < m_mesh->GetSubsetCount(); ++subset) {
        PurgeSubset(subset);
        anyColors |= GetColorVB(subset) != nullptr;
        anyLightMap |= GetLightMapVB(subset) != nullptr;
    }
    if (!anyColors)
        RemoveColorVBs();
    if (!anyLightMap) {
        RemoveLightMapVBs();
        SetLightMapTexture(nullptr);
    }
}

void GFXMeshInstance::PurgeSubset(uint32_t subset)
{
    const GFXMaterial* material = GetMaterial(subset);
    const bool prelit = material && material->Has(MaterialFlag::VertexColors);
    const bool usesLightMap = prelit && material->Has(MaterialFlag::LightMapped);
    const bool usesRGB = prelit && !usesLightMap;
    const bool usesAlpha = material && material->GetEffectMode() == EffectMode::VertexBlend;

    if (const GFXVertexBuffer* colors = GetColorVB(subset)) {
        const GFXVertexBuffer* vertices = FindSubset(subset)->GetVB();
        const bool fits = !vertices || vertices->GetVertexCount() == colors->GetVertexCount();
        if (!fits || (!usesRGB && !usesAlpha))
            SetColorVB(subset, nullptr);
        else if (!usesRGB)
            ClearColorsRGB(subset);
        else if (!usesAlpha)
            SetColorsOpaque(subset);
    }
    if (!usesLightMap && GetLightMapVB(subset))
        SetLightMapVB(subset, nullptr);
}

GFXVertexBuffer* GFXMeshInstance::GetRuntimeVB(uint32_t subset)
{
    const GFXMeshSubset* part = FindSubset(subset);
    GFXVertexBuffer* own = part ? part->GetVB() : nullptr;
    const bool needsMerging = own && (own->Has(TexCoord1) || GetColorVB(subset) || HasLightMap(subset));
    return needsMerging && CreateRuntimeVB(subset) ? m_lists->runtimeVBs[subset].Get() : own;
}

bool GFXMeshInstance::CreateRuntimeVB(uint32_t subset)
{
    const GFXMeshSubset* part = FindSubset(subset);
    if (!part || !part->GetVB() || !MakeLists() || !MakeRoom(m_lists->runtimeVBs, subset))
        return false;
    Ref<GFXVertexBuffer>& runtime = m_lists->runtimeVBs[subset];
    if (runtime)
        return true;

    const GFXDeviceCapabilities& capabilities = GetDeviceCapabilities();
    const GFXVertexBuffer& source = *part->GetVB();
    const GFXVertexBuffer* lightMap = capabilities.multiTextureCombine ? GetLightMapVB(subset) : nullptr;
    const bool secondSet = capabilities.multiTextureCombine && source.Has(TexCoord1);
    const GFXVertexFormat format =
        ChooseRuntimeFormat(secondSet + (lightMap != nullptr), source.Has(Weights), capabilities.reversedVertexFormats);

    runtime = GFXVertexBuffer::Create(format, BufferUsage::Static, source.GetVertexCount());
    if (!runtime)
        return false;
    GFXVertexBuffer& merged = *runtime;
    const BufferLock lock(merged, LockMode::Write);

    // The mesh's own colours are left out: an instance is coloured by its colour buffer alone.
    for (const VertexComponent component : {Position, Normal, TexCoord0, TexCoord1, Weights, JointIndices})
        CopyComponent(merged, component, source, component);
    if (const GFXVertexBuffer* colors = GetColorVB(subset))
        CopyComponent(merged, Color, *colors, Color);
    if (capabilities.swappedColorChannels) {
        for (uint32_t i = 0; i < merged.GetVertexCount(); ++i)
            std::swap(merged.GetComponent(i, Color)[0], merged.GetComponent(i, Color)[2]);
    }
    if (lightMap) {
        merged.SetLightMapTexCoordSet(secondSet ? 2 : 1);
        CopyComponent(merged, TexCoordComponent(merged.GetLightMapTexCoordSet()), *lightMap, TexCoord0);
    }
    return true;
}

// Spares the first frame the work.
void GFXMeshInstance::PrepareRuntimeVBs()
{
    if (!m_mesh || !GetDeviceCapabilities().mergedInstanceBuffers)
        return;
    for (uint32_t subset = 0; subset < m_mesh->GetSubsetCount(); ++subset)
        GetRuntimeVB(subset);
}

bool GFXMeshInstance::CreateRuntimeDynamicIB(uint32_t subset)
{
    // Skinned vertices leave the positions that the tree is built from.
    GFXMeshSubset* part = FindSubset(subset);
    if (!part || !part->GetVB() || m_skinningData || part->GetPrimitiveType() != PrimitiveType::TriangleList)
        return false;
    if (GetRuntimeDynamicIB(subset))
        return true;
    if (part->GetVertexCount() > kMaxCulledVertexCount || !MakeLists() || !MakeRoom(m_lists->runtimeDynamicIBs, subset))
        return false;
    if (!part->GetCullingTree() && !part->BuildCullingTree(kCullingTreeDepth))
        return false;

    Ref<GFXIndexBuffer>& indices = m_lists->runtimeDynamicIBs[subset];
    indices = GFXIndexBuffer::Create(GFXIndexBuffer::k16Bit, BufferUsage::Dynamic, part->GetCornerCount());
    if (indices)
        indices->SetDrawCount(0);
    return indices != nullptr;
}

bool GFXMeshInstance::UpdateRuntimeDynamicIB(uint32_t subset, const Frustum& frustum, const Matrix44* toMeshSpace)
{
    const GFXMeshSubset* part = FindSubset(subset);
    const GFXCullingTree* tree = part ? part->GetCullingTree() : nullptr;
    return tree && tree->Query(GetRuntimeDynamicIB(subset), frustum, toMeshSpace);
}

} // namespace Corvane::EngineCore
