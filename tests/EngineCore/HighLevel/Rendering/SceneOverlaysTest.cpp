#include "EditionOverlaysFixture.h"
#include "EngineCore/HighLevel/Object/NAVController.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "authoring/TerrainWriter.h"

namespace Corvane::Testing {
namespace {

class SceneOverlaysTest : public EditionOverlaysTest {
protected:
    // One black chunk of 32 x 32 on the ground around the origin, seen from above with +X to the right and -Z up.
    Terrain& MakeTerrain()
    {
        Authoring::TerrainWriter writer{.chunkSize = 32, .originX = -16, .originZ = -16};
        writer.colors = {0x000000FF, 0x000000FF, 0x000000FF, 0x000000FF};
        // Painted where x is below 0.
        std::vector<uint8_t> mask(32 * 32);
        for (size_t i = 0; i < mask.size(); ++i)
            mask[i] = i / 32 < 16 ? 255 : 0;
        writer.materialLayers = {{.firstTexture = "Grass", .chunks = {0}, .maskSize = 32, .mask = mask}};
        Terrain& terrain = *scene->CreateTerrain();
        File file;
        EXPECT_TRUE(file.OpenBytes(writer.Build()) && terrain.Load(file));
        LookDownFrom(10);
        return terrain;
    }

    // From that height the camera sees as many units across its 100 rows.
    void LookDownFrom(float height, const Vector3& below = {})
    {
        camera.GetTransform().SetTranslation(below + Vector3(0, height, 0), Space::Global);
        Aim(camera, below);
        m_pixelsPerUnit = 100 / height;
        m_below = below;
    }

