#include "TerrainFixture.h"

#include "support/MathMatchers.h"
#include "support/SceneTesting.h"

#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/LowLevel/Core/Math/Ray3.h"

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;

class TerrainFileTest : public KernelFixture {
protected:
    // Where the chunk tree's payload starts: after the version byte and five sub-sections.
    static size_t FindTreePayload(const Bytes& bytes)
    {
        size_t at = 1;
        for (int section = 0; section < 5; ++section) {
            uint32_t size;
            std::memcpy(&size, &bytes[at], 4);
            at += 4 + size;
        }
        return at + 4;
    }

    Terrain terrain;
};

TEST_F(TerrainFileTest, AFourByFourTiltedPlaneHasTwentyOneNodesAndItsGround)
{
    ASSERT_TRUE(LoadTerrain(terrain, TiltedGrid().Build()));
    EXPECT_TRUE(log.Contains("Terrain loaded (16 chunks, 21 nodes, 3 levels)"));
    EXPECT_EQ(terrain.GetChunkCount(), 16u);
    EXPECT_EQ(terrain.GetGridWidth(), 4);
    EXPECT_EQ(terrain.GetGridHeight(), 4);
    EXPECT_THAT(terrain.GetBoundingBox().min, IsNear(Vector3(0, 2, 0)));
    EXPECT_THAT(terrain.GetBoundingBox().max, IsNear(Vector3(128, TiltedPlane(128, 128), 128)));

    const TerrainChunkTree& tree = terrain.GetChunkTree();
    ASSERT_EQ(tree.GetNodeCount(), 21u);
    EXPECT_EQ(tree.GetDepth(), 3u);
    EXPECT_THAT(tree.GetRoots(), ElementsAre(0u));
    EXPECT_THAT(tree.GetNodeAt(0).children, ElementsAre(1u, 2u, 3u, 4u));
    // Child 1 holds the rows of larger z: its first chunk is the third row's first.
    EXPECT_EQ(tree.GetNodeAt(tree.GetNodeAt(2).children[0]).chunk, 8u);

    const Vector3 up = Vector3(-0.1f, 1, -0.05f).Normalized();
    for (float x = 0; x <= 128; x += 6.7f) {
        for (float z = 0; z <= 128; z += 5.3f) {
            float height = -1;
            Vector3 normal;
            ASSERT_TRUE(terrain.GetHeightAndNormalAt(x, z, height, normal));
            EXPECT_NEAR(height, TiltedPlane(x, z), 0.01f) << x << ", " << z;
            EXPECT_THAT(normal, IsNear(up, 0.01f));
        }
    }
    float height = -1;
    EXPECT_TRUE(terrain.GetHeightAt(128, 128, height));
    EXPECT_NEAR(height, TiltedPlane(128, 128), 0.01f);
    EXPECT_FALSE(terrain.GetHeightAt(128.01f, 5, height));
    EXPECT_FALSE(terrain.GetHeightAt(5, -0.01f, height));

    // The tree that a build makes over the same grid is the stored one.
    std::vector<std::pair<uint32_t, uint32_t>> stored;
    for (uint32_t n = 0; n < tree.GetNodeCount(); ++n)
        stored.emplace_back(tree.GetNodeAt(n).parent, tree.GetNodeAt(n).chunk);
    ASSERT_TRUE(terrain.BuildChunkTree());
    ASSERT_EQ(tree.GetNodeCount(), stored.size());
    for (uint32_t n = 0; n < tree.GetNodeCount(); ++n)
        EXPECT_EQ(std::pair(tree.GetNodeAt(n).parent, tree.GetNodeAt(n).chunk), stored[n]) << n;
}

TEST_F(TerrainFileTest, SavingWritesBackWhatWasRead)
{
    Authoring::TerrainWriter bumpy{.columns = 2, .rows = 2, .mapSize = 17, .ground = [](float x, float z) {
                                       return 3 * std::sin(x * 0.3f) * std::cos(z * 0.2f) + 0.0137f * x;
                                   }};
    bumpy.chunkTextures = {{"Ground0", "Bumps0", "Light0"}, {"Ground1", "", ""}};
    bumpy.flags = 0x2C;
    bumpy.materialLayers = {{.firstTexture = "Grass", .chunks = {0, 3}, .maskSize = 2, .mask = {0, 255, 128, 7}}};
    bumpy.vegetationLayers = {{.resource = "", .viewDistance = 40, .plants = {{.x = 3, .z = 4}, {.x = 40, .z = 50}}}};
    Authoring::TerrainWriter gentle{.columns = 2, .rows = 1, .ground = [](float x, float) { return 0.0123f * x; }};

    // The roots' textures load with the tree, and a missing one would be marked in the saved flags.
    Authoring::TerrainWriter tilted = TiltedGrid();
    tilted.nodeTextures[1] = {"Far", "FarBumps", ""};

    for (const Authoring::TerrainWriter& writer : {tilted, bumpy, gentle}) {
        const Bytes written = writer.Build();
        Bytes bytes = written;
        // Every save leaves the heights where they were.
        for (int round = 0; round < 3; ++round) {
            Terrain copy;
            ASSERT_TRUE(LoadTerrain(copy, bytes));
            const std::optional<Bytes> saved = SaveTerrain(copy);
            ASSERT_TRUE(saved);
            const size_t differs =
                std::mismatch(saved->begin(), saved->end(), written.begin(), written.end()).first - saved->begin();
            ASSERT_EQ(*saved, written) << "round " << round << " at " << differs << " of " << written.size() << ": "
                                       << int((*saved)[differs]) << " for " << int(written[differs]);
            bytes = *saved;
        }
    }
}

