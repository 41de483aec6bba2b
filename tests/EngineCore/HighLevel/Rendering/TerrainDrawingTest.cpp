#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"
#include "RenderingFixture.h"
#include "authoring/GameWriter.h"
#include "authoring/PackWriter.h"
#include "authoring/TerrainWriter.h"
#include "support/TestImages.h"

#include <cmath>
#include <set>
#include <string>
#include <thread>

namespace Corvane::Testing {
namespace {

// A square of 64 x 64 on the ground around the origin, of four chunks that each have their own colour, under a root
// that has a grey one.
class TerrainDrawingTest : public RenderingOnBothDrivers {
protected:
    TerrainDrawingTest()
    {
        for (const auto& [name, rgb] :
             std::initializer_list<std::pair<const char*, std::array<uint8_t, 3>>>{{"Red", {255, 0, 0}},
                                                                                   {"Green", {0, 255, 0}},
                                                                                   {"Blue", {0, 0, 255}},
                                                                                   {"Grey", {128, 128, 128}},
                                                                                   {"Yellow", {255, 255, 0}}}) {
            ByteBuilder tga = ByteBuilder().U8(0, 0, 2).Fill(9).U16(2, 2).U8(24, 0);
            for (int pixel = 0; pixel < 4; ++pixel)
                tga.U8(rgb[2], rgb[1], rgb[0]);
            tga.Save(home / (std::string("Resources/Textures/") + name + ".tga"));
        }
        writer.chunkTextures = {{"Red", "", ""}, {"Green", "", ""}, {"Blue", "", ""}, {"Yellow", "", ""}};
        writer.nodeTextures[1] = {"Grey", "", ""};
        // Lit by its emissive colour alone, which shows the textures as they are.
        writer.colors = {0x808080FF, 0x000000FF, 0x000000FF, 0x000000FF};
        writer.materialLayers = {{.firstTexture = "Grass", .chunks = {0, 1, 2, 3}}};
        writer.vegetationLayers = {{.resource = "Yellow",
                                    .width = 4,
                                    .height = 8,
                                    .viewDistance = 120,
                                    .plants = {{.x = -16, .z = 16}, {.x = 16, .z = 16, .rgba = 0xFFFFFF7F}}}};
    }

    Terrain& MakeTerrain()
    {
        Terrain& terrain = *scene->CreateTerrain();
        File file;
        EXPECT_TRUE(file.OpenBytes(writer.Build()) && terrain.Load(file));
        return terrain;
    }

