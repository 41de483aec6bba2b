// A mesh placed on one object, with everything that may differ from one placement to the next: materials and their
// overrides, vertex colours, light-map coordinates and the skeleton's pose. Owned by the object's shape; main thread
// only.
//
// The per-subset lists are independent of the mesh and may be shorter or longer than its list of subsets. Setters make
// room, and getters answer null or the neutral value beyond the end.
#pragma once

#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXRenderable.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXSkinningData.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

namespace Corvane::EngineCore {

// For the renderer; the instance only keeps them, unnamed bits included.
enum class MeshRenderFlag : uint32_t {
    Occluder = 0x1, // drawn before the occlusion queries
    SphericalBillboard = 0x2,
    AxialBillboard = 0x10,
};

class GFXMeshInstance final : public GFXRenderable {
public:
    // What one subset changes about its material. A factor says how far its value replaces the material's; for the
    // colours the factor is the alpha.
    struct OverriddenParams {
        struct UVTransform {
            Vector2 offset;
            Vector2 scale{1.0f, 1.0f};
            Vector3 rotation; // the centre's u and v, then the angle
        };

        GFXColor emissive;
        GFXColor ambient;
        GFXColor diffuse;
        GFXColor specular;
        std::array<MapSlot, kMaterialMapCount> maps;
        float opacity = 0.0f;
        float opacityFactor = 0.0f;
        float alphaRef = 0.0f;
        float alphaRefFactor = 0.0f;
        UVTransform baseMapUV;
        UVTransform effectMapUV;
        float effectIntensity = 0.0f;
        float effectIntensityFactor = 0.0f;
        float normalMapIntensity = 0.0f;
        float normalMapIntensityFactor = 0.0f;
    };

    GFXMeshInstance() = default;
    GFXMeshInstance(const GFXMeshInstance&) = delete;
    GFXMeshInstance& operator=(const GFXMeshInstance&) = delete;

    // Takes the flags, the opacity, the mesh, the materials and a copy of the vertex colours.
    bool CopyFrom(const GFXMeshInstance* other);

    GFXMesh* GetMesh() const { return m_mesh; }
    // What was set per subset stays; only the runtime buffers, made from the old mesh, go.
    void SetMesh(GFXMesh* mesh);

    // Null unless the mesh is skinned.
    GFXSkinningData* GetSkinningData() const { return m_skinningData; }
    bool UpdateSkinningData();

    Flags<MeshRenderFlag> GetRenderFlags() const { return m_renderFlags; }
    void SetRenderFlags(Flags<MeshRenderFlag> flags) { m_renderFlags = flags; }
    void SetRenderFlag(MeshRenderFlag flag, bool on) { m_renderFlags.Set(flag, on); }
    bool IsBillboard() const
    {
        return m_renderFlags.HasAny({MeshRenderFlag::SphericalBillboard, MeshRenderFlag::AxialBillboard});
    }

    uint8_t GetOpacity() const { return m_opacity; }
    void SetOpacity(uint8_t opacity) { m_opacity = opacity; }

    // Materials.
    uint32_t GetMaterialCount() const { return m_materials.GetCount(); }
    GFXMaterial* GetMaterial(uint32_t subset) const
    {
        return subset < GetMaterialCount() ? m_materials[subset].material.Get() : nullptr;
    }
    void SetMaterial(uint32_t subset, GFXMaterial* material);
    void RemoveAllMaterials() { TruncateMaterials(0); }
    // By the switches that each material had when it was assigned.
    uint32_t GetShadowCastingMaterialCount() const { return m_castingCount; }
    uint32_t GetShadowReceivingMaterialCount() const { return m_receivingCount; }

    // Overrides.
    bool HasOverriddenParams() const { return !GetLists().overrides.IsEmpty(); }
    uint32_t GetOverriddenParamsCount() const { return GetLists().overrides.GetCount(); }
    const OverriddenParams& GetOverriddenParams(uint32_t subset) const
    {
        const Array<OverriddenParams>& overrides = GetLists().overrides;
        return subset < overrides.GetCount() ? overrides[subset] : kNoOverrides;
    }
    bool ReserveOverriddenParams(uint32_t subset);
    void RemoveAllOverriddenParams()
    {
        if (m_lists)
            m_lists->overrides.RemoveAll();
    }

