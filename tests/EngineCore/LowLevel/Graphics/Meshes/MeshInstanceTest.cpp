#include "EngineCore/LowLevel/Core/Timer.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "MeshTesting.h"
#include "support/DrivenClock.h"

namespace Corvane::Testing {
namespace {

const Points kTriangle{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
constexpr GFXColor kColor(0x10203040);

ByteBuilder Colors(uint32_t count, uint8_t alpha = 0x40)
{
    ByteBuilder record = VertexRecord(count, 4, 3);
    for (uint32_t i = 0; i < count; ++i)
        record.U8(0x10, 0x20, 0x30, alpha);
    return record;
}

ByteBuilder LightMapUVs(uint32_t count)
{
    return VertexRecord(count, 8, 7).Fill(8 * count, 1);
}

// An empty record stands for an absent entry.
ByteBuilder List(const std::vector<ByteBuilder>& entries)
{
    ByteBuilder list = ByteBuilder().U32(entries.size());
    for (const ByteBuilder& entry : entries)
        list.U8(entry.Size() ? 255 : 0).Raw(entry);
    return list;
}

ByteBuilder Name(std::string_view name)
{
    return ByteBuilder().Str(name);
}

ByteBuilder Record(int version, const ByteBuilder& materials, const ByteBuilder& colors, const ByteBuilder& lightMaps)
{
    ByteBuilder record;
    if (version >= 2)
        record.U32(0xFFFFFFFF);
    if (version == 9 || version == 10)
        record.F32(0.5, 9);
    if (version >= 11)
        record.U8(127).Fill(version <= 13 ? 2 : version == 14 ? 1 : 0, 9);
    if (version >= 5)
        record.Section(Name("Pair"));
    if (version >= 4)
        record.Section(materials).Section(colors);
    else
        record.Raw(colors);
    if (version >= 23)
        record.Section(lightMaps);
    return record;
}

// A mesh of two triangles, each a subset, and a material, both known to the resource factory.
class MeshInstances : public MeshFixture {
protected:
    MeshInstances()
    {
        ByteBuilder file = ByteBuilder().Header(2).U32(0, 2);
        file.U32(0, 0)
            .Raw(VertexRecord(kTriangle))
            .U32(0, 0)
            .Raw(VertexRecord(kTriangle))
            .Save(PathOf<GFXMesh>("Pair"));
        mesh = kernel.GetResourceFactory()->GetResource<GFXMesh>("Pair");

        const auto draft = MakeRef<GFXMaterial>();
        draft->SetName("Stone");
        std::filesystem::create_directories(std::filesystem::path(PathOf<GFXMaterial>("Stone")).parent_path());
        EXPECT_TRUE(draft->Save());
        stone = kernel.GetResourceFactory()->GetResource<GFXMaterial>("Stone");
    }

    Ref<GFXVertexBuffer> Buffer(const ByteBuilder& record) { return GFXVertexBuffer::CreateFromFile(Open(record)); }

    Ref<GFXMesh> mesh;
    Ref<GFXMaterial> stone;
    GFXMeshInstance instance;
};

TEST_F(MeshInstances, LoadInEveryVersionAndFailWhenCut)
{
    for (int version = 1; version <= 33; ++version) {
        SCOPED_TRACE(version);
        stone->SetVertexColorEnabled(false);
        stone->SetModified(false);
        const Bytes record = Record(version, List({{}, Name("Stone")}), List({{}, Colors(3)}), List({LightMapUVs(3)}));
        GFXMeshInstance loaded;
        File& file = Open(record);
        ASSERT_TRUE(loaded.Load(file, uint8_t(version)));
        EXPECT_EQ(file.GetRemaining(), 0u);

        EXPECT_EQ(loaded.GetRenderFlags().GetBits(), version < 2 ? 0 : version < 33 ? 0x12 : 0xFFFFFFFF);
        EXPECT_EQ(loaded.GetOpacity(), version < 9 ? 255 : 127);
        EXPECT_EQ(loaded.GetMesh(), version < 5 ? nullptr : mesh.Get());
        EXPECT_EQ(loaded.GetMaterial(1), version < 4 ? nullptr : stone.Get());
        // Up to version 23 colours switch themselves on in the material, and what the material then ignores is dropped.
        EXPECT_EQ(stone->Has(MaterialFlag::VertexColors), version >= 4 && version <= 23);
        EXPECT_EQ(stone->IsModified(), version >= 4 && version <= 23);
        ASSERT_TRUE(loaded.GetColorVB(1));
        EXPECT_EQ(loaded.GetColorVB(1)->GetColorRGBA(2), version >= 5 && version <= 23 ? GFXColor(0x102030FF) : kColor);
        EXPECT_EQ(loaded.GetLightMapVB(0) != nullptr, version >= 24);

        for (size_t size = 0; size < record.size(); ++size)
            EXPECT_FALSE(loaded.Load(Open({record.begin(), record.begin() + size}), uint8_t(version))) << size;
    }
}

TEST_F(MeshInstances, GoOnLoadingPastWhatTheyCannotUse)
{
    const ByteBuilder materials = List({Name(""), Name("Missing"), Name("Stone")});
    const ByteBuilder colors = List({LightMapUVs(3), Colors(2), Colors(3)});
    const ByteBuilder lightMaps = List({VertexRecord(1, 5, 99).Fill(5), LightMapUVs(1), Colors(3)});
    ASSERT_TRUE(instance.Load(Open(Record(33, materials, colors, lightMaps)), 33));

    EXPECT_EQ(instance.GetMaterial(2), stone.Get());
    EXPECT_FALSE(instance.GetColorVB(0) || instance.GetColorVB(2) || instance.GetLightMapVB(0) ||
                 instance.GetLightMapVB(2));
    ASSERT_TRUE(instance.GetColorVB(1) && instance.GetLightMapVB(1));
    EXPECT_EQ(instance.GetColorVB(1)->GetVertexCount(), 3u);
    EXPECT_EQ(instance.GetLightMapVB(1)->GetVertexCount(), 3u);
    for (const char* warning :
         {"Null material name, discarding it.", "Invalid material 'Missing', discarding it.",
          "Could not load mesh instance vertex colors (Pair.msh)",
          "Invalid mesh instance vertex colors : fixed (Pair.msh)",
          "Invalid mesh instance vertex colors : discarded (Pair.msh)", "Could not load mesh instance lightmap UVs."})
        EXPECT_TRUE(log.Contains(warning)) << warning;
}

TEST_F(MeshInstances, SaveOnlyWhatTheirMeshAndMaterialsUse)
{
    stone->SetVertexColorEnabled(true);
    stone->SetCastsDynamicShadows(true);
    const ByteBuilder three = List({Name("Stone"), {}, Name("Stone")});
    ASSERT_TRUE(instance.Load(Open(Record(33, three, List({Colors(3), Colors(3)}), List({LightMapUVs(3)}))), 33));
    EXPECT_EQ(instance.GetShadowCastingMaterialCount(), 2u);
    EXPECT_EQ(Saved(instance), Record(33, List({Name("Stone"), {}}), List({Colors(3, 255), {}}), List({})).Get());
    EXPECT_EQ(instance.GetShadowCastingMaterialCount(), 1u);
}

TEST_F(MeshInstances, PurgeVertexDataByTheMaterial)
{
    const struct {
        bool vertexColors, lightMapped, vertexBlend;
        uint32_t colorLeft; // 0 when the buffer goes
        bool lightMapLeft;
    } cases[] = {
        {false, true, false, 0, false}, {false, false, true, 0x40, false},       {true, true, false, 0, true},
        {true, true, true, 0x40, true}, {true, false, false, 0x102030FF, false}, {true, false, true, 0x10203040, false},
    };
    instance.SetMesh(mesh);
    instance.SetMaterial(0, stone);
    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        stone->SetVertexColorEnabled(test.vertexColors);
        stone->Set(MaterialFlag::LightMapped, test.lightMapped);
        stone->SetEffectMode(test.vertexBlend ? EffectMode::VertexBlend : EffectMode::Base);
        instance.SetColorVB(0, Buffer(Colors(3)));
        instance.SetLightMapVB(0, Buffer(LightMapUVs(3)));
        instance.SetLightMapTexture(MakeRef<GFXTexture>());
        instance.PurgeVertexData();
        EXPECT_EQ(instance.GetColorVB(0) ? instance.GetColorVB(0)->GetColorRGBA(1).rgba : 0, test.colorLeft);
        EXPECT_EQ(instance.HasLightMap(0), test.lightMapLeft);
        EXPECT_EQ(instance.GetLightMapTexture() != nullptr, test.lightMapLeft);
    }
    instance.SetColorVB(0, Buffer(Colors(4)));
    instance.PurgeVertexData();
    EXPECT_FALSE(instance.GetColorVB(0));
}

TEST_F(MeshInstances, CountShadowMaterialsRightEvenWhenOneIsEdited)
{
    stone->SetCastsDynamicShadows(true);
    stone->SetReceivesDynamicShadows(false);
    instance.SetMaterial(3, stone);
    instance.SetMaterial(3, stone);
    EXPECT_EQ(instance.GetShadowCastingMaterialCount(), 1u);
    EXPECT_EQ(instance.GetMaterialCount(), 4u);

    stone->SetCastsDynamicShadows(false);
    stone->SetReceivesDynamicShadows(true);
    instance.SetMaterial(3, nullptr);
    EXPECT_EQ(instance.GetShadowCastingMaterialCount(), 0u);
    EXPECT_EQ(instance.GetShadowReceivingMaterialCount(), 0u);
}

TEST_F(MeshInstances, AreCopiedWithColorsOfTheirOwn)
{
    GFXMeshInstance source;
    ASSERT_TRUE(
        source.Load(Open(Record(33, List({Name("Stone")}), List({{}, Colors(3)}), List({LightMapUVs(3)}))), 33));
    instance.SetMaterial(4, stone);
    ASSERT_TRUE(instance.CopyFrom(&source));
    source.ClearColorsRGB(1);

    EXPECT_EQ(instance.GetMesh(), mesh.Get());
    EXPECT_EQ(instance.GetOpacity(), 127);
    EXPECT_EQ(instance.GetMaterialCount(), 1u);
    EXPECT_EQ(instance.GetColorVB(1)->GetColorRGBA(2), kColor);
    EXPECT_FALSE(instance.GetLightMapVB(0));
}

// Copies of one model are many. One without colours, light maps or overrides holds room for its one material alone.
TEST_F(MeshInstances, ArePlainCopiesThatHoldOnlyTheirMaterials)
{
    GFXMeshInstance source;
    ASSERT_TRUE(source.Load(Open(Record(33, List({Name("Stone")}), List({}), List({}))), 33));
    const size_t before = Memory::GetUsedMemory();
    ASSERT_TRUE(instance.CopyFrom(&source));
    EXPECT_EQ(instance.GetMaterial(0), stone.Get());
    EXPECT_LT(Memory::GetUsedMemory() - before, 32u);
}

TEST_F(MeshInstances, MakeRoomForOverridesAndKeepTheirMapsAlive)
{
    EXPECT_EQ(instance.GetOverriddenOpacity(0), 1.0f);
    instance.SetOverriddenOpacity(5, 2.0f, -1.0f);
    EXPECT_EQ(std::pair(instance.GetOverriddenOpacity(5), instance.GetOverriddenOpacityFactor(5)),
              std::pair(1.0f, 0.0f));
    EXPECT_EQ(instance.GetOverriddenOpacity(4), 0.0f);
    EXPECT_EQ(instance.GetAdditionalBaseMapUVScale(4), Vector2(1, 1));

    // The instance holds the only reference, and the argument lies in the records that are about to move.
    instance.SetOverriddenBaseMap(0, MakeRef<GFXTexture>().Get());
    instance.SetOverriddenBaseMap(0, instance.GetOverriddenBaseMap(0));
    instance.SetOverriddenEffectMap(99, instance.GetOverriddenBaseMap(0));
    EXPECT_EQ(instance.GetOverriddenEffectMapType(99), MapKind::Texture);
    EXPECT_EQ(instance.GetOverriddenBaseMapTexture(0, 0)->GetRefCount(), 2u);
}

TEST_F(MeshInstances, HaveSkinningDataExactlyWhileTheMeshIsSkinned)
{
    const auto skinned =
        LoadFrom<GFXMesh>(ByteBuilder().Header(2).U32(1, 1).U32(0, 0).Raw(VertexRecord(kTriangle)).Str("").Get());
    instance.SetMesh(skinned);
    EXPECT_TRUE(instance.GetSkinningData());
    EXPECT_FALSE(instance.CreateRuntimeDynamicIB(0));
    instance.SetMesh(mesh);
    EXPECT_FALSE(instance.GetSkinningData());
}

TEST_F(MeshInstances, MergeTheirColorsIntoARuntimeBuffer)
{
    instance.SetMesh(mesh);
    instance.SetColorVB(0, Buffer(LightMapUVs(3)));
    EXPECT_EQ(instance.GetRuntimeVB(0), mesh->GetSubset(0)->GetVB());

    // Without a device there is no multitexturing, so the light map is left out.
    instance.SetColorVB(0, Buffer(Colors(2)));
    instance.SetLightMapVB(0, Buffer(LightMapUVs(3)));
    const GFXVertexBuffer& merged = *instance.GetRuntimeVB(0);
    EXPECT_EQ(merged.GetFormat(), GFXVertexFormat::PNCT);
    EXPECT_EQ(merged.GetPosition(2), kTriangle[2]);
    EXPECT_EQ(merged.GetColorRGBA(1), kColor);
    EXPECT_EQ(merged.GetColorRGBA(2), GFXColor());

    const auto other = MakeRef<GFXMesh>();
    *other->AddSubset() = MakeSubset(Points(6));
    instance.SetMesh(other);
    EXPECT_EQ(instance.GetRuntimeVB(0)->GetVertexCount(), 6u);
}

TEST_F(MeshInstances, CullTriangleListsAtFullDetail)
{
    instance.SetMesh(mesh);
    mesh->GetSubset(1)->SetPrimitiveType(PrimitiveType::TriangleStrip);
    EXPECT_FALSE(instance.CreateRuntimeDynamicIB(1));
    ASSERT_TRUE(instance.CreateRuntimeDynamicIB(0));
    EXPECT_FALSE(instance.ChooseIB(0, 0.9f));

    ASSERT_TRUE(instance.UpdateRuntimeDynamicIB(0, BoxFrustum({-Vector3::One(), Vector3::One()}), nullptr));
    EXPECT_EQ(DrawnIndices(*instance.ChooseIB(0, 1)), Indices({0, 1, 2}));
    ASSERT_TRUE(instance.UpdateRuntimeDynamicIB(0, BoxFrustum({{5, 5, 5}, {6, 6, 6}}), nullptr));
    EXPECT_EQ(instance.ChooseIB(0, 1)->GetDrawCount(), 0u);

    instance.SetMesh(MakeRef<GFXMesh>());
    EXPECT_FALSE(instance.GetRuntimeDynamicIB(0));
}

TEST_F(MeshInstances, KnowHowLongAgoTheyWereDrawn)
{
    DrivenClock clock;
    const auto advance = [&](double seconds) {
        clock.Advance(seconds);
        kernel.GetTimer()->Update();
    };
    kernel.GetTimer()->Reset();
    advance(2);
    instance.MarkAsRendered();
    advance(1.5);
    EXPECT_EQ(instance.GetTimeSinceLastRender(), 1.5f);
}

} // namespace
} // namespace Corvane::Testing