    // Until every drawn node has its own textures, which the file manager brings in the background.
    Picture RenderUntilComplete(const Terrain& terrain)
    {
        for (int frame = 0; frame < 400; ++frame) {
            kernel.GetFileManager()->Update();
            kernel.Render(true);
            if (terrain.GetStatus() >= 1 && frame > 1)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_EQ(terrain.GetStatus(), 1);
        return Render();
    }

    Authoring::TerrainWriter writer{.columns = 2, .rows = 2, .originX = -32, .originZ = -32};
};
CORVANE_TEST_ON_BOTH_DRIVERS(TerrainDrawingTest);

TEST_P(TerrainDrawingTest, ChunksShowTheirOwnTexturesOnceTheyHaveThemAndTheirRootsUntilThen)
{
    writer.vegetationLayers.clear();
    Terrain& terrain = MakeTerrain();
    camera.GetTransform().SetTranslation({0, 110, 0}, Space::Global);
    Aim(camera, {0, 0, 0});

    // Seen as a whole, the root is drawn.
    terrain.SetLODSwitchThreshold(2);
    Picture picture = Render();
    ASSERT_EQ(terrain.GetChunkTree().GetActiveNodes().size(), 1u);
    for (const Vector3& point : {Vector3(-20, 0, -20), Vector3(20, 0, 20), Vector3(-20, 0, 20)})
        EXPECT_THAT(At(picture, point), IsColor(128, 128, 128, 6));
    EXPECT_THAT(At(picture, Vector3(0, 0, -40)), IsColor(0, 0, 0));

    // Closer in, the chunks borrow the root's texture, each its own quarter of it, until their own have come.
    terrain.SetLODSwitchThreshold(0);
    picture = Render();
    ASSERT_EQ(terrain.GetChunkTree().GetActiveNodes().size(), 4u);
    EXPECT_LT(terrain.GetStatus(), 1);
    const GFXTexture* grey = terrain.GetChunkTree().GetNodeAt(0).textures[0].Get();
    ASSERT_TRUE(grey);
    std::set<std::pair<float, float>> offsets;
    for (const TerrainChunkTree::ActiveNode& entry : terrain.GetChunkTree().GetActiveNodes()) {
        EXPECT_EQ(entry.textures[0], grey);
        EXPECT_EQ(entry.uvScale, Vector2(0.5f, 0.5f));
        offsets.insert({entry.uvOffset.x, entry.uvOffset.y});
    }
    EXPECT_EQ(offsets, (std::set<std::pair<float, float>>{{0, 0}, {0, 0.5f}, {0.5f, 0}, {0.5f, 0.5f}}));
    EXPECT_THAT(At(picture, Vector3(-20, 0, -20)), IsColor(128, 128, 128, 6));

    picture = RenderUntilComplete(terrain);
    EXPECT_THAT(At(picture, Vector3(-20, 0, -20)), IsColor(255, 0, 0, 6));
    EXPECT_THAT(At(picture, Vector3(20, 0, -20)), IsColor(0, 255, 0, 6));
    EXPECT_THAT(At(picture, Vector3(-20, 0, 20)), IsColor(0, 0, 255, 6));
    EXPECT_THAT(At(picture, Vector3(20, 0, 20)), IsColor(255, 255, 0, 6));
}

// The eye's sector is the deepest that holds its point, and a chunk is drawn when its own sector's visibility set
// takes that one in, whatever the eye's set says.
TEST_P(TerrainDrawingTest, OnlyTheChunksThatCanSeeTheEyesSectorAreDrawn)
{
    writer.vegetationLayers.clear();
    Terrain& terrain = MakeTerrain();
    terrain.SetLODSwitchThreshold(2);
    for (float corner : {-200.0f, 200.0f})
        AddShape(MakeBox({1, 1, 1}), nullptr, Vector3::One() * corner);
    camera.GetTransform().SetTranslation({0, 110, 0}, Space::Global);
    Aim(camera, {0, 0, 0});
    scene->PreRender();
    SceneSectorManager& sectors = scene->GetSectorManager();
    ASSERT_TRUE(sectors.Sectorize());
    const int32_t eyeSector = sectors.GetSectorAt({0, 110, 0});
    const Object& root = *terrain.GetChunkTree().GetNodeAt(0).object;
    ASSERT_NE(eyeSector, kNoSector);
    ASSERT_NE(root.GetSector(), kNoSector);
    ASSERT_NE(root.GetSector(), eyeSector);
    EXPECT_THAT(At(Render(), Vector3(-20, 0, -20)), IsColor(128, 128, 128, 6));

    const auto setOf = [&](int32_t sector) -> SceneSectorPVS& {
        return const_cast<SceneSectorPVS&>(sectors.GetSectors()[sector].pvs);
    };
    const auto see = [](SceneSectorPVS& set, int32_t sector) { set.GetBytes()[sector / 8] |= 1 << sector % 8; };
    // The eye's sector seeing nothing hides nothing.
    ASSERT_TRUE(setOf(eyeSector).Allocate(sectors.GetSectors().size()));
    EXPECT_THAT(At(Render(), Vector3(-20, 0, -20)), IsColor(128, 128, 128, 6));
    // Nor does it seeing the chunk's sector show a chunk whose sector cannot see it.
    see(setOf(eyeSector), root.GetSector());
    ASSERT_TRUE(setOf(root.GetSector()).Allocate(sectors.GetSectors().size()));
    EXPECT_THAT(At(Render(), Vector3(-20, 0, -20)), IsColor(0, 0, 0));
    see(setOf(root.GetSector()), eyeSector);
    EXPECT_THAT(At(Render(), Vector3(-20, 0, -20)), IsColor(128, 128, 128, 6));
}

// Height fog takes only the chunks that reach below its top; a chunk above it keeps the ordinary fog.
TEST_P(TerrainDrawingTest, AChunkAboveTheHeightFogKeepsTheOrdinaryFog)
{
    writer.vegetationLayers.clear();
    Terrain& terrain = MakeTerrain();
    terrain.SetLODSwitchThreshold(2);
    camera.GetTransform().SetTranslation({0, 110, 0}, Space::Global);
    Aim(camera, {0, 0, 0});
    // 110 from the eye, the ordinary fog leaves e^-1.1 of the grey ground.
    environment.fog = {.density = 0.01f, .color = GFXColor(0x0000FFFF)};
    const Picture ordinary = Render();
    const double seen = std::exp(-1.1);
    EXPECT_THAT(At(ordinary, Vector3()), IsColor(128 * seen, 128 * seen, 128 * seen + 255 * (1 - seen), 6));

    // The ground, at 0, stands above height fog whose top is at -5.
    environment.fog.options = SceneEnvironment::Fog::Option::Height;
    environment.fog.height = -5;
    EXPECT_EQ(Render().CountDifferences(ordinary, 1), 0);

    // With the top at 5 height fog takes it instead, where the device can draw it: 5 deep, it leaves e^-0.05.
    environment.fog.height = 5;
    const double under = std::exp(-0.05);
    EXPECT_THAT(At(Render(), Vector3()), IsES2() ? IsColor(128 * under, 128 * under, 128 * under + 255 * (1 - under), 6)
                                                 : IsColor(128, 128, 128, 6));
}

TEST_P(TerrainDrawingTest, VegetationStandsOnTheGroundAndFadesWithItsSize)
{
    writer.chunkTextures.clear();
    writer.nodeTextures[1] = {"Blue", "", ""};
    Terrain& terrain = MakeTerrain();
    terrain.SetLODSwitchThreshold(2);
    camera.GetTransform().SetTranslation({0, 40, 90}, Space::Global);
    Aim(camera, {0, 0, 0});
    Render();
    const Picture picture = Render();

    // The whole plant stands 8 high; the half-sized one 4.
    EXPECT_THAT(At(picture, Vector3(-16, 4, 16)), IsColor(255, 255, 0, 6));
    EXPECT_THAT(At(picture, Vector3(-16, 7, 16)), IsColor(255, 255, 0, 6));
    EXPECT_THAT(At(picture, Vector3(16, 2, 16)), IsColor(255, 255, 0, 6));
    EXPECT_THAT(At(picture, Vector3(16, 6, 16)), testing::Not(IsColor(255, 255, 0, 60)));
    EXPECT_THAT(At(picture, Vector3(0, 0, 0)), IsColor(0, 0, 255, 6));

    // A hidden layer is not drawn.
    terrain.SetVegetationLayerEnabledAt(0, false);
    EXPECT_THAT(At(Render(), Vector3(-16, 4, 16)), testing::Not(IsColor(255, 255, 0, 60)));
}

TEST_P(TerrainDrawingTest, VegetationOfAModelIsItsMeshScaledAndTheNearestAreKept)
{
    // A unit cube that stands on its base, in a red that shows whatever the light.
    const Ref<ObjectModel> bush = kernel.GetObjectModelFactory()->CreateModel(ObjectType::Shape);
    ASSERT_TRUE(bush);
    bush->SetName("Bush");
    const Ref<GFXMesh> cube = Make<GFXMesh>();
    ASSERT_TRUE(GFXMeshGenerator::GetInstance().GenerateBox(*cube->AddSubset(), {1, 1, 1}, {0, 0.5f, 0}));
    cube->UpdateBoundingVolumes();
    const Ref<GFXMaterial> red = MakeGlowing(GFXColor(0xFF0000FF));
    bush->GetDefaultObject()->GetAttributes<ObjectShapeAttributes>()->SetMesh(cube);
    GetInstance(*bush->GetDefaultObject()).SetMaterial(0, red);

    writer.chunkTextures.clear();
    writer.nodeTextures[1] = {"Blue", "", ""};
    writer.vegetationLayers[0].kind = 1;
    writer.vegetationLayers[0].resource = "Bush";
    writer.vegetationLayers[0].viewDistance = 200;
    Terrain& terrain = MakeTerrain();
    ASSERT_EQ(terrain.GetVegetationLayerAt(0).model, bush);
    terrain.SetLODSwitchThreshold(2);
    // A little nearer to the half-sized one.
    camera.GetTransform().SetTranslation({10, 40, 90}, Space::Global);
    Aim(camera, {0, 0, 0});
    Render();
    Picture picture = Render();

    // The whole one is 4 wide and 8 high; the other half of that.
    EXPECT_THAT(At(picture, Vector3(-16, 4, 16)), IsColor(255, 0, 0, 6));
    EXPECT_THAT(At(picture, Vector3(-16, 7, 16)), IsColor(255, 0, 0, 6));
    EXPECT_THAT(At(picture, Vector3(-19, 4, 16)), IsColor(0, 0, 255, 6));
    EXPECT_THAT(At(picture, Vector3(16, 2, 16)), IsColor(255, 0, 0, 6));
    EXPECT_THAT(At(picture, Vector3(16, 6, 16)), testing::Not(IsColor(255, 0, 0, 60)));
    EXPECT_THAT(At(picture, Vector3(0, 0, 0)), IsColor(0, 0, 255, 6));

    // With room for one, the nearest is drawn.
    terrain.GetVegetationLayerAt(0).maxVisibleInstances = 1;
    picture = Render();
    EXPECT_THAT(At(picture, Vector3(-16, 4, 16)), testing::Not(IsColor(255, 0, 0, 60)));
    EXPECT_THAT(At(picture, Vector3(16, 2, 16)), IsColor(255, 0, 0, 6));
}

TEST_P(TerrainDrawingTest, AtALowerQualityEveryOtherLevelBorrowsItsTexturesFromAbove)
{
    const Authoring::GameWriter game{.name = "Test"};
    WriteText(home / game.GetPath(), game.Build());
    const Ref<Game> running = kernel.GetGameFactory()->CreateGame(game.name);
    ASSERT_TRUE(running);
    running->SetOption(GameOption::TerrainsQuality, 3);

    // A 4 x 4 grid: grey at the root, red on the level below it, whose four nodes are drawn from this height with the
    // default threshold.
    writer = {.columns = 4, .rows = 4, .originX = -64, .originZ = -64, .colors = writer.colors};
    writer.nodeTextures[2] = {"Grey", "", ""};
    writer.nodeTextures[1] = {"Red", "", ""};
    Terrain& terrain = MakeTerrain();
    camera.GetTransform().SetTranslation({0, 120, 0}, Space::Global);
    Aim(camera, {0, 0, 0});
    Picture picture = Render();
    const TerrainChunkTree& tree = terrain.GetChunkTree();
    ASSERT_EQ(tree.GetActiveNodes().size(), 4u);
    const GFXTexture* grey = tree.GetNodeAt(tree.GetRoots()[0]).textures[0].Get();
    ASSERT_TRUE(grey);
    for (const TerrainChunkTree::ActiveNode& entry : tree.GetActiveNodes()) {
        EXPECT_EQ(tree.GetNodeAt(entry.node).level, 1);
        EXPECT_EQ(entry.textures[0], grey);
    }
    EXPECT_EQ(terrain.GetStatus(), 1);
    EXPECT_THAT(At(picture, Vector3(-40, 0, -40)), IsColor(128, 128, 128, 6));

    // At full quality nothing is let go, and the level below the root gets its own.
    running->SetOption(GameOption::TerrainsQuality, 4);
    picture = RenderUntilComplete(terrain);
    EXPECT_EQ(tree.GetNodeAt(tree.GetRoots()[0]).textures[0].Get(), grey);
    EXPECT_THAT(At(picture, Vector3(-40, 0, -40)), IsColor(255, 0, 0, 6));
    EXPECT_THAT(At(picture, Vector3(40, 0, 40)), IsColor(255, 0, 0, 6));
}

TEST_P(TerrainDrawingTest, NodesWhoseTexturesAreOneStoredFileShareIt)
{
    Authoring::PackWriter pack;
    pack.Add("Resources/Textures/Same.dds",
             MagickEncode(Bitmap::Gradient(8, 8, 3), "dds", "-define dds:compression=none"));
    const String path(home / "Textures.qmk");
    Owned<PakFile> archive = MakeOwned<PakFile>();
    ASSERT_TRUE(pack.Save(path.CStr()) && archive->Open(path));
    archive->SetEnabled(true);
    ASSERT_TRUE(kernel.GetFileManager()->AddPakFile(std::move(archive)));

    // Two chunks of one stored file, and one whose file is in no pack.
    writer.vegetationLayers.clear();
    writer.chunkTextures = {{"Same", "", ""}, {"Same", "", ""}, {"Red", "", ""}};
    Terrain& terrain = MakeTerrain();
    terrain.SetLODSwitchThreshold(0);
    camera.GetTransform().SetTranslation({0, 110, 0}, Space::Global);
    Aim(camera, {0, 0, 0});
    RenderUntilComplete(terrain);

    TerrainChunkTree& tree = terrain.GetChunkTree();
    const auto leafOf = [&](uint32_t chunk) {
        for (uint32_t n = 0; n < tree.GetNodeCount(); ++n) {
            if (tree.GetNodeAt(n).chunk == chunk)
                return n;
        }
        return TerrainChunkTree::kNone;
    };
    const TerrainChunkTree::Node& first = tree.GetNodeAt(leafOf(0));
    const TerrainChunkTree::Node& second = tree.GetNodeAt(leafOf(1));
    ASSERT_TRUE(first.textures[0]);
    EXPECT_EQ(first.textures[0], second.textures[0]);
    EXPECT_NE(first.textureKeys[0], 0u);
    EXPECT_EQ(first.textureKeys[0], second.textureKeys[0]);
    EXPECT_TRUE(tree.GetNodeAt(leafOf(2)).textures[0]);
    EXPECT_EQ(tree.GetNodeAt(leafOf(2)).textureKeys[0], 0u);
    EXPECT_EQ(tree.GetSharedTextureCount(), 1u);

    // Letting one node's go keeps it for the other.
    const GFXTexture* same = first.textures[0].Get();
    tree.ReleaseNodeTexture(leafOf(0), 0);
    EXPECT_FALSE(first.textures[0]);
    EXPECT_EQ(second.textures[0].Get(), same);
    EXPECT_EQ(tree.GetSharedTextureCount(), 1u);
    tree.ReleaseNodeTexture(leafOf(1), 0);
    EXPECT_EQ(tree.GetSharedTextureCount(), 0u);
}

// ES 1.1 draws no dynamic shadows.
using TerrainShadowsTest = RenderingFixture;

TEST_F(TerrainShadowsTest, TheDrawnNodesReceiveShadowsWhenTheTerrainSaysSo)
{
    // White ground, and a plate 10 above it that the sun, slanting along x, throws 10 to the side.
    Authoring::TerrainWriter writer{.columns = 2, .rows = 2, .originX = -32, .originZ = -32};
    writer.colors = {0xFFFFFFFF, 0x000000FF, 0x000000FF, 0x000000FF};
    writer.flags = Terrain::kReceivesShadows;
    Terrain& terrain = *scene->CreateTerrain();
    File file;
    ASSERT_TRUE(file.OpenBytes(writer.Build()) && terrain.Load(file));
    const Ref<GFXMaterial> plate = MakeGlowing(kRed);
    plate->SetCastsDynamicShadows(true);
    AddShape(MakeBox({8, 0.1f, 8}), plate, {0, 10, 0});
    AddSun({1, -1, 0})
        .GetAttributes<ObjectLightAttributes>()
        ->SetFlag(ObjectLightAttributes::Flag::CastsDynamicShadows);
    camera.GetTransform().SetTranslation({0, 110, 0}, Space::Global);
    Aim(camera, {0, 0, 0});

    const Picture shadowed = Render();
    EXPECT_THAT(At(shadowed, Vector3(10, 0, 0)), IsColor(127, 127, 127, 6));
    EXPECT_THAT(At(shadowed, Vector3(-20, 0, 0)), IsColor(255, 255, 255, 6));
    EXPECT_THAT(At(shadowed, Vector3(0, 10, 0)), IsColor(255, 0, 0, 6));

    terrain.SetFlags(0);
    EXPECT_THAT(At(Render(), Vector3(10, 0, 0)), IsColor(255, 255, 255, 6));
}

// A download cache that has every file asked of it at once, but for those that it can never get.
struct InstantCache {
    void Add(const String& name, const String&, const String&, bool) { added.insert(std::string(name)); }
    float GetStatus(const String& name)
    {
        return !unreachable.contains(std::string(name)) && added.contains(std::string(name)) ? 1.0f : -1.0f;
    }