    GFXColor GetOverriddenEmissive(uint32_t subset) const { return GetOverriddenParams(subset).emissive; }
    GFXColor GetOverriddenAmbient(uint32_t subset) const { return GetOverriddenParams(subset).ambient; }
    GFXColor GetOverriddenDiffuse(uint32_t subset) const { return GetOverriddenParams(subset).diffuse; }
    GFXColor GetOverriddenSpecular(uint32_t subset) const { return GetOverriddenParams(subset).specular; }
    void SetOverriddenEmissive(uint32_t subset, GFXColor color);
    void SetOverriddenAmbient(uint32_t subset, GFXColor color);
    void SetOverriddenDiffuse(uint32_t subset, GFXColor color);
    void SetOverriddenSpecular(uint32_t subset, GFXColor color);

    float GetOverriddenOpacity(uint32_t subset) const { return GetOverriddenParams(subset).opacity; }
    float GetOverriddenOpacityFactor(uint32_t subset) const { return GetOverriddenParams(subset).opacityFactor; }
    float GetOverriddenAlphaRef(uint32_t subset) const { return GetOverriddenParams(subset).alphaRef; }
    float GetOverriddenAlphaRefFactor(uint32_t subset) const { return GetOverriddenParams(subset).alphaRefFactor; }
    float GetOverriddenEffectIntensity(uint32_t subset) const { return GetOverriddenParams(subset).effectIntensity; }
    float GetOverriddenEffectIntensityFactor(uint32_t subset) const
    {
        return GetOverriddenParams(subset).effectIntensityFactor;
    }
    float GetOverriddenNormalMapIntensityFactor(uint32_t subset) const
    {
        return GetOverriddenParams(subset).normalMapIntensityFactor;
    }
    // Values and factors are clamped to [0, 1].
    void SetOverriddenOpacity(uint32_t subset, float opacity, float factor);
    void SetOverriddenAlphaRef(uint32_t subset, float alphaRef, float factor);
    void SetOverriddenEffectIntensity(uint32_t subset, float intensity, float factor);

    const MapSlot& GetOverriddenMap(uint32_t subset, MaterialMap map) const
    {
        return GetOverriddenParams(subset).maps[size_t(map)];
    }
    const MapSlot& GetOverriddenBaseMap(uint32_t subset) const { return GetOverriddenMap(subset, MaterialMap::Base); }
    const MapSlot& GetOverriddenEffectMap(uint32_t subset) const
    {
        return GetOverriddenMap(subset, MaterialMap::Effect);
    }
    const MapSlot& GetOverriddenNormalMap(uint32_t subset) const
    {
        return GetOverriddenMap(subset, MaterialMap::Normal);
    }
    const MapSlot& GetOverriddenSpecularMap(uint32_t subset) const
    {
        return GetOverriddenMap(subset, MaterialMap::Specular);
    }
    MapKind GetOverriddenBaseMapType(uint32_t subset) const { return GetOverriddenBaseMap(subset).GetKind(); }
    MapKind GetOverriddenEffectMapType(uint32_t subset) const { return GetOverriddenEffectMap(subset).GetKind(); }
    MapKind GetOverriddenNormalMapType(uint32_t subset) const { return GetOverriddenNormalMap(subset).GetKind(); }
    MapKind GetOverriddenSpecularMapType(uint32_t subset) const { return GetOverriddenSpecularMap(subset).GetKind(); }
    GFXTexture* GetOverriddenBaseMapTexture(uint32_t subset, float time) const
    {
        return GetOverriddenBaseMap(subset).GetTexture(time);
    }
    void SetOverriddenMap(uint32_t subset, MaterialMap map, MapSlot source);
    void SetOverriddenBaseMap(uint32_t subset, const MapSlot& source)
    {
        SetOverriddenMap(subset, MaterialMap::Base, source);
    }
    void SetOverriddenEffectMap(uint32_t subset, const MapSlot& source)
    {
        SetOverriddenMap(subset, MaterialMap::Effect, source);
    }
    void SetOverriddenNormalMap(uint32_t subset, const MapSlot& source)
    {
        SetOverriddenMap(subset, MaterialMap::Normal, source);
    }
    void SetOverriddenSpecularMap(uint32_t subset, const MapSlot& source)
    {
        SetOverriddenMap(subset, MaterialMap::Specular, source);
    }