    // Within a pixel of a point of the ground.
    bool IsNearBelow(const Picture& picture, float x, float z, const std::function<bool(Pixel)>& test) const
    {
        const auto [column, row] = Below(x, z);
        return Count(picture, column - 1, row - 1, column + 1, row + 1, test) > 0;
    }
    const Pixel& Below(const Picture& picture, float x, float z) const
    {
        const auto [column, row] = Below(x, z);
        return picture.At(column, row);
    }
    std::pair<int, int> Below(float x, float z) const
    {
        return {int(float(width) / 2 + m_pixelsPerUnit * (x - m_below.x)),
                int(float(height) / 2 - m_pixelsPerUnit * (z - m_below.z))};
    }

private:
    float m_pixelsPerUnit = 10;
    Vector3 m_below;
};
CORVANE_TEST_ON_BOTH_DRIVERS(SceneOverlaysTest);

TEST_P(SceneOverlaysTest, AWalkersPathIsDrawnThroughItsNodes)
{
    // Four nodes in a row along +X, one apart.
    ByteBuilder section = ByteBuilder().U8(3).F32(1).U32(4);
    for (int x = 0; x < 4; ++x)
        section.U16(0).F32(x, 0, 0).U32(0, 0, 0, 0);
    File file;
    ASSERT_TRUE(file.OpenBytes(section.U32(0).Get()) && scene->GetNavigationManager().Load(file));
    Object& walker = AddObject({});
    ASSERT_TRUE(walker.CreateNAVController());
    NAVController& navigation = *walker.GetController<NAVController>();
    navigation.SetCurrentNode(0);
    ASSERT_TRUE(navigation.SetTargetNode(3));
    navigation.Update(0.1f);
    ASSERT_GE(navigation.GetPath().size(), 2u);
    edition.SetDisplayFlags(Manager::kShowNavigation);
    const Picture picture = Render();

    const auto isMagenta = [](Pixel p) { return p[0] > 200 && p[2] > 200 && p[1] < 50; };
    EXPECT_TRUE(IsNear(picture, 2.5f, 0, isMagenta));
    EXPECT_FALSE(IsNear(picture, 3.5f, 0, isMagenta));
    EXPECT_FALSE(IsNear(picture, -1, 0, isMagenta));
    // The grid's own nodes are handed to the device's points, which draw nothing.
    EXPECT_EQ(Count(picture, 0, 0, width - 1, 40, IsBlack), width * 41);

    edition.SetDisplayFlags(0);
    EXPECT_FALSE(IsNear(Render(), 2.5f, 0, isMagenta));
}

TEST_P(SceneOverlaysTest, SectorsShowFaintlyTheSelectionsOwnOrEveryLeaf)
{
    const Ref<GFXMaterial> black = MakeGlowing(GFXColor::Black());
    Object& left = AddShape(MakeBox({1, 1, 1}), black, {-6, 0, 0});
    Object& beside = AddShape(MakeBox({1, 1, 1}), black, {-6, 1, 0});
    AddShape(MakeBox({1, 1, 1}), black, {6, 0, 0});
    SceneSectorManager& sectors = scene->GetSectorManager();
    sectors.GetSettings().maxDepth = 1;
    sectors.GetSettings().minSize = Vector3::One();
    ASSERT_TRUE(sectors.Sectorize());
    ASSERT_EQ(sectors.GetLeafCount(), 2u);
    edition.SetDisplayFlags(Manager::kShowSectors);
    tools.selectionDimmed = true;

    // The middles of the two leaves, away from the shapes.
    const std::span<const SceneSectorManager::Sector> all = sectors.GetSectors();
    const int32_t own = left.GetSector();
    ASSERT_TRUE(own > 0 && all[size_t(own)].IsLeaf());
    const int32_t other = all[size_t(all[size_t(own)].parent)].firstChild == own
                              ? all[size_t(all[size_t(own)].parent)].secondChild
                              : all[size_t(all[size_t(own)].parent)].firstChild;
    const Vector3 ownMiddle = all[size_t(own)].box.GetCenter();
    const Vector3 otherMiddle = all[size_t(other)].box.GetCenter();

    // Every leaf, faintly green.
    const auto isFaintGreen = [](Pixel p) { return p[1] > 20 && p[1] < 160 && p[0] == 0 && p[2] == 0; };
    const Picture leaves = Render();
    EXPECT_TRUE(isFaintGreen(At(leaves, ownMiddle)));
    EXPECT_TRUE(isFaintGreen(At(leaves, otherMiddle)));
    EXPECT_TRUE(IsBlack(At(leaves, 0, 3)));

    // With a selection, its sectors alone, each once however many of it lie there.
    ASSERT_EQ(beside.GetSector(), own);
    Select(left);
    Select(beside);
    edition.RebuildSelection();
    const Picture selected = Render();
    EXPECT_EQ(At(selected, ownMiddle), At(leaves, ownMiddle));
    EXPECT_TRUE(IsBlack(At(selected, otherMiddle)));

    edition.SetDisplayFlags(0);
    EXPECT_TRUE(IsBlack(At(Render(), ownMiddle)));
}

TEST_P(SceneOverlaysTest, TagsAreNamedWhereTheirShownObjectsAre)
{
    Object& buoy = AddObject(ObjectType::Group, {3, 2, 0});
    Object& behind = AddObject(ObjectType::Group, {-3, 2, 20});
    ASSERT_TRUE(scene->SetObjectTag("Buoy", buoy.GetID()));
    ASSERT_TRUE(scene->SetObjectTag("Behind", behind.GetID()));
    const auto isWhite = [](Pixel p) { return p[0] > 200 && p[1] > 200 && p[2] > 200; };

    edition.SetDisplayFlags(Manager::kShowTags);
    EXPECT_EQ(Count(Render(), 0, 0, width - 1, height - 1, isWhite), 0);

    edition.SetDisplayFlags(Manager::kShowTags | Manager::kShowGroups);
    const Picture picture = Render();
    const int near = CountAround(picture, 3, 2, 6, isWhite);
    EXPECT_GT(near, 0);
    EXPECT_EQ(Count(picture, 0, 0, width - 1, height - 1, isWhite), near);
}

TEST_P(SceneOverlaysTest, SelectedChunksAreBracketedAndTheirPaintedLayerShown)
{
    Terrain& terrain = MakeTerrain();
    tools.selectedChunks = {0, 7}; // the second is no chunk
    LookDownFrom(40);
    const Picture brackets = Render();
    const auto isGreen = [](Pixel p) { return p[1] > 150 && p[1] > p[0] + 60 && p[1] > p[2] + 20; };
    EXPECT_TRUE(IsNearBelow(brackets, -14, 16, isGreen));
    EXPECT_TRUE(IsNearBelow(brackets, 16, -14, isGreen));
    EXPECT_FALSE(IsNearBelow(brackets, 0, 16, isGreen));
    LookDownFrom(10);

    // Painting the first layer on coarse chunks: the painted half is grey, the other stays dark.
    tools.editionMode = 4;
    tools.selectedLayers = {0, 3};
    terrain.SetNodeGridResolution(8);
    ASSERT_TRUE(terrain.GetChunkTree().BuildNodeMesh(0));
    const Picture coarse = Render();
    const Pixel& grey = Below(coarse, -6, 0);
    EXPECT_GT(grey[0], 30);
    EXPECT_EQ(grey[0], grey[1]);
    EXPECT_EQ(grey[1], grey[2]);
    EXPECT_LT(Below(coarse, 6, 0)[0], grey[0] / 4);

    // Finer chunks have more vertices, and get a colour buffer of their own size.
    terrain.SetNodeGridResolution(32);
    ASSERT_TRUE(terrain.GetChunkTree().BuildNodeMesh(0));
    const Picture fine = Render();
    for (const auto& [x, z] : std::initializer_list<std::pair<float, float>>{{-2, 0}, {-2, 3.5f}, {-6, -4}})
        EXPECT_THAT(Below(fine, x, z), IsColor(grey[0], grey[1], grey[2], 2)) << x << " " << z;
    EXPECT_LT(Below(fine, 2, 0)[0], grey[0] / 4);

    // A mask larger than the chunk paints the vertices that the chunk has, and no further.
    TerrainMaskMap& mask = *terrain.GetMaterialLayerAt(0).coverage.masks.Get(0);
    ASSERT_TRUE(mask.SetSize(64));
    for (uint32_t row = 0; row < 64; ++row) {
        for (uint32_t column = 0; column < 64; ++column)
            mask.SetValue(row, column, 255);
    }
    EXPECT_THAT(Below(Render(), 6, 0), IsColor(grey[0], grey[1], grey[2], 2));

    tools.editionMode = 0;
    EXPECT_LT(Below(Render(), -2, 0)[0], grey[0] / 4);
}

TEST_P(SceneOverlaysTest, SelectedRoadsShowTheirWidthCurveAndPoints)
{
    Terrain& terrain = MakeTerrain();
    uint32_t index = 0;
    ASSERT_TRUE(terrain.AddRoadLayer(index));
    TerrainRoadLayer& road = terrain.GetRoadLayerAt(index);
    road.values[2] = 1;
    road.curves.AddEmpty(2);
    for (const Vector3& point : {Vector3(-3, 0, -2), Vector3(3, 0, -2)})
        road.curves[0].AddPoint(point);
    road.curves[1].AddPoint({0, 0, 3}); // a single point: no segment, but its sphere
    tools.selectedPoints = {(index << 20) | 1};

    // Nothing while no road is selected, the selected points included.
    EXPECT_EQ(Count(Render(), 0, 0, width - 1, height - 1, IsBlack), width * height);

    tools.selectedRoads = {index, 9};
    const Picture picture = Render();
    const auto isEdge = [](Pixel p) { return p[0] > 200 && p[1] > 200 && p[2] < 120; };
    const auto isCurve = [](Pixel p) { return p[1] > 200 && p[2] > 200 && p[0] < 120; };
    // The edges lie one unit to either side of the curve.
    EXPECT_TRUE(IsNearBelow(picture, 0, -1, isEdge));
    EXPECT_TRUE(IsNearBelow(picture, 0, -3, isEdge));
    EXPECT_TRUE(IsNearBelow(picture, 0, -2, isCurve));
    EXPECT_TRUE(IsBlack(Below(picture, 0, -1.5f)));
    // The selected point, red and larger than the control points' spheres.
    const auto isRed = [](Pixel p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; };
    EXPECT_GT(Count(picture, 106, 65, 114, 75, isRed), 4);
    // Seen from close by, the lone point's small sphere, in a faint purple.
    LookDownFrom(1, {0, 0, 3});
    const Picture close = Render();
    const Pixel& lone = Below(close, 0, 3);
    EXPECT_GT(lone[0], 30);
    EXPECT_GT(lone[2], 30);
    EXPECT_LT(lone[1], lone[0] / 2);
}

} // namespace
} // namespace Corvane::Testing
