#include "EngineCore/EditionLevel/ObjectEditionData.h"
#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/HighLevel/Object/NAVController.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "support/GraphicsFixture.h"
#include "support/MathMatchers.h"
#include "support/SceneTesting.h"

namespace Corvane::Testing {
namespace {

bool LoadFrom(const ByteBuilder& bytes, auto& manager, auto... version)
{
    File file;
    return file.OpenBytes(bytes.Get()) && manager.Load(file, version...) && file.GetRemaining() == 0;
}

Bytes SaveTo(const std::string& path, auto& manager)
{
    File file;
    EXPECT_TRUE(file.OpenForSave(path) && manager.Save(file) && file.Close());
    return ReadBytes(path);
}

Ref<Object> AddShape(Scene& scene, const Vector3& position)
{
    Ref<Object> object = MakeObject(ObjectType::Shape, position);
    object->GetAttributes<ObjectShapeAttributes>()->SetMesh(MakeBoxMesh({{-1, -1, -1}, {1, 1, 1}}));
    scene.AddObject(*object);
    return object;
}

class SceneManagersTest : public KernelFixture {
protected:
    using KernelFixture::KernelFixture;

    // Two floors of 5 x 5, with a wall on the lower one, and a ramp that leaves it at (5, 0) and arrives at (5, 4).
    void LoadMaze()
    {
        std::vector<Vector3> points = {{5, 0.5, 0}, {5, 1, 1}, {5, 1.5, 2}, {5, 2, 3}, {5, 2.5, 4}, {0, 2.5, 0}};
        for (int i = 0; i < 25; ++i) {
            points.emplace_back(i / 5, 3, i % 5);
            if (i / 5 != 2 || i % 5 == 4)
                points.emplace_back(i / 5, 0, i % 5);
        }
        ByteBuilder section = ByteBuilder().U8(3).F32(1).U32(points.size());
        for (const Vector3& point : points)
            section.U16(0).F32(point.x, point.y, point.z).U32(9, 9, 9, 9);
        ASSERT_TRUE(LoadFrom(section.U32(0), grid));
        ASSERT_EQ(grid.GetNodeCount(), points.size() - 1); // one has no headroom
    }

