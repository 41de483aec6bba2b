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

class SceneGraphicsTest : public OnBothDrivers {
protected:
    const Ref<Scene> scene = GetScene();
};
CORVANE_TEST_ON_BOTH_DRIVERS(SceneGraphicsTest);

TEST_P(SceneGraphicsTest, LightmapsBecomeTexturesUnlessTexelsAreMissing)
{
    const Ref<Object> first = AddShape(*scene, {}), second = AddShape(*scene, {});
    ByteBuilder section = ByteBuilder().U8(2).U32(2);
    section.U32(first->GetID()).U8(0).U16(2, 2).U32(3).Compressed(Bytes(3));
    section.U32(second->GetID()).U8(1).U16(4, 2).U32(16).Compressed(Bytes(16, 0xFF));
    ASSERT_TRUE(LoadFrom(section, scene->GetLightmapManager()));
    EXPECT_EQ(scene->GetLightmapManager().GetLightmapCount(), 1u);
    const GFXTexture* texture = second->GetAttributes<ObjectShapeAttributes>()->GetMeshInstance()->GetLightMapTexture();
    EXPECT_TRUE(texture && texture->GetWidth() == 4);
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