    std::set<std::string> added;
    std::set<std::string> unreachable;
};

class TerrainCacheStreamingTest : public RenderingFixture {
protected:
    TerrainCacheStreamingTest()
    {
        kernel.SetAddFileCallback(Kernel::AddFileHook::Bind<&InstantCache::Add>(cache));
        kernel.SetFileStatusCallback(Kernel::FileStatusHook::Bind<&InstantCache::GetStatus>(cache));
    }
    ~TerrainCacheStreamingTest() override
    {
        kernel.SetAddFileCallback({});
        kernel.SetFileStatusCallback({});
    }

    InstantCache cache;
};

TEST_F(TerrainCacheStreamingTest, AStreamedTextureIsTakenOnlyByTheSlotOfItsOwnName)
{
    ByteBuilder().U8(0, 0, 2).Fill(9).U16(2, 2).U8(24, 0).Fill(12, 200).Save(home / "Resources/Textures/T1.tga");
    cache.unreachable = {"Resources/Textures/T10.dds"};

    // T1 lies in the nearest corner of a 4 x 4 grid, T10 in the farthest.
    Authoring::TerrainWriter writer{.columns = 4, .rows = 4};
    writer.chunkTextures.resize(16);
    writer.chunkTextures[0] = {"T1", "", ""};
    writer.chunkTextures[1] = {"NoImage", "", ""};
    writer.chunkTextures[15] = {"T10", "", ""};
    Terrain& terrain = *scene->CreateTerrain();
    File file;
    ASSERT_TRUE(file.OpenBytes(writer.Build()) && terrain.Load(file));
    terrain.SetTextureFolder("http://textures.invalid");
    const TerrainChunkTree& tree = terrain.GetChunkTree();
    const auto leafOf = [&](uint32_t chunk) {
        for (uint32_t n = 0; n < tree.GetNodeCount(); ++n) {
            if (tree.GetNodeAt(n).chunk == chunk)
                return n;
        }
        return TerrainChunkTree::kNone;
    };
    const auto isActive = [&](uint32_t node) {
        return std::ranges::any_of(tree.GetActiveNodes(),
                                   [node](const TerrainChunkTree::ActiveNode& entry) { return entry.node == node; });
    };
    const uint32_t t1 = leafOf(0);
    const uint32_t t10 = leafOf(15);
    const uint32_t noImage = leafOf(1);

    // Seen from above T10, every leaf is drawn and T10's texture is asked for first. T1's slot leaves it alone.
    terrain.SetLODSwitchThreshold(0);
    camera.GetTransform().SetTranslation({112, 40, 112}, Space::Global);
    Aim(camera, {112, 0, 112.1f});
    Render();
    ASSERT_EQ(tree.GetActiveNodes().front().node, t10);
    EXPECT_EQ(tree.GetPendingCacheFile(), "T10.dds");
    EXPECT_EQ(tree.GetNodeAt(t1).flags & TerrainChunkTree::kAnyTextureFailed, 0u);

    // Then only T1's corner is near enough for leaves. The download that failed meanwhile marks T10's slot, and no
    // longer holds up T1's. A file that comes but holds no image marks its slot too, so that it is not tried again.
    terrain.SetLODSwitchThreshold(0.7f);
    camera.GetTransform().SetTranslation({2, 6, 2}, Space::Global);
    Aim(camera, {30, 0, 30});
    for (int frame = 0; frame < 6; ++frame)
        Render();
    ASSERT_TRUE(isActive(t1));
    ASSERT_TRUE(isActive(noImage));
    ASSERT_FALSE(isActive(t10));
    EXPECT_TRUE(tree.GetNodeAt(t10).flags & TerrainChunkTree::kTextureFailed[0]);
    EXPECT_TRUE(tree.GetNodeAt(noImage).flags & TerrainChunkTree::kTextureFailed[0]);
    EXPECT_FALSE(tree.GetNodeAt(noImage).textures[0]);
    ASSERT_TRUE(tree.GetNodeAt(t1).textures[0]);
    EXPECT_EQ(tree.GetNodeAt(t1).textures[0]->GetName(), "T1");
    EXPECT_EQ(tree.GetPendingCacheFile(), "");
    EXPECT_EQ(cache.added, (std::set<std::string>{"Resources/Textures/NoImage.dds", "Resources/Textures/T1.dds",
                                                  "Resources/Textures/T10.dds"}));
    EXPECT_EQ(terrain.GetStatus(), 1);
}

} // namespace
} // namespace Corvane::Testing