    const Ref<Scene> scene = GetScene();
    SceneNavigationManager& grid = scene->GetNavigationManager();
};

TEST_F(SceneManagersTest, PathsThroughATwoFloorMazeAreValid)
{
    LoadMaze();
    const auto nodes = grid.GetNodes();
    for (uint32_t goal = 1; goal < nodes.size(); ++goal) {
        EXPECT_EQ(grid.GetNearestNode(nodes[goal].position + Vector3(0.2f, 0.4f, 0.2f)), goal);
        for (uint32_t start = 0; start < goal; ++start) {
            SceneNavigationManager::Path path;
            ASSERT_TRUE(grid.FindPath(start, goal, path) && path[0] == goal && path.GetLast() == start);
            for (uint32_t i = 1; i < path.GetCount(); ++i) {
                const Vector3 step = (nodes[path[i]].position - nodes[path[i - 1]].position).Abs();
                ASSERT_TRUE(step.x <= 1 && step.y < 1 && step.z <= 1);
            }
        }
    }
    grid.EnableNodesInBox({{5, 0, 2}, {5, 3, 2}}, false);
    SceneNavigationManager::Path path;
    EXPECT_FALSE(grid.FindPath(grid.GetNearestNode({0, 0, 0}), grid.GetNearestNode({0, 3, 0}), path));
}

TEST_F(SceneManagersTest, StoredNodeIndicesAreNotTrusted)
{
    ByteBuilder section = ByteBuilder().U8(6).F32(1).U32(1).U16(0x200).F32(0, 0, 0).U32(7, 7, 7, 7, 7, 7, 7, 7, 7);
    ASSERT_TRUE(LoadFrom(section.U32(1).F32(0).U32(5, 9).U32(1, 1, 99), grid));
    EXPECT_EQ(grid.GetNearestNode({1, 1, 1}), 0u);
    EXPECT_EQ(grid.GetRandomNode(0), 0u);
    EXPECT_TRUE(grid.GetNodes()[0].IsOnBorder());
}

TEST_F(SceneManagersTest, AnOldGridIsBuiltAndSavedInTheCurrentForm)
{
    constexpr int kNo = -1;
    ByteBuilder old = ByteBuilder().U8(1).U32(3);
    for (const Vector3& point : {Vector3(1, 0.9f, 1), Vector3(0, 0, 0), Vector3(0, -1, 1)})
        old.U16(0).F32(point.x, point.y, point.z).U32(0, 0, 0, 0);
    ASSERT_TRUE(LoadFrom(old, grid));

    // A whole spacing of height parts the second node from the others.
    ByteBuilder expected = ByteBuilder().U8(6).F32(1).U32(3);
    expected.U16(1).F32(0, 0, 0).U32(kNo, kNo, kNo, kNo, kNo, 2, kNo, kNo).U32(0);
    expected.U16(1).F32(0, -1, 1).U32(kNo, kNo, kNo, kNo, kNo, kNo, kNo, kNo).U32(1);
    expected.U16(1).F32(1, 0.9, 1).U32(kNo, kNo, kNo, kNo, kNo, kNo, 0, kNo).U32(0);
    expected.U32(2).F32(0).U32(0, 2).F32(1).U32(2, 1);
    EXPECT_EQ(SaveTo(home / "grid", grid), expected.U32(2).U32(2, 0, 2).U32(1, 1).Get());
}

TEST_F(SceneManagersTest, ALimitedPathEndsAtTheFarthestNodeWithinItsLength)
{
    LoadMaze();
    const Ref<Object> object = MakeObject();
    ASSERT_TRUE(scene->AddObject(*object) && object->CreateNAVController());
    NAVController& walker = *object->GetController<NAVController>();
    for (const auto& [length, z] : {std::pair{0.5f, 0.0f}, {2.5f, 2.0f}}) {
        walker.SetCurrentNode(grid.GetNearestNode({0, 0, 0}));
        walker.SetPathMaxLength(length);
        ASSERT_TRUE(walker.SetTargetNode(grid.GetNearestNode({0, 0, 4})));
        for (int frame = 0; frame < 10; ++frame)
            walker.Update(1);
        EXPECT_EQ(walker.GetCurrentNode(), grid.GetNearestNode({0, 0, z})) << length;
        EXPECT_EQ(walker.GetTargetNode(), NAVController::kNone);
    }
}

TEST_F(SceneManagersTest, AWalkerAcceleratesClimbsAndStops)
{
    LoadMaze();
    const Ref<Object> object = MakeObject();
    ASSERT_TRUE(scene->AddObject(*object) && object->CreateNAVController());
    NAVController& walker = *object->GetController<NAVController>();
    const uint32_t goal = grid.GetNearestNode({0, 3, 0});
    EXPECT_FALSE(walker.SetTargetNode(goal));
    walker.SetHeightOffset(1);
    walker.SetCurrentNode(grid.GetNearestNode({0, 0, 0}));
    EXPECT_FALSE(walker.SetTargetNode(1000));
    ASSERT_TRUE(walker.SetTargetNode(goal));
    scene->RunOneFrame(0.5f);
    EXPECT_EQ(walker.GetSpeed(), 0.25f);
    for (int frame = 0; frame < 1000; ++frame)
        scene->RunOneFrame(0.02f);
    EXPECT_EQ(walker.GetSpeed(), 0);
    EXPECT_THAT(object->GetTransform().GetTranslation(Space::Global), IsNear(Vector3(0, 4, 0), 0.2f));
    EXPECT_EQ(std::ranges::count_if(grid.GetNodes(), &SceneNavigationManager::Node::IsInUse), 1);
}

TEST_F(SceneManagersTest, EachObjectLiesInTheSmallestSectorThatHoldsIt)
{
    for (int i = 0; i < 200; ++i)
        AddShape(*scene, Vector3(i * 37 % 301, i * 11 % 83, i * 53 % 199) * 1.013f);
    SceneSectorManager& manager = scene->GetSectorManager();
    for (const bool followContent : {false, true}) {
        manager.GetSettings().flags.Set(SceneSectorManager::Flag::SplitsFollowContent, followContent);
        ASSERT_TRUE(manager.Sectorize());
        const auto sectors = manager.GetSectors();
        EXPECT_GT(manager.GetLeafCount(), 30u);
        EXPECT_FALSE(manager.AreSectorsInSameBranch(1, 2));
        for (const Object& object : scene->GetObjects()) {
            const Vector3 slack = Vector3::One() * 1e-6f;
            const Box bounds = {object.GetBoundingBox().min + slack, object.GetBoundingBox().max - slack};
            int32_t deepest = kNoSector; // children come after their parents
            for (size_t i = 0; i < sectors.size(); ++i) {
                if (sectors[i].box.IsInside(bounds.min) && sectors[i].box.IsInside(bounds.max))
                    deepest = int32_t(i);
            }
            EXPECT_EQ(object.GetSector(), deepest);
        }
    }
}

TEST_F(SceneManagersTest, TheRootIsCutAsTheSettingsSay)
{
    SceneSectorManager& manager = scene->GetSectorManager();
    ASSERT_TRUE(manager.Sectorize());
    ASSERT_EQ(manager.GetSectors().size(), 1u);
    EXPECT_TRUE(manager.GetSectors()[0].box.IsNull());
    EXPECT_FALSE(manager.HasUsableTree()) << "so the next load sectorizes again";

    // Too small a box grows about its centre, and then is too small to be cut.
    const Ref<Object> near = AddShape(*scene, {});
    ASSERT_TRUE(manager.Sectorize());
    EXPECT_EQ(manager.GetSectors().size(), 1u);
    EXPECT_EQ(manager.GetSectors()[0].box, Box({-8, -8, -8}, {8, 8, 8}));

    using enum SceneSectorManager::Axis;
    struct Case {
        Vector3 far;
        bool followContent;
        uint16_t contentLimit;
        SceneSectorManager::Axis axis;
        float coordinate;
    };
    // A cube has ties, which go to the later axis. Of two sides as near to the middle, the first counts. With 40,
    // the side nearest to the middle lies within 5% of the end.
    const Case cases[] = {
        {{0, 0, 0}, false, 0, Z, 0},   {{10, 10, 0}, false, 0, Y, 5},   {{10, 0, 0}, false, 0, X, 5},
        {{10, 0, 0}, false, 1, X, 5},  {{10, 0, 0}, false, 2, None, 0}, {{10, 0, 0}, true, 0, X, 1},
        {{40, 0, 0}, false, 0, X, 20}, {{40, 0, 0}, true, 0, None, 0},
    };
    manager.GetSettings().maxDepth = 1;
    manager.GetSettings().minSize = {1, 1, 1};
    for (const Case& c : cases) {
        const Ref<Object> far = AddShape(*scene, c.far);
        manager.GetSettings().flags.Set(SceneSectorManager::Flag::SplitsFollowContent, c.followContent);
        manager.GetSettings().contentLimit = c.contentLimit;
        ASSERT_TRUE(manager.Sectorize());
        const auto sectors = manager.GetSectors();
        const SceneSectorManager::Sector& root = sectors[0];
        EXPECT_EQ(root.splitAxis, c.axis) << c.far.x << ", " << c.far.y;
        if (c.axis != None && sectors.size() == 3) {
            const size_t axis = ToUnderlying(c.axis) - 1;
            EXPECT_EQ(root.splitCoordinate, c.coordinate) << c.far.x;
            EXPECT_EQ(sectors[1].box.min[axis], c.coordinate) << "the first child is the upper part";
            EXPECT_EQ(sectors[2].box.max[axis], c.coordinate);
            EXPECT_EQ(sectors[1].box.max, root.box.max);
            EXPECT_EQ(sectors[2].box.min, root.box.min);
        }
        EXPECT_EQ(sectors.size(), c.axis == None ? 1u : 3u);
        EXPECT_EQ(manager.GetLeafCount(), c.axis == None ? 1u : 2u);
        scene->RemoveObject(*far, true);
    }
}

TEST_F(SceneManagersTest, StoredSectorsMustFormATree)
{
    for (const int childOfLast : {-1, 0}) {
        ByteBuilder section = ByteBuilder().U16(5, 0).F32(1, 1, 1).U32(3);
        section.U32(-1, 1, 2).U8(1).F32(1).U32(2).U8(0, 0).F32(0, 0, 0, 2, 1, 1);
        section.U32(0, -1, -1).U8(0).F32(0).U32(0).F32(1, 0, 0, 2, 1, 1);
        section.U32(0, childOfLast, childOfLast).U8(0).F32(0).U32(0).F32(0, 0, 0, 1, 1, 1);
        ASSERT_TRUE(LoadFrom(section, scene->GetSectorManager(), 29));
        EXPECT_EQ(scene->GetSectorManager().GetSectorAt({0.5, 0.5, 0.5}), childOfLast == -1 ? 2 : kNoSector);
    }
}

TEST_F(SceneManagersTest, VisibilitySetsAreReadAndWrittenBitByBit)
{
    // Nine sectors: each even one is the parent of the next two.
    const auto tree = [](const Bytes& setOfFirst) {
        ByteBuilder section = ByteBuilder().U32(2).U16(3, 4).F32(5, 6, 7).U16(8, 1).F32(-1, -2, -3, 1, 2, 3).U32(9);
        for (int i = 0; i < 9; ++i) {
            const bool leaf = i % 2 || i == 8;
            const Bytes set = i == 0 ? setOfFirst : i == 1 ? Bytes{0x04, 0x01} : Bytes();
            section.U32(i == 0 ? -1 : (i - 1) / 2 * 2, leaf ? -1 : i + 1, leaf ? -1 : i + 2).U8(1).F32(i);
            section.U32(set.size()).Raw(set).F32(0, 0, 0, 1, 1, 1);
        }
        return section;
    };
    SceneSectorManager& manager = scene->GetSectorManager();
    ASSERT_TRUE(LoadFrom(tree(Bytes(3)), manager, 35));
    for (int other = 0; other < 9; ++other) {
        EXPECT_EQ(manager.AreSectorsMutuallyVisible(1, other), other == 2 || other == 8) << other;
        EXPECT_TRUE(manager.AreSectorsMutuallyVisible(0, other)) << "a set of the wrong size is dropped";
    }
    EXPECT_EQ(SaveTo(home / "sectors", manager), tree({}).Get());
}

TEST_F(SceneManagersTest, AStoredDepthCannotMakeTheTreeDeeperThanTheLimit)
{
    // Each shape has a side in the middle of what the one before it has left over.
    for (int i = 0; i < 30; ++i) {
        const float x = std::ldexp(1.0f, 40 - i);
        const Ref<Object> object = MakeObject(ObjectType::Shape);
        object->GetAttributes<ObjectShapeAttributes>()->SetMesh(MakeBoxMesh({{0, 0, 0}, {x, 1, 1}}));
        scene->AddObject(*object);
    }
    SceneSectorManager& manager = scene->GetSectorManager();
    ASSERT_TRUE(LoadFrom(ByteBuilder().U32(2).U16(0xFFFF, 0).F32(1, 1, 1).U32(0), manager, 30));
    ASSERT_TRUE(manager.Sectorize());
    EXPECT_EQ(manager.GetLeafCount(), 21u);
}

TEST_F(SceneManagersTest, TheMusicVolumeDoesNotOvershoot)
{
    SceneSoundManager& music = scene->GetSoundManager();
    music.SetMusicVolume(0.5f, 1);
    scene->SetPaused(true);
    scene->RunOneFrame(0.5f);
    EXPECT_EQ(music.GetMusicVolume(), 0.25f);
    scene->RunOneFrame(10);
    EXPECT_EQ(music.GetMusicVolume(), 0.5f);
}

TEST_F(SceneManagersTest, AMusicBecomesCurrentWhenItsFadeHasRun)
{
    SceneSoundManager& music = scene->GetSoundManager();
    const Ref<SNDMusic> theme = Resource::GetFactory().CreateTemporaryResource<SNDMusic>();
    const Ref<SNDMusic> storm = Resource::GetFactory().CreateTemporaryResource<SNDMusic>();
    for (SNDMusic* piece : {theme.Get(), storm.Get(), theme.Get(), static_cast<SNDMusic*>(nullptr)})
        music.AddMusic(piece);
    ASSERT_EQ(music.GetMusicCount(), 2u);
    EXPECT_EQ(music.GetMusicAt(2), nullptr);

    const auto playing = [&] { return std::pair(music.GetCurrentMusic(), music.GetNextMusic()); };
    music.PlayMusic(0, 2);
    for (int second = 0; second < 2; ++second) {
        music.Update(1);
        EXPECT_EQ(playing(), std::pair(static_cast<SNDMusic*>(nullptr), theme.Get())) << second;
    }
    music.PlayMusic(0, 60); // already on its way in
    music.Update(1);
    EXPECT_EQ(playing(), std::pair(theme.Get(), theme.Get()));

    music.PlayMusic(1, 0);
    music.Update(0);
    EXPECT_EQ(music.GetCurrentMusic(), storm) << "no fade swaps at the next update";
    music.PlayMusic(uint32_t(-1), 0);
    music.Update(0);
    EXPECT_EQ(playing(), std::pair(static_cast<SNDMusic*>(nullptr), static_cast<SNDMusic*>(nullptr)));

    music.PlayMusic(1, 1);
    music.Reset();
    EXPECT_EQ(music.GetNextMusic(), nullptr);
    EXPECT_EQ(music.GetMusicCount(), 2u);
    music.RemoveAllMusics();
    EXPECT_EQ(theme->GetRefCount(), 1);
}

class SceneEditionTest : public SceneManagersTest {
protected:
    SceneEditionTest() : SceneManagersTest(RunMode::Editor) {}
};

TEST_F(SceneEditionTest, LayersAndTheSelectionFollowTheObjects)
{
    const Ref<Object> object = AddShape(*scene, {});
    SceneEditionManager& edition = *scene->GetEditionManager();
    ByteBuilder record = ByteBuilder().U8(5).U32(0, 0, 20).F32(1, 10).U32(0).Fill(26).U16(2, 3);
    record.Str("a").U32(0, 0, 0).Str("b").U32(0, 0, 1, object->GetID()).Str("c").U32(0, 0, 0);
    ASSERT_TRUE(LoadFrom(record, edition));
    EXPECT_EQ(edition.GetLayerColor(1), GFXColor(0x101010FF));
    edition.RemoveLayer(0);
    EXPECT_EQ(edition.GetObjectLayer(object), 0);
    EXPECT_EQ(edition.GetCurrentLayer(), 1);

    object->GetEditionData()->SetSelected(true, false);
    edition.RebuildSelection();
    EXPECT_EQ(edition.GetFirstObject(ObjectType::Shape, true), object.Get());
    scene->RemoveObject(*object, true);
    EXPECT_EQ(edition.GetSelectedObjectCount() + edition.GetLayers()[0].objects.GetCount(), 0u);
}

TEST_F(SceneEditionTest, OnlyLightmapsThatCanBeDrawnAreSaved)
{
    const Ref<Object> mapped = AddShape(*scene, {}), unmapped = AddShape(*scene, {}), gone = AddShape(*scene, {});
    SceneLightmapManager& lightmaps = scene->GetLightmapManager();
    const Bytes texels = {1, 2, 3, 4};
    const auto coordinates = GFXVertexBuffer::Create(GFXVertexFormat::TexCoord, BufferUsage::Static, 24);
    ByteBuilder section = ByteBuilder().U8(1).U32(3);
    for (Object* object : {mapped, unmapped, gone}) {
        section.U32(object->GetID()).U8(1).U16(2, 1).U32(4).Raw(texels);
        const auto& shape = *object->GetAttributes<ObjectShapeAttributes>();
        if (object != unmapped)
            shape.GetMeshInstance()->SetLightMapVB(0, coordinates);
    }
    ASSERT_TRUE(LoadFrom(section, lightmaps));
    scene->RemoveObject(*gone, true);

    const Bytes saved = SaveTo(home / "lightmaps", lightmaps);
    const Bytes start = ByteBuilder().U8(2).U32(1, mapped->GetID()).U8(1).U16(2, 1).U32(4);
    ASSERT_GT(saved.size(), start.size());
    EXPECT_EQ(Bytes(saved.begin(), saved.begin() + start.size()), start);
    lightmaps.RemoveAllLightmaps();
    ASSERT_TRUE(LoadFrom(ByteBuilder().Raw(saved), lightmaps) && lightmaps.GetLightmap(mapped->GetID()));
    EXPECT_THAT(std::span(lightmaps.GetLightmap(mapped->GetID())->pixels), testing::ElementsAreArray(texels));
}

class SceneGraphicsTest : public OnBothDrivers {
protected:
    const Ref<Scene> scene = GetScene();
};
CORVANE_TEST_ON_BOTH_DRIVERS(SceneGraphicsTest);

TEST_P(SceneGraphicsTest, LightmapsBecomeTexturesUnlessTexelsAreMissing)
{
    const Ref<Object> first = AddShape(*scene, {}), second = AddShape(*scene, {}), wide = AddShape(*scene, {});
    const uint32_t limit = device.GetCapabilities().maxTextureSize;
    ASSERT_LT(limit, 0xFFFFu);
    ByteBuilder section = ByteBuilder().U8(2).U32(3);
    section.U32(first->GetID()).U8(0).U16(2, 2).U32(3).Compressed(Bytes(3));
    section.U32(second->GetID()).U8(1).U16(4, 2).U32(16).Compressed(Bytes(16, 0xFF));
    section.U32(wide->GetID()).U8(0).U16(limit + 1, 2).U32(6 * (limit + 1)).Compressed(Bytes(6 * (limit + 1), 0x80));
    ASSERT_TRUE(LoadFrom(section, scene->GetLightmapManager()));
    EXPECT_EQ(scene->GetLightmapManager().GetLightmapCount(), 2u);
    const auto textureOf = [](const Object& object) {
        return object.GetAttributes<ObjectShapeAttributes>()->GetMeshInstance()->GetLightMapTexture();
    };
    EXPECT_TRUE(textureOf(*second) && textureOf(*second)->GetWidth() == 4);
    ASSERT_TRUE(textureOf(*wide));
    EXPECT_EQ(std::pair(uint32_t(textureOf(*wide)->GetWidth()), uint32_t(textureOf(*wide)->GetHeight())),
              std::pair(limit, 2u))
        << "reduced to what the device takes";
}

TEST_P(SceneGraphicsTest, TheOceanIsReadAndWrittenFieldByField)
{
    ByteBuilder section = ByteBuilder().Begin().U8(1).F32(1, 2, 3).U16(4).F32(5, 6, 7, 8, 9, 10).U32(11, 12);
    section.F32(13, 14, 15, 16, 17, 18, 19, 20).Str("").F32(21).End();
    SceneOcean& ocean = scene->GetOcean();
    ASSERT_TRUE(LoadFrom(section, ocean, 35) && ocean.Exists());
    EXPECT_THAT(ocean.GetSettings(), testing::FieldsAre(2, 6, 8, Vector2(9, 10), 21, 17, 18, 19, 20, 14, 15, 16));
    EXPECT_EQ(ocean.GetUnitSize(), 5);
    EXPECT_EQ(ocean.GetSurfaceColor(), GFXColor(11));
    EXPECT_EQ(ocean.GetUnderwaterFogDensity(), 13);

    const TemporaryFolder folder;
    EXPECT_EQ(SaveTo(folder / "ocean", ocean), section.Get());
}

TEST_P(SceneGraphicsTest, TheOceanGridReachesTheHorizonAndIsStillBeyondTheWaves)
{
    SceneOcean& ocean = scene->GetOcean();
    ASSERT_TRUE(scene->CreateOcean(8, 2, 4));
    const GFXMeshSubset& subset = *ocean.GetMeshInstance()->GetMesh()->GetSubset(0);
    const GFXVertexBuffer& vertices = *subset.GetVB();
    const GFXIndexBuffer& indices = *subset.GetIB();

    // In cells from the middle: the outer quarter of each side twice as far apart, and the rim at the horizon.
    const float lines[] = {-99998.25f, -3.25f, -1.5f, -0.5f, 0.5f, 1.5f, 3.25f, 99998.25f};
    const float texCoords[] = {-50000, -2.5f, -1.5f, -0.5f, 0.5f, 1.5f, 2.5f, 50000};
    ASSERT_EQ(vertices.GetVertexCount(), 64u);
    for (uint32_t i = 0; i < 64; ++i) {
        EXPECT_EQ(vertices.GetPosition(i), Vector3(2 * lines[i / 8], 0, 2 * lines[i % 8])) << i;
        EXPECT_THAT(vertices.GetTexCoord(i, 0),
                    testing::FieldsAre(testing::FloatEq(texCoords[i % 8] / 7), testing::FloatEq(texCoords[i / 8] / 7)))
            << i;
    }
    ASSERT_EQ(indices.GetIndexCount(), 6u * 7 * 7);
    EXPECT_EQ(indices.GetIndexSize(), GFXIndexBuffer::k16Bit);
    const uint32_t firstCells[] = {0, 1, 9, 9, 8, 0, 8, 9, 17, 17, 16, 8}; // down the first column
    for (uint32_t i = 0; i < std::size(firstCells); ++i)
        EXPECT_EQ(indices.GetIndex(i), firstCells[i]) << i;

    // The waves fade out 0.75 of a side away from the camera.
    scene->SetCurrentCamera(MakeObject(ObjectType::Camera, {0.5f, 3, 0.5f}));
    scene->RunOneFrame(1);
    ASSERT_EQ(ocean.GetOrigin(), Vector3());
    int moving = 0;
    for (uint32_t i = 0; i < 64; ++i) {
        const Vector3 vertex = vertices.GetPosition(i);
        if (Vector3(0.5f, 3, 0.5f).DistTo({vertex.x, 0, vertex.z}) >= 12)
            EXPECT_EQ(vertex.y, 0) << i;
        else
            moving += vertex.y != 0;
    }
    EXPECT_GT(moving, 0);

    ASSERT_TRUE(scene->CreateOcean(512, 1, 4));
    EXPECT_EQ(ocean.GetMeshInstance()->GetMesh()->GetSubset(0)->GetIB()->GetIndexSize(), GFXIndexBuffer::k32Bit);
}

TEST_P(SceneGraphicsTest, TheOceanFollowsTheCameraAndHeavesAroundItsMeanHeight)
{
    SceneOcean& ocean = scene->GetOcean();
    EXPECT_FALSE(scene->CreateOcean(100, 1, 4) || scene->CreateOcean(32768, 1, 4));
    ASSERT_TRUE(scene->CreateOcean(64, 2, 40));
    EXPECT_EQ(ocean.GetMeshInstance()->GetMesh()->GetSubset(0)->GetIB()->GetIndexCount(), 23814u);
    EXPECT_EQ(ocean.GetNormalMap() != nullptr, IsES2());
    ocean.GetSettings().wavesMeanHeight = 10;
    scene->SetCurrentCamera(MakeObject(ObjectType::Camera, {5, 12, -7}));
    scene->RunOneFrame(0.1f);

    EXPECT_EQ(ocean.GetOrigin(), Vector3(4, 10, -6));
    EXPECT_EQ(scene->GetOceanHeight(68, 0), 10);
    EXPECT_NEAR(scene->GetOceanHeight(67.9f, 57.9f), 10, 1);
    EXPECT_NEAR(scene->GetOceanHeight(4, -6), 10, 1);
    EXPECT_NE(scene->GetOceanHeight(4, -6), 10);
    EXPECT_GT(scene->GetOceanNormal(4, -6).y, 0.5f);
    EXPECT_EQ(scene->GetOceanNormal(4, -6) == Vector3::UnitY(), !IsES2());
}

} // namespace
} // namespace Corvane::Testing