    Vector2 GetAdditionalBaseMapUVOffset(uint32_t subset) const { return GetOverriddenParams(subset).baseMapUV.offset; }
    Vector2 GetAdditionalBaseMapUVScale(uint32_t subset) const { return GetOverriddenParams(subset).baseMapUV.scale; }
    Vector3 GetAdditionalBaseMapUVRotation(uint32_t subset) const
    {
        return GetOverriddenParams(subset).baseMapUV.rotation;
    }
    Vector2 GetAdditionalEffectMapUVOffset(uint32_t subset) const
    {
        return GetOverriddenParams(subset).effectMapUV.offset;
    }
    Vector2 GetAdditionalEffectMapUVScale(uint32_t subset) const
    {
        return GetOverriddenParams(subset).effectMapUV.scale;
    }
    Vector3 GetAdditionalEffectMapUVRotation(uint32_t subset) const
    {
        return GetOverriddenParams(subset).effectMapUV.rotation;
    }
    void SetAdditionalBaseMapUVOffset(uint32_t subset, Vector2 offset);
    void SetAdditionalBaseMapUVScale(uint32_t subset, Vector2 scale);
    void SetAdditionalBaseMapUVRotation(uint32_t subset, Vector3 rotation);
    void SetAdditionalEffectMapUVOffset(uint32_t subset, Vector2 offset);
    void SetAdditionalEffectMapUVScale(uint32_t subset, Vector2 scale);
    void SetAdditionalEffectMapUVRotation(uint32_t subset, Vector3 rotation);

    // Vertex colours. The setter ignores a buffer of any format but Color.
    GFXVertexBuffer* GetColorVB(uint32_t subset) const { return Find(GetLists().colorVBs, subset); }
    void SetColorVB(uint32_t subset, GFXVertexBuffer* buffer);
    void RemoveColorVBs()
    {
        if (m_lists)
            m_lists->colorVBs.RemoveAll();
    }
    void SetColorsOpaque(uint32_t subset);
    void ClearColorsRGB(uint32_t subset);

    // Light maps. The setter ignores a buffer of any format but TexCoord.
    GFXVertexBuffer* GetLightMapVB(uint32_t subset) const { return Find(GetLists().lightMapVBs, subset); }
    void SetLightMapVB(uint32_t subset, GFXVertexBuffer* buffer);
    void RemoveLightMapVBs()
    {
        if (m_lists)
            m_lists->lightMapVBs.RemoveAll();
    }
    GFXTexture* GetLightMapTexture() const { return m_lightMapTexture; }
    void SetLightMapTexture(GFXTexture* texture);
    // Holds from the first texture on, even after that has been taken away again.
    bool WasLightMapAssigned() const { return m_lightMapAssigned; }
    bool HasLightMap(uint32_t subset) const { return m_lightMapAssigned && GetLightMapVB(subset); }
    bool HasLightMaps() const { return m_lightMapAssigned && !GetLists().lightMapVBs.IsEmpty(); }

    // Drops the colours and light-map coordinates that the materials do not use.
    void PurgeVertexData();

    // For a device that draws from a single buffer: the subset's vertices with the instance's colours and light-map
    // coordinates merged in, or the subset's own buffer when there is nothing to merge. Made once and not refreshed.
    GFXVertexBuffer* GetRuntimeVB(uint32_t subset);
    bool CreateRuntimeVB(uint32_t subset);
    void RemoveRuntimeVBs()
    {
        if (m_lists)
            m_lists->runtimeVBs.RemoveAll();
    }

    // Culling triangle by triangle: an index buffer that each frame's update fills with what is in view.
    // Only for triangle lists that are not skinned.
    GFXIndexBuffer* GetRuntimeDynamicIB(uint32_t subset) const { return Find(GetLists().runtimeDynamicIBs, subset); }
    bool CreateRuntimeDynamicIB(uint32_t subset);
    bool UpdateRuntimeDynamicIB(uint32_t subset, const Frustum& frustum, const Matrix44* toMeshSpace);
    void RemoveRuntimeDynamicIBs()
    {
        if (m_lists)
            m_lists->runtimeDynamicIBs.RemoveAll(true);
    }