TEST_F(TerrainFileTest, TextureNamesThatLeadOutOfTheirFolderAreWarnedOfAndLeftEmpty)
{
    Authoring::TerrainWriter writer = TiltedGrid(2, 2);
    writer.chunkTextures = {{"../Ground", "Bumps", "/etc/Light"}, {"Sub/Ground", "a/../b", "..Light"}};
    writer.nodeTextures[1] = {"Far", "Sub/../../FarBumps", ""};
    ASSERT_TRUE(LoadTerrain(terrain, writer.Build()));

    const auto names = [](const TerrainChunk& chunk) {
        return std::array{chunk.colorMapName, chunk.normalMapName, chunk.lightMapName};
    };
    EXPECT_THAT(names(terrain.GetChunkAt(0)), ElementsAre("", "Bumps", ""));
    EXPECT_THAT(names(terrain.GetChunkAt(1)), ElementsAre("Sub/Ground", "", "..Light"));
    EXPECT_THAT(terrain.GetChunkTree().GetNodeAt(0).textureNames, ElementsAre("Far", "", ""));
    for (const char* name : {"../Ground", "/etc/Light", "a/../b", "Sub/../../FarBumps"})
        EXPECT_TRUE(log.Contains("Terrain texture '" + std::string(name) + "' leads out of its folder")) << name;
    for (const char* name : {"Bumps", "Sub/Ground", "..Light", "Far"})
        EXPECT_FALSE(log.Contains("'" + std::string(name) + "' leads out")) << name;
}

TEST_F(TerrainFileTest, LayersAndChunksMeetThroughTheirTables)
{
    Authoring::TerrainWriter writer = TiltedGrid(2, 2);
    writer.materialLayers = {{.chunks = {0}}, {.chunks = {1, 3}}, {.chunks = {3, 9}}};
    writer.vegetationLayers = {{.plants = {{.x = 40, .z = 40}}}};
    ASSERT_TRUE(LoadTerrain(terrain, writer.Build()));
    EXPECT_THAT(terrain.GetChunkAt(3).materials.GetKeys(), ElementsAre(1u, 2u));
    EXPECT_THAT(terrain.GetChunkAt(3).vegetation.GetKeys(), ElementsAre(0u));
    EXPECT_EQ(terrain.GetChunkAt(3).vegetation.GetAt(0).anchors.GetCount(), 1u);

    // A chunk that a layer lists twice is read once, and what follows stays in step.
    writer.materialLayers[0] = {.chunks = {2, 2, 0}, .maskSize = 1, .mask = {9}};
    Terrain twice;
    ASSERT_TRUE(LoadTerrain(twice, writer.Build()));
    EXPECT_THAT(twice.GetMaterialLayerAt(0).coverage.chunks, ElementsAre(2u, 0u));
    EXPECT_EQ(twice.GetMaterialLayerCount(), 3u);
    EXPECT_EQ(twice.GetVegetationLayerCount(), 1u);

    // Removing layer 1 takes its key from chunk 3, and moves layer 2's down to 1.
    terrain.RemoveMaterialLayerAt(1);
    EXPECT_EQ(terrain.GetMaterialLayerCount(), 2u);
    EXPECT_THAT(terrain.GetChunkAt(3).materials.GetKeys(), ElementsAre(1u));
    EXPECT_THAT(terrain.GetChunkAt(1).materials.GetKeys(), ElementsAre());
    EXPECT_THAT(terrain.GetChunkAt(0).materials.GetKeys(), ElementsAre(0u));
    terrain.RemoveMaterialLayerAt(7);
    EXPECT_EQ(terrain.GetMaterialLayerCount(), 2u);
}

TEST_F(TerrainFileTest, MasksOfOnlyFullValuesAreSavedEmpty)
{
    TerrainMaskMap full;
    ASSERT_TRUE(full.SetSize(4));
    for (uint32_t r = 0; r < 4; ++r)
        for (uint32_t c = 0; c < 4; ++c)
            full.SetValue(r, c, 255);
    TerrainMaskMap mixed;
    ASSERT_TRUE(mixed.SetSize(2));
    mixed.SetValue(0, 0, 255);
    mixed.SetValue(0, 1, 0);
    mixed.SetValue(1, 0, 255);
    mixed.SetValue(1, 1, 255);

    File file;
    ASSERT_TRUE(file.OpenForSave("unused"));
    full.Save(file);
    mixed.Save(file);
    const Buffer& buffer = file.GetBuffer();
    EXPECT_THAT(Bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize()), ElementsAre(0, 2, 255, 0, 255, 255));
    EXPECT_EQ(full.GetSize(), 0);
    file.Discard();
}

TEST_F(TerrainFileTest, OlderSectionsLoadWithTheirDefaults)
{
    // Two chunks side by side, each a 2 x 2 map of raw heights with three normal components.
    const auto chunk = [](uint8_t version, float x) {
        ByteBuilder record;
        record.U32(0x40).F32(x + 16, 0, 16).F32(x, 1, 0).F32(x + 32, 1, 32);
        record.U8(0, 2, 1, 0, 0).U16(4);
        for (int e = 0; e < 4; ++e)
            record.F32(1).U8(0, 127, 0);
        record.Str("Colour").Str("Normal");
        if (version >= 18)
            record.Str("Light");
        return record.U32(0);
    };
    const auto section = [&](uint8_t version, uint32_t flags) {
        ByteBuilder chunks;
        if (version > 10)
            chunks.F32(0, 1, 0, 64, 1, 32);
        chunks.U16(2);
        if (version > 10)
            chunks.U16(2, 1);
        if (version > 30)
            chunks.U8(16);
        if (version > 33)
            chunks.U16(99);
        chunks.Raw(chunk(version, 0)).Raw(chunk(version, 32));
        ByteBuilder materials;
        if (version > 25)
            materials.U32(0x000000FF);
        if (version > 3)
            materials.U32(0x102030FF, 0x405060FF, 0x708090FF);
        materials.U16(0);
        ByteBuilder file = ByteBuilder().U8(version).Section(chunks).Section(ByteBuilder().U16(0));
        file.Section(materials).Section(ByteBuilder().U16(0));
        if (version >= 32)
            file.Section(ByteBuilder().U16(0));
        if (version > 11) {
            // Two roots, one for each chunk.
            file.Section(ByteBuilder().U16(2, 0, 1).U16(2).U32(0xFFFFFFFF, 0, 0).U32(0xFFFFFFFF, 1, 0));
        }
        if (version > 16)
            file.U32(flags);
        return file;
    };

    struct Case {
        uint8_t version;
        uint32_t storedFlags;
        uint32_t flags;
        uint8_t resolution;
    };
    for (const Case& c : {Case{37, 0, 0, 16}, Case{31, 0x20, 0x20, 16}, Case{22, 0, 0, 32}, Case{21, 0, 0x10, 32},
                          Case{17, 0, 0x10, 32}, Case{11, 0, 0x10, 32}, Case{10, 0, 0x10, 32}, Case{3, 0, 0x10, 32}}) {
        SCOPED_TRACE(int(c.version));
        log.Clear();
        Terrain old;
        ASSERT_TRUE(LoadTerrain(old, section(c.version, c.storedFlags)));
        EXPECT_EQ(old.GetChunkCount(), 2u);
        EXPECT_EQ(old.GetGridWidth(), 2);
        EXPECT_EQ(old.GetGridHeight(), 1);
        EXPECT_EQ(old.GetFlags(), c.flags);
        EXPECT_EQ(old.GetNodeGridResolution(), c.resolution);
        EXPECT_EQ(old.GetAmbientColor(), GFXColor(c.version > 3 ? 0x102030FF : 0x404040FF));
        EXPECT_EQ(old.GetChunkAt(1).lightMapName, c.version >= 18 ? "Light" : "");
        EXPECT_THAT(old.GetChunkTree().GetRoots(), ElementsAre(0u, 1u));
        EXPECT_EQ(log.Contains("Terrain quadtree built"), c.version <= 11);
        float height = 0;
        EXPECT_TRUE(old.GetHeightAt(40, 10, height));
        EXPECT_FLOAT_EQ(height, 1);
    }
}