    // The indices to draw with at that level of detail; null when the vertices are drawn in order.
    GFXIndexBuffer* ChooseIB(uint32_t subset, float lodFactor) const
    {
        return ChooseIB(subset, FindSubset(subset), lodFactor);
    }
    // The same, with the mesh's subset of that number at hand.
    GFXIndexBuffer* ChooseIB(uint32_t subset, const GFXMeshSubset* part, float lodFactor) const
    {
        if (GFXIndexBuffer* culled = GetRuntimeDynamicIB(subset); culled && !(lodFactor < 1.0f))
            return culled;
        return part ? part->GetLODIB(lodFactor) : nullptr;
    }

    // The record has no version of its own and takes that of the object's record around it. Missing resources and
    // unusable buffers are only warned about; a record that is cut short fails.
    [[nodiscard]] bool Load(File& file, uint8_t version);
    [[nodiscard]] bool Save(File& file);

private:
    // Both clamped to [0, 1]; nothing changes without the room for the subset's record.
    void SetOverriddenValueAndFactor(uint32_t subset, float OverriddenParams::*valueField,
                                     float OverriddenParams::*factorField, float value, float factor);
    // One part of the base or the effect map's transform; nothing changes without the room for the subset's record.
    template <class T>
    void SetAdditionalMapUV(uint32_t subset, OverriddenParams::UVTransform OverriddenParams::*map,
                            T OverriddenParams::UVTransform::*part, T value)
    {
        if (ReserveOverriddenParams(subset))
            (m_lists->overrides[subset].*map).*part = value;
    }

    // The switches are remembered so that the counts come out right when a shared material is edited later.
    struct MaterialEntry {
        Ref<GFXMaterial> material;
        bool castsShadows = false;
        bool receivesShadows = false;
    };
    using VertexBuffers = Array<Ref<GFXVertexBuffer>>;
    struct StreamKind;

    // The per-subset lists that most placements leave empty. They come with the first item of any of them.
    struct Lists {
        Array<OverriddenParams> overrides;
        VertexBuffers colorVBs;
        VertexBuffers lightMapVBs;
        VertexBuffers runtimeVBs;
        Array<Ref<GFXIndexBuffer>> runtimeDynamicIBs;
    };
    static const Lists kNoLists;

    // Read in every frame, so without a test.
    const Lists& GetLists() const { return *m_readLists; }
    // Null when memory is exhausted.
    Lists* MakeLists();

    static const OverriddenParams kNoOverrides;
    static const StreamKind kColorStreams;
    static const StreamKind kLightMapStreams;

    template <class T>
    static T* Find(const Array<Ref<T>>& list, uint32_t subset)
    {
        return subset < list.GetCount() ? list[subset].Get() : nullptr;
    }
    template <class T>
    static bool MakeRoom(Array<T>& list, uint32_t subset)
    {
        return subset < list.GetCount() || list.AddEmpty(size_t(subset) + 1 - list.GetCount()) != kNoIndex;
    }

    GFXMeshSubset* FindSubset(uint32_t subset) const { return m_mesh ? m_mesh->GetSubset(subset) : nullptr; }
    void TruncateMaterials(uint32_t count);
    void PurgeSubset(uint32_t subset);
    void CopyColorVBs(const GFXMeshInstance& other);
    static void StoreStream(VertexBuffers& list, uint32_t subset, GFXVertexBuffer* buffer);

    void ReadAppearance(File& file, uint8_t version);
    void ReadMesh(File& file);
    void ReadMaterials(File& file);
    void ReadStreams(File& file, const StreamKind& kind);
    Ref<GFXVertexBuffer> ReadStream(File& file, uint32_t subset, const StreamKind& kind) const;
    void MigrateVertexColors();
    void PrepareRuntimeVBs();
    void WriteMesh(File& file) const;
    void WriteMaterials(File& file);
    bool WriteStreams(File& file, const StreamKind& kind);

    // What the scene's passes read of every instance comes first.
    Ref<GFXMesh> m_mesh;
    Array<MaterialEntry> m_materials;
    const Lists* m_readLists = &kNoLists; // the own ones once there are any
    Ref<GFXSkinningData> m_skinningData;
    Ref<GFXTexture> m_lightMapTexture;
    Flags<MeshRenderFlag> m_renderFlags;
    uint8_t m_opacity = 255;
    bool m_lightMapAssigned = false;
    uint32_t m_castingCount = 0;
    uint32_t m_receivingCount = 0;
    Owned<Lists> m_lists;
};

} // namespace Corvane::EngineCore