TEST_F(TerrainFileTest, ModifiersAndRoadsAreReadAndWrittenFieldByField)
{
    ByteBuilder().Header(0).U16(0, 0, 1).U8(0, 0).U32(0).Save(home / "Resources/HeightMaps/Hills.hmp");
    const auto section = [](uint8_t version) {
        const bool current = version == Terrain::kFileVersion;
        ByteBuilder modifier = ByteBuilder().U8(1, 2);
        if (current)
            modifier.U8(3);
        modifier.F32(0.25f);
        if (current)
            modifier.F32(0.75f);
        modifier.F32(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12).U8(23).Str("Hills").U8(0).U16(1, 5);
        if (current)
            modifier.U8(2, 0, 255, 128, 9);
        ByteBuilder file = ByteBuilder().U8(version);
        file.Section(current ? ByteBuilder().F32(0, 0, 0, 0, 0, 0).U16(0, 0, 0).U8(32).U16(1024)
                             : ByteBuilder().F32(0, 0, 0, 0, 0, 0).U16(0, 0, 0));
        file.Section(ByteBuilder().U16(1).Raw(modifier));
        file.Section(current ? ByteBuilder().U32(0x000000FF, 0x404040FF, 0x808080FF, 0x000000FF).U16(0)
                             : ByteBuilder().U32(0x404040FF, 0x808080FF, 0x000000FF).U16(0));
        file.Section(ByteBuilder().U16(0));
        if (current) {
            ByteBuilder road = ByteBuilder().U16(1).Str("Coast road").U8(1, 2).Str("Asphalt").Str("").F32(0.5f);
            road.U32(0x112233FF).F32(3, 9).U16(1).U8(3).U16(2).F32(1, 2, 3, 4, 5, 6).U16(2, 7, 65535);
            file.Section(road);
        }
        file.Section(ByteBuilder().U16(0, 0));
        if (current)
            file.U32(0);
        return Bytes(file);
    };

    const Bytes current = section(Terrain::kFileVersion);
    ASSERT_TRUE(LoadTerrain(terrain, current));
    ASSERT_EQ(terrain.GetGeometryModifierCount(), 1u);
    const Terrain::GeometryModifier& modifier = terrain.GetGeometryModifierAt(0);
    EXPECT_THAT(modifier.bytes, ElementsAre(3, 1, 2));
    EXPECT_EQ(modifier.param1, 0.75f);
    EXPECT_EQ(modifier.values[11], 12);
    ASSERT_TRUE(modifier.heightMaps[0]);
    EXPECT_EQ(modifier.heightMaps[0]->GetType(), Resource::Type::HeightMap);
    EXPECT_FALSE(modifier.heightMaps[1]);
    EXPECT_THAT(modifier.masks.chunks, ElementsAre(5u));
    EXPECT_EQ(modifier.masks.masks.Get(5)->GetValue(1, 0), 128);
    ASSERT_EQ(terrain.GetRoadLayerCount(), 1u);
    const TerrainRoadLayer& road = terrain.GetRoadLayerAt(0);
    EXPECT_EQ(road.text, "Coast road");
    EXPECT_EQ(road.color, GFXColor(0x112233FF));
    ASSERT_EQ(road.curves.GetCount(), 1u);
    EXPECT_EQ(road.curves[0].GetType(), CurveType::CatmullRom);
    EXPECT_THAT(road.curves[0].GetPointAt(1), IsNear(Vector3(4, 5, 6)));
    EXPECT_THAT(road.storedValues, ElementsAre(7u, 65535u));
    EXPECT_EQ(SaveTerrain(terrain), current);

    // Before version 13 a modifier has no masks, before 14 no second parameter, and before 19 no first byte.
    Terrain old;
    ASSERT_TRUE(LoadTerrain(old, section(12)));
    ASSERT_EQ(old.GetGeometryModifierCount(), 1u);
    EXPECT_THAT(old.GetGeometryModifierAt(0).bytes, ElementsAre(0, 1, 2));
    EXPECT_EQ(old.GetGeometryModifierAt(0).param1, 0.5f);
    EXPECT_EQ(old.GetGeometryModifierAt(0).masks.masks.Get(5)->GetSize(), 0);
    EXPECT_EQ(old.GetRoadLayerCount(), 0u);

    // A modifier added without a record: both ranges are as wide as positive normal floats go.
    uint32_t index = 0;
    ASSERT_TRUE(old.AddGeometryModifier(index));
    const Terrain::GeometryModifier& added = old.GetGeometryModifierAt(index);
    EXPECT_THAT(added.bytes, ElementsAre(0, 0, 0));
    EXPECT_EQ(added.param0, 1.0f);
    EXPECT_EQ(added.param1, 0.5f);
    std::array<uint32_t, 12> bits;
    std::transform(added.values.begin(), added.values.end(), bits.begin(),
                   [](float value) { return std::bit_cast<uint32_t>(value); });
    EXPECT_THAT(bits, ElementsAre(0x00800000u, 0x7F7FFFFFu, 0x00800000u, 0x7F7FFFFFu, 0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_FALSE(added.heightMaps[0] || added.heightMaps[1]);
    EXPECT_TRUE(added.masks.chunks.IsEmpty());
}

TEST_F(TerrainFileTest, ReferencedResourcesAreListedByKind)
{
    Authoring::TerrainWriter writer = TiltedGrid();
    writer.nodeTextures[1] = {"Far", "", ""};
    writer.chunkTextures = {{"Near", "", ""}};
    writer.materialLayers = {{.firstTexture = "Grass", .chunks = {0}}};
    ASSERT_TRUE(LoadTerrain(terrain, writer.Build()));
    const auto names = [&](bool skip, bool modifiedOnly, uint32_t flags) {
        terrain.SetFlags(flags);
        ResourceSearch search{.type = Resource::Type::Texture, .modifiedOnly = modifiedOnly};
        terrain.SearchReferencedResources(search, skip);
        std::vector<std::string> found;
        for (const ResourceRef& ref : search.found)
            found.emplace_back(ref.name.CStr());
        return found;
    };
    EXPECT_THAT(names(false, false, 0), ElementsAre("Far", "Near", "Grass"));
    EXPECT_THAT(names(true, false, 0), ElementsAre("Far", "Near"));
    EXPECT_THAT(names(false, false, Terrain::kSkipNodeTextureNames), ElementsAre("Grass"));
    EXPECT_THAT(names(false, true, 0), ElementsAre());
}

TEST_F(TerrainFileTest, ABrokenTreeIsBuiltAgain)
{
    const Bytes good = TiltedGrid().Build();
    const size_t tree = FindTreePayload(good);
    const size_t nodes = tree + 2 + 2 + 2;
    // Offsets of fields in the first node's record (empty names), and of the first leaf's chunk (node 5).
    const size_t firstChild = nodes + 12 + 24 + 12;
    const size_t innerSize = 12 + 24 + 12 + 16;
    const size_t firstLeafChunk = nodes + 5 * innerSize + 4;

    struct Patch {
        size_t at;
        uint32_t value;
    };
    for (const Patch& patch : {Patch{firstChild, 0}, Patch{firstChild, 7}, Patch{firstChild, 999},
                               Patch{firstLeafChunk, 16}, Patch{tree + 2, 3}}) {
        SCOPED_TRACE(patch.at);
        Bytes bytes = good;
        std::memcpy(&bytes[patch.at], &patch.value, patch.at == tree + 2 ? 2 : 4);
        log.Clear();
        Terrain damaged;
        ASSERT_TRUE(LoadTerrain(damaged, bytes));
        EXPECT_TRUE(log.Contains("Terrain quadtree built : 21 nodes (total depth : 3)"));
        EXPECT_EQ(damaged.GetChunkTree().GetNodeCount(), 21u);
    }
}

TEST_F(TerrainFileTest, ATreeStoredWithItsRootLastIsKept)
{
    // The four leaves first, then the root that names them and a texture of its own.
    const Bytes good = TiltedGrid(2, 2).Build();
    const size_t tree = FindTreePayload(good);
    ByteBuilder nodes = ByteBuilder().U16(1, 4).U16(5);
    for (const uint32_t chunk : {0, 2, 1, 3})
        nodes.U32(4, chunk, 0x2);
    nodes.U32(0xFFFFFFFF, 0xFFFFFFFF, 0x2).F32(0, 2, 0, 64, TiltedPlane(64, 64), 64).Str("Far").Str("").Str("");
    nodes.U32(0, 1, 2, 3);
    Bytes bytes(good.begin(), good.begin() + long(tree) - 4);
    const Bytes section = ByteBuilder().Section(nodes).Get();
    bytes.insert(bytes.end(), section.begin(), section.end());
    bytes.insert(bytes.end(), good.end() - 4, good.end());

    ASSERT_TRUE(LoadTerrain(terrain, bytes));
    EXPECT_FALSE(log.Contains("Terrain quadtree built"));
    const TerrainChunkTree& loaded = terrain.GetChunkTree();
    EXPECT_THAT(loaded.GetRoots(), ElementsAre(4u));
    EXPECT_EQ(loaded.GetDepth(), 2u);
    EXPECT_EQ(loaded.GetNodeAt(4).textureNames[0], "Far");
    EXPECT_EQ(loaded.GetNodeAt(1).chunk, 2u);
    float height = 0;
    EXPECT_TRUE(terrain.GetHeightAt(40, 50, height));
    EXPECT_NEAR(height, TiltedPlane(40, 50), 0.01f);
    // Saving recomputes the root's box from its leaves, and keeps the order.
    const std::optional<Bytes> saved = SaveTerrain(terrain);
    ASSERT_TRUE(saved);
    Terrain again;
    ASSERT_TRUE(LoadTerrain(again, *saved));
    EXPECT_THAT(again.GetChunkTree().GetRoots(), ElementsAre(4u));
    EXPECT_THAT(again.GetChunkTree().GetNodeAt(4).box.max, IsNear(Vector3(64, TiltedPlane(64, 64), 64)));
}

TEST_F(TerrainFileTest, CutAndDamagedSectionsLeaveAUsableTerrain)
{
    Authoring::TerrainWriter writer = TiltedGrid(2, 2);
    writer.mapSize = 5;
    writer.materialLayers = {{.chunks = {0, 1}, .maskSize = 1, .mask = {9}}};
    writer.vegetationLayers = {{.plants = {{.x = 3, .z = 4}}}};
    const Bytes good = writer.Build();
    for (size_t length = 0; length < good.size(); ++length) {
        Terrain cut;
        LoadTerrain(cut, Bytes(good.begin(), good.begin() + long(length)));
        float height;
        cut.GetHeightAt(10, 10, height);
        cut.Render(nullptr);
    }
    for (size_t at = 0; at < good.size(); at += 3) {
        for (const uint8_t value : {0x00, 0x7F, 0xFF}) {
            Bytes bytes = good;
            bytes[at] = value;
            Terrain damaged;
            LoadTerrain(damaged, bytes);
            float height;
            damaged.GetHeightAt(10, 10, height);
            SaveTerrain(damaged);
        }
    }
}

TEST_F(TerrainFileTest, AMapWhoseCountDisagreesWithItsSizeIsReadAndLeftEmpty)
{
    Bytes bytes = TiltedGrid(1, 1).Build();
    // The first chunk's map size follows the chunk list's header, the chunk's flags, place and box, and the map's
    // normal form. Its 33 x 33 elements are all still there.
    const size_t size = 1 + 4 + 24 + 2 + 2 + 2 + 1 + 2 + 4 + 12 + 24 + 1;
    ASSERT_EQ(bytes[size], 33);
    bytes[size] = 32;
    ASSERT_TRUE(LoadTerrain(terrain, bytes));
    EXPECT_EQ(terrain.GetChunkAt(0).geometry.GetSize(), 0);
    float height = -1;
    ASSERT_TRUE(terrain.GetHeightAt(3, 3, height));
    EXPECT_EQ(height, 0);
}

TEST_F(TerrainFileTest, CountsBeyondSixteenBitsFailTheSave)
{
    ASSERT_TRUE(LoadTerrain(terrain, TiltedGrid(1, 1).Build()));
    uint32_t layer;
    ASSERT_TRUE(terrain.AddVegetationLayer(layer));
    for (uint32_t c = 0; c < 70000; ++c)
        terrain.GetVegetationLayerAt(layer).coverage.chunks.Add(c);
    EXPECT_FALSE(SaveTerrain(terrain));
}

TEST_F(TerrainFileTest, ASceneKeepsItsTerrainInItsFile)
{
    std::filesystem::create_directories(home / "Scenes");
    const Ref<Scene> scene = GetScene("Island");
    Terrain* island = scene->CreateTerrain();
    ASSERT_TRUE(island && LoadTerrain(*island, TiltedGrid().Build()));
    ASSERT_TRUE(scene->Save());
    const Bytes saved = ReadBytes(home / "Scenes/Island.scn");

    scene->Clear();
    EXPECT_FALSE(scene->GetTerrain());
    ASSERT_TRUE(scene->Load());
    ASSERT_TRUE(scene->GetTerrain());
    EXPECT_EQ(scene->GetTerrain()->GetOwnerScene(), scene.Get());
    EXPECT_EQ(scene->GetTerrain()->GetChunkTree().GetNodeCount(), 21u);
    float height = 0;
    EXPECT_TRUE(scene->GetTerrain()->GetHeightAt(100, 20, height));
    EXPECT_NEAR(height, TiltedPlane(100, 20), 0.01f);

    // A terrain that cannot be stored leaves the file as it was.
    uint32_t layer;
    ASSERT_TRUE(scene->GetTerrain()->AddVegetationLayer(layer));
    for (uint32_t c = 0; c < 70000; ++c)
        scene->GetTerrain()->GetVegetationLayerAt(layer).coverage.chunks.Add(c);
    EXPECT_FALSE(scene->Save());
    EXPECT_EQ(ReadBytes(home / "Scenes/Island.scn"), saved);
}

TEST_F(TerrainFileTest, RaysMeetTheGroundOfACollidingTerrain)
{
    const Ref<Scene> scene = GetScene("Island");
    Authoring::TerrainWriter writer = TiltedGrid();
    writer.flags = Terrain::kCollisionGeometry;
    Terrain* island = scene->CreateTerrain();
    ASSERT_TRUE(island && LoadTerrain(*island, writer.Build()));
    scene->Reinit();
    const SceneDynamicsManager& dynamics = scene->GetDynamicsManager();
    for (float x = 1.5f; x < 128; x += 13.1f) {
        for (float z = 2.5f; z < 128; z += 17.3f) {
            const std::optional<SceneDynamicsManager::Hit> hit =
                dynamics.GetFirstHitTerrainChunk(Ray3({x, 100, z}, {0, -1, 0}, 200));
            ASSERT_TRUE(hit) << x << ", " << z;
            EXPECT_EQ(hit->chunk, uint32_t(x / 32) + 4 * uint32_t(z / 32));
            EXPECT_THAT(hit->point, IsNear(Vector3(x, TiltedPlane(x, z), z), 0.01f));
            EXPECT_NEAR(hit->distance, 100 - TiltedPlane(x, z), 0.01f);
        }
    }
    EXPECT_FALSE(dynamics.GetFirstHitTerrainChunk(Ray3({-5, 100, 5}, {0, -1, 0}, 200)));
}

TEST_F(TerrainFileTest, SectorsAreCutAcrossTheGroundFirst)
{
    const Ref<Scene> scene = GetScene("Island");
    Terrain* island = scene->CreateTerrain();
    ASSERT_TRUE(island && LoadTerrain(*island, TiltedGrid(4, 2).Build()));
    // A tower on the terrain only makes the area taller.
    const Ref<Object> tower = MakeObject(ObjectType::Shape, {10, 0, 10});
    tower->GetAttributes<ObjectShapeAttributes>()->SetMesh(MakeBoxMesh({{-1, 0, -1}, {1, 200, 1}}));
    const Ref<Object> stone = MakeObject(ObjectType::Shape, {300, 0, 300});
    stone->GetAttributes<ObjectShapeAttributes>()->SetMesh(MakeBoxMesh({{-1, 1, -1}, {1, 3, 1}}));
    scene->AddObject(*stone);
    scene->AddObject(*tower);
    scene->PreRender();
    SceneSectorManager& sectors = scene->GetSectorManager();
    sectors.GetSettings().flags.Set(SceneSectorManager::Flag::AreaFollowsTerrain);
    sectors.GetSettings().maxDepth = 3;
    ASSERT_TRUE(sectors.Sectorize());

    const std::span<const SceneSectorManager::Sector> tree = sectors.GetSectors();
    // The tower stands from 0 to 200, the ground from 2 to 18 with a margin of 1.6 above and below it.
    EXPECT_THAT(tree[0].box.min, IsNear(Vector3(0, 0, 0), 1e-3f));
    EXPECT_THAT(tree[0].box.max, IsNear(Vector3(128, 200, 64), 1e-3f));
    // 128 along x and 64 along z, though the area is taller still.
    EXPECT_EQ(tree[0].splitAxis, SceneSectorManager::Axis::X);
    EXPECT_EQ(tree[tree[0].firstChild].splitAxis, SceneSectorManager::Axis::Z);
    // Every node of the terrain lies in some sector.
    for (uint32_t n = 0; n < island->GetChunkTree().GetNodeCount(); ++n)
        EXPECT_NE(island->GetChunkTree().GetNodeAt(n).object->GetSector(), -1) << n;
}

TEST_F(TerrainFileTest, ChunksFindTheirNeighboursInTheGridAndMeetThemHalfWayBeforeASave)
{
    float height = -1;
    EXPECT_FALSE(terrain.GetHeightAt(0, 0, height));
    Terrain grid;
    ASSERT_TRUE(LoadTerrain(grid, TiltedGrid(3, 2).Build()));
    struct Case {
        bool (Terrain::*lookup)(uint32_t, uint32_t&) const;
        uint32_t chunk;
        std::optional<uint32_t> neighbour;
    };
    for (const Case& c : {Case{&Terrain::GetNextChunkInRow, 1, 2}, Case{&Terrain::GetNextChunkInRow, 2, {}},
                          Case{&Terrain::GetNextChunkInRow, 5, {}}, Case{&Terrain::GetPreviousChunkInRow, 4, 3},
                          Case{&Terrain::GetPreviousChunkInRow, 3, {}}, Case{&Terrain::GetChunkInNextRow, 2, 5},
                          Case{&Terrain::GetChunkInNextRow, 3, {}}, Case{&Terrain::GetChunkInPreviousRow, 3, 0},
                          Case{&Terrain::GetChunkInPreviousRow, 2, {}}}) {
        uint32_t found = 99;
        EXPECT_EQ((grid.*c.lookup)(c.chunk, found), c.neighbour.has_value()) << c.chunk;
        EXPECT_EQ(found, c.neighbour.value_or(99)) << c.chunk;
    }

    // A row of three chunks: flat maps of side 3 at heights 0 and 2, each with its own normal, then one of side 2.
    const float heights[] = {0, 2, 5};
    const uint8_t sides[] = {3, 3, 2};
    const Vector3 normals[] = {Vector3(0.6f, 0.8f, 0), Vector3(0, 1, 0), Vector3(0, 1, 0)};
    for (uint32_t c = 0; c < 3; ++c) {
        uint32_t index;
        ASSERT_TRUE(terrain.AddChunk(index));
        TerrainChunk& chunk = terrain.GetChunkAt(index);
        chunk.box = {{32.0f * float(c), 0, 0}, {32.0f * float(c) + 32, 5, 32}};
        ASSERT_TRUE(chunk.geometry.Create(sides[c], 16));
        for (uint32_t i = 0; i < sides[c]; ++i) {
            for (uint32_t j = 0; j < sides[c]; ++j) {
                chunk.geometry.SetHeight(i, j, heights[c]);
                chunk.geometry.SetNormal(i, j, normals[c]);
            }
        }
    }
    terrain.UpdateBoundsAndGridSize();
    ASSERT_EQ(terrain.GetGridWidth(), 3);
    ASSERT_EQ(terrain.GetGridHeight(), 1);
    terrain.StitchAllChunkBorders();

    const TerrainGeometryMap& first = terrain.GetChunkAt(0).geometry;
    const TerrainGeometryMap& second = terrain.GetChunkAt(1).geometry;
    const Vector3 between = Vector3(1, 3, 0) / std::sqrt(10.0f);
    for (uint32_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(first.GetHeight(i, 2), 1);
        EXPECT_EQ(second.GetHeight(i, 0), 1);
        EXPECT_THAT(first.GetNormal(i, 2), IsNear(between, 0.01f));
        EXPECT_THAT(second.GetNormal(i, 0), IsNear(between, 0.01f));
        EXPECT_EQ(first.GetHeight(i, 0), 0);
        // The border with a map of another side is left as it was, on both sides.
        EXPECT_EQ(second.GetHeight(i, 2), 2);
    }
    EXPECT_EQ(terrain.GetChunkAt(2).geometry.GetHeight(0, 0), 5);
}

TEST_F(TerrainFileTest, AVegetationLayerThatAChunkListsTwiceIsReadOnce)
{
    // Two chunks of 2 x 2 raw heights; the first lists layer 0 twice, the second layer 1 once.
    const auto anchor = [](float x) { return ByteBuilder().F32(x, 0, 1).U8(127, 0, 0, 0, 127, 0, 0, 0, 127).U32(~0u); };
    const auto chunk = [](float x, const ByteBuilder& vegetation) {
        ByteBuilder record = ByteBuilder().U32(0).F32(x + 16, 0, 16).F32(x, 0, 0).F32(x + 32, 1, 32);
        record.U8(1, 2, 1, 0, 0).U16(4);
        for (int e = 0; e < 4; ++e)
            record.F32(1).U8(0, 0);
        return record.Str("Colour").Str("").Str("").Raw(vegetation);
    };
    const ByteBuilder first =
        chunk(0, ByteBuilder().U32(2, 0, 1).Raw(anchor(3)).U32(0, 2).Raw(anchor(4)).Raw(anchor(5)));
    const ByteBuilder second = chunk(32, ByteBuilder().U32(1, 1, 1).Raw(anchor(6)));
    ByteBuilder section = ByteBuilder().U8(37);
    section.Section(ByteBuilder().F32(0, 0, 0, 64, 1, 32).U16(2, 2, 1).U8(16).U16(1024).Raw(first).Raw(second));
    section.Section(ByteBuilder().U16(0));
    section.Section(ByteBuilder().U32(0x000000FF, 0x404040FF, 0x808080FF, 0x000000FF).U16(0));
    section.Section(ByteBuilder().U16(0)).Section(ByteBuilder().U16(0));
    section.Section(ByteBuilder().U16(2, 0, 1).U16(2).U32(0xFFFFFFFF, 0, 0).U32(0xFFFFFFFF, 1, 0)).U32(0);

    ASSERT_TRUE(LoadTerrain(terrain, section));
    ASSERT_THAT(terrain.GetChunkAt(0).vegetation.GetKeys(), ElementsAre(0u));
    ASSERT_EQ(terrain.GetChunkAt(0).vegetation.GetAt(0).anchors.GetCount(), 1u);
    EXPECT_EQ(terrain.GetChunkAt(0).vegetation.GetAt(0).anchors[0].position.x, 3);
    ASSERT_THAT(terrain.GetChunkAt(1).vegetation.GetKeys(), ElementsAre(1u));
    EXPECT_EQ(terrain.GetChunkAt(1).vegetation.GetAt(0).anchors[0].position.x, 6);
    EXPECT_EQ(terrain.GetChunkAt(1).colorMapName, "Colour");
}

TEST_F(TerrainFileTest, ALeafOfAnIncompleteGridHasNoChunkAndItsGroundIsEmpty)
{
    Authoring::TerrainWriter writer = TiltedGrid(2, 2);
    writer.originX = writer.originZ = 100;
    ASSERT_TRUE(LoadTerrain(terrain, writer.Build()));
    terrain.RemoveChunkAt(3);
    ASSERT_TRUE(terrain.BuildChunkTree());
    ASSERT_EQ(terrain.GetGridWidth(), 2);
    ASSERT_EQ(terrain.GetGridHeight(), 2);
    const TerrainChunkTree& tree = terrain.GetChunkTree();
    ASSERT_EQ(tree.GetNodeCount(), 5u);
    EXPECT_EQ(tree.GetNodeAt(4).chunk, TerrainChunkTree::kNone);
    EXPECT_FALSE(tree.GetNodeAt(4).object);
    // The root spans the three chunks there are, and not the place of the missing one.
    EXPECT_THAT(tree.GetNodeAt(0).box.min, IsNear(Vector3(100, TiltedPlane(100, 100), 100)));
    EXPECT_THAT(tree.GetNodeAt(0).box.max, IsNear(Vector3(164, TiltedPlane(164, 132), 164)));

    float height = -1;
    ASSERT_TRUE(terrain.GetHeightAt(148, 148, height));
    EXPECT_EQ(height, 0);
    ASSERT_TRUE(terrain.GetHeightAt(116, 148, height));
    EXPECT_NEAR(height, TiltedPlane(116, 148), 0.01f);

    // Every leaf is chosen, the empty one too.
    const Ref<Object> camera = MakeObject(ObjectType::Camera);
    camera->GetTransform().SetTranslation({132, 60, 132}, Space::Global);
    camera->GetTransform().LookAt({132, 0, 132.1f}, Vector3::UnitY(), 1, Space::Global);
    camera->Update(true);
    terrain.SetLODSwitchThreshold(0);
    terrain.Render(camera);
    EXPECT_EQ(tree.GetActiveNodes().size(), 4u);
    // Saving finds the same boxes again.
    EXPECT_TRUE(SaveTerrain(terrain));
    EXPECT_THAT(tree.GetNodeAt(0).box.min, IsNear(Vector3(100, TiltedPlane(100, 100), 100)));
}

TEST(TerrainGeometryMapTest, HeightsAreStoredInTheNarrowestStepsThatHoldThem)
{
    struct Case {
        float span;
        uint8_t flags;
        size_t heightSize;
    };
    for (const Case& c : {Case{2.5f, 0x1, 1}, Case{600.0f, 0x2, 2}, Case{700.0f, 0x0, 4}}) {
        TerrainGeometryMap map;
        ASSERT_TRUE(map.Create(3, 1));
        for (uint32_t e = 0; e < 9; ++e)
            map.SetHeight(e % 3, e / 3, -7.004f + c.span * float(e) / 8);
        File file;
        ASSERT_TRUE(file.OpenForSave("unused"));
        map.Save(file);
        const Buffer& buffer = file.GetBuffer();
        const Bytes bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
        file.Discard();
        EXPECT_EQ(bytes[3], c.flags);
        EXPECT_EQ(bytes.size(), 5 + (c.flags ? 4 : 0) + 2 + 9 * (c.heightSize + 2));

        TerrainGeometryMap read;
        ASSERT_TRUE(file.OpenBytes(bytes) && read.Load(file));
        for (uint32_t e = 0; e < 9; ++e)
            EXPECT_NEAR(read.GetHeight(e % 3, e / 3), -7.004f + c.span * float(e) / 8, 0.0051f);
    }
}

TEST(TerrainGeometryMapTest, OnlyTheBorderKeepsItsStoredNormals)
{
    TerrainGeometryMap map;
    ASSERT_TRUE(map.Create(3, 2));
    // A ridge along j = 1, and a tilted normal stored on the border.
    for (uint32_t i = 0; i < 3; ++i)
        map.SetHeight(i, 1, 2);
    map.SetNormal(0, 0, Vector3(0.6f, 0.8f, 0));
    map.SetNormal(1, 1, Vector3(0, 0, 1));
    map.SetFlag(TerrainGeometryMap::kOnlyBorderNormals, true);

    File file;
    ASSERT_TRUE(file.OpenForSave("unused"));
    map.Save(file);
    const Buffer& buffer = file.GetBuffer();
    const Bytes bytes(buffer.GetData(), buffer.GetData() + buffer.GetSize());
    file.Discard();
    EXPECT_EQ(bytes.size(), 5 + 4 + 2 + 9 * 1 + 8 * 2);

    TerrainGeometryMap read;
    ASSERT_TRUE(file.OpenBytes(bytes) && read.Load(file));
    EXPECT_THAT(read.GetNormal(0, 0), IsNear(Vector3(76, 101, 0) / 127, 1e-5f));
    // On top of the ridge the ground is level across it.
    EXPECT_THAT(read.GetNormal(1, 1), IsNear(Vector3(0, 1, 0), 0.01f));
    EXPECT_THAT(read.GetInterpolatedNormal(1, 1), IsNear(read.GetNormal(2, 2).Normalized(), 1e-5f));
    EXPECT_THAT(TerrainGeometryMap().GetNormal(0, 0), IsNear(Vector3()));
    EXPECT_THAT(TerrainGeometryMap().GetInterpolatedNormal(0.5f, 0.5f), IsNear(Vector3(0, 1, 0)));
}

} // namespace
} // namespace Corvane::Testing
