#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXIndexBuffer.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"
#include "TerrainFixture.h"
#include "support/MathMatchers.h"
#include "support/SceneTesting.h"

#include <gmock/gmock.h>

#include <cmath>
#include <map>
#include <set>

namespace Corvane::Testing {
namespace {

using testing::Each;
using testing::Field;

class TerrainDetailTest : public KernelFixture {
protected:
    TerrainDetailTest() { camera->GetAttributes<ObjectCameraAttributes>()->GetLens().fieldOfView = 0.6f; }

    void Look(const Vector3& from, const Vector3& at)
    {
        camera->GetTransform().SetTranslation(from, Space::Global);
        camera->GetTransform().LookAt(at, Vector3::UnitY(), 1, Space::Global);
        camera->Update(true);
        camera->GetAttributes<ObjectCameraAttributes>()->ComputeProjectionMatrix(1, 0);
    }

    const GFXMesh* MeshOf(uint32_t node) const
    {
        const Object* object = terrain.GetChunkTree().GetNodeAt(node).object.Get();
        const auto* shape = object ? object->GetAttributes<ObjectShapeAttributes>() : nullptr;
        return shape && shape->GetMeshInstance() ? shape->GetMeshInstance()->GetMesh() : nullptr;
    }

    Terrain terrain;
    Ref<Object> camera = MakeObject(ObjectType::Camera);
};

TEST_F(TerrainDetailTest, ANodeMeshFollowsTheGroundWithASkirtBelowEachEdge)
{
    Authoring::TerrainWriter writer = TiltedGrid();
    writer.nodeGridResolution = 16;
    ASSERT_TRUE(LoadTerrain(terrain, writer.Build()));

    // The root's mesh is made as the tree loads; a leaf's when it is first chosen.
    terrain.SetLODSwitchThreshold(0);
    Look({64, 300, 64}, {64, 0, 64.1f});
    terrain.Render(camera);
    for (const uint32_t node : {0u, 5u}) {
        SCOPED_TRACE(node);
        const GFXMesh* mesh = MeshOf(node);
        ASSERT_TRUE(mesh && mesh->GetSubsetCount() == 1);
        const GFXMeshSubset& subset = *mesh->GetSubset(0);
        const GFXVertexBuffer& vertices = *subset.GetVB();
        const GFXIndexBuffer& indices = *subset.GetIB();
        ASSERT_EQ(vertices.GetVertexCount(), 357u);
        ASSERT_EQ(indices.GetIndexCount(), 1920u);
        EXPECT_EQ(indices.GetUsedIndexCount(), 1536u);

        const Vector3 at = terrain.GetChunkTree().GetNodeAt(node).object->GetTransform().GetTranslation(Space::Global);
        const Vector3 up = Vector3(-0.1f, 1, -0.05f).Normalized();
        const float floor = terrain.GetBoundingBox().min.y;
        for (uint32_t v = 0; v < 357; ++v) {
            const Vector3 p = vertices.GetPosition(v);
            const float ground = TiltedPlane(at.x + p.x, at.z + p.z);
            EXPECT_NEAR(p.y, v < 289 ? ground : std::max(ground - 10, floor), 0.01f) << v;
            EXPECT_THAT(vertices.GetNormal(v), IsNear(up, 0.01f));
        }
        // The grid runs along z first, and its corners lie on the node's box.
        const Box& box = terrain.GetChunkTree().GetNodeAt(node).box;
        EXPECT_THAT(vertices.GetPosition(0) + at,
                    IsNear(Vector3(box.min.x, TiltedPlane(box.min.x, box.min.z), box.min.z), 0.01f));
        EXPECT_THAT(vertices.GetPosition(16) + at,
                    IsNear(Vector3(box.min.x, TiltedPlane(box.min.x, box.max.z), box.max.z), 0.01f));
        EXPECT_EQ(vertices.GetTexCoord(16, 0), Vector2(1, 0));
        EXPECT_EQ(vertices.GetTexCoord(17, 0), Vector2(0, 1.0f / 16));

        // Every triangle of the ground faces up.
        for (uint32_t t = 0; t < 512; ++t) {
            const auto [a, b, c] = subset.GetTriangle(t);
            const Vector3 normal = (vertices.GetPosition(b) - vertices.GetPosition(a))
                                       .CrossProduct(vertices.GetPosition(c) - vertices.GetPosition(a));
            ASSERT_GT(normal.y, 0) << t;
        }
    }
}

TEST_F(TerrainDetailTest, AGridResolutionThatCannotBeIndexedBuildsNoMesh)
{
    for (const uint8_t resolution : {0, 254}) {
        Authoring::TerrainWriter writer = TiltedGrid(1, 1);
        writer.nodeGridResolution = resolution;
        Terrain flat;
        ASSERT_TRUE(LoadTerrain(flat, writer.Build()));
        const Object& root = *flat.GetChunkTree().GetNodeAt(0).object;
        const auto* shape = root.GetAttributes<ObjectShapeAttributes>();
        EXPECT_FALSE(shape->GetMeshInstance() && shape->GetMeshInstance()->GetMesh());
    }
}

TEST_F(TerrainDetailTest, AlongACameraPathTheDrawnNodesCoverTheGroundOnce)
{
    ASSERT_TRUE(LoadTerrain(terrain, TiltedGrid().Build()));
    const TerrainChunkTree& tree = terrain.GetChunkTree();
    EXPECT_EQ(terrain.GetStatus(), 1);

    std::set<size_t> counts;
    for (int step = 0; step <= 40; ++step) {
        const float t = float(step) / 40;
        Look({-100 + 300 * t, 400 - 390 * t, 20 + 80 * t}, {64, 0, 64});
        terrain.Render(camera);
        SCOPED_TRACE(step);

        double area = 0;
        const std::span<const TerrainChunkTree::ActiveNode> active = tree.GetActiveNodes();
        for (size_t i = 0; i < active.size(); ++i) {
            const Box& a = tree.GetNodeAt(active[i].node).box;
            area += double(a.max.x - a.min.x) * double(a.max.z - a.min.z);
            ASSERT_TRUE(MeshOf(active[i].node));
            for (size_t j = 0; j < i; ++j) {
                const Box& b = tree.GetNodeAt(active[j].node).box;
                const bool apart = a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.z <= b.min.z || b.max.z <= a.min.z;
                ASSERT_TRUE(apart) << active[i].node << " and " << active[j].node;
            }
            // Visible ones first, nearer ones first.
            if (i > 0) {
                EXPECT_FALSE(active[i].visible && !active[i - 1].visible);
                if (active[i].visible == active[i - 1].visible) {
                    EXPECT_GE(active[i].distance, active[i - 1].distance);
                }
            }
        }
        EXPECT_DOUBLE_EQ(area, 128.0 * 128.0);
        counts.insert(active.size());
        EXPECT_EQ(terrain.GetStatus(), 1);
    }
    // From afar the root alone, and closer in a mix of levels.
    EXPECT_TRUE(counts.contains(1));
    EXPECT_TRUE(std::ranges::any_of(counts, [](size_t count) { return count != 1 && count != 4 && count != 16; }));

    // Once the root is chosen again, the leaves let their meshes go.
    Look({64, 5000, 64}, {64, 0, 64.1f});
    terrain.Render(camera);
    ASSERT_EQ(tree.GetActiveNodes().size(), 1u);
    for (uint32_t node = 5; node < 21; ++node)
        EXPECT_FALSE(MeshOf(node)) << node;

    terrain.SetLODSwitchThreshold(0);
    terrain.Render(camera);
    EXPECT_EQ(tree.GetActiveNodes().size(), 16u);
    EXPECT_THAT(tree.GetActiveNodes(), Each(Field(&TerrainChunkTree::ActiveNode::node, testing::Ge(5u))));
}

TEST_F(TerrainDetailTest, VegetationFadesOutBetweenHalfItsSquaredDistanceAndAll)
{
    Authoring::TerrainWriter writer = TiltedGrid();
    writer.ground = [](float, float) { return 0.0f; };
    writer.vegetationLayers = {{.width = 2,
                                .height = 3,
                                .viewDistance = 40,
                                .plants = {{.x = 84, .z = 64},
                                           {.x = 84, .z = 74},
                                           {.x = 84, .z = 84},
                                           {.x = 94, .z = 84},
                                           {.x = 70, .z = 64, .rgba = 0xFFFFFF00}}}};
    ASSERT_TRUE(LoadTerrain(terrain, writer.Build()));
    camera->GetAttributes<ObjectCameraAttributes>()->GetLens().fieldOfView = 1.3f;
    Look({64, 20, 64}, {64, 0, 64.01f});
    terrain.Render(camera);

    const Array<VegetationElement>& drawn = terrain.GetVegetationLayerAt(0).instances;
    std::map<int, const VegetationElement*> byPlace; // by x * 1000 + z
    for (const VegetationElement& element : drawn)
        byPlace[int(element.transform[12]) * 1000 + int(element.transform[14])] = &element;
    ASSERT_EQ(byPlace.size(), 4u);
    EXPECT_FALSE(byPlace.contains(94084));        // at a squared distance of 1700
    EXPECT_EQ(byPlace[84064]->color.GetA(), 255); // 800, where the fade starts
    EXPECT_EQ(byPlace[84074]->color.GetA(), 223); // 900: 1 - 100 / 800
    EXPECT_EQ(byPlace[84084]->color.GetA(), 127); // 1200: a half
    EXPECT_THAT(byPlace[84064]->transform, IsNear(Matrix44::FromRows({2, 0, 0}, {0, 3, 0}, {0, 0, 2}, {84, 0, 64})));
    EXPECT_THAT(byPlace[70064]->transform, IsNear(Matrix44::FromRows({}, {}, {}, {70, 0, 64})));

    // Without a distance nothing is drawn; a hidden layer's instances are still listed.
    terrain.GetVegetationLayerAt(0).viewDistance = 0;
    terrain.Render(camera);
    EXPECT_TRUE(drawn.IsEmpty());

    // A chunk's entry under a layer that is not there is passed over.
    terrain.GetVegetationLayerAt(0).viewDistance = 40;
    TerrainChunk::VegetationInfos stray;
    stray.anchors.Add({.position = {1, 0, 1}, .color = GFXColor::White()});
    ASSERT_TRUE(terrain.GetChunkAt(10).vegetation.Add(3, std::move(stray)));
    terrain.Render(camera);
    EXPECT_EQ(drawn.GetCount(), 4u);
    EXPECT_EQ(terrain.GetSortedChunks()[0].sqrDistance >= terrain.GetSortedChunks().back().sqrDistance, true);
}

TEST_F(TerrainDetailTest, AnchorsAreOrderedFarToNearOnlyWhenTheCameraHasMoved)
{
    ASSERT_TRUE(LoadTerrain(terrain, TiltedGrid(1, 1).Build()));
    TerrainChunk& chunk = terrain.GetChunkAt(0); // centred on (16, 0, 16), 32 wide
    TerrainChunk::VegetationInfos infos;
    for (const float x : {-10.0f, 10.0f, 0.0f})
        infos.anchors.Add({.position = {x, 0, 0}});
    ASSERT_TRUE(chunk.vegetation.Add(0, std::move(infos)));
    const Array<TerrainChunk::EntityAnchor, MemoryTag::Terrain>& anchors = chunk.vegetation.GetAt(0).anchors;
    const auto order = [&] {
        std::vector<float> xs;
        for (const TerrainChunk::EntityAnchor& anchor : anchors)
            xs.push_back(anchor.position.x);
        return xs;
    };

    chunk.SortEntityAnchors({30, 5, 16}, 0);
    EXPECT_THAT(order(), testing::ElementsAre(-10, 0, 10));
    // Near the chunk, any move is enough.
    std::swap(chunk.vegetation.GetAt(0).anchors[0], chunk.vegetation.GetAt(0).anchors[2]);
    chunk.SortEntityAnchors({30, 5, 16}, 0);
    EXPECT_THAT(order(), testing::ElementsAre(10, 0, -10));
    chunk.SortEntityAnchors({30.1f, 5, 16}, 0);
    EXPECT_THAT(order(), testing::ElementsAre(-10, 0, 10));
    // Far from it, only a turn or a long way.
    chunk.SortEntityAnchors({200, 5, 16}, 0);
    std::swap(chunk.vegetation.GetAt(0).anchors[0], chunk.vegetation.GetAt(0).anchors[2]);
    chunk.SortEntityAnchors({230, 5, 20}, 0);
    EXPECT_THAT(order(), testing::ElementsAre(10, 0, -10));
    chunk.SortEntityAnchors({200, 5, 190}, 0);
    EXPECT_THAT(order(), testing::ElementsAre(-10, 0, 10));
    // At the origin the order is always looked at again.
    chunk.SortEntityAnchors({0, 0, 0}, 0);
    EXPECT_THAT(order(), testing::ElementsAre(10, 0, -10));
    std::swap(chunk.vegetation.GetAt(0).anchors[0], chunk.vegetation.GetAt(0).anchors[2]);
    chunk.SortEntityAnchors({0, 0, 0}, 0);
    EXPECT_THAT(order(), testing::ElementsAre(10, 0, -10));

    // Nearness is measured from the camera's ground point to the chunk's place, height and all: 2000 across and 100
    // up make it far, where a small step keeps the order.
    chunk.object->GetTransform().SetTranslation({16, 10, 16}, Space::Global);
    const float across = 16 + std::sqrt(2000.0f);
    chunk.SortEntityAnchors({across, 5, 16}, 0);
    EXPECT_THAT(order(), testing::ElementsAre(-10, 0, 10));
    std::swap(chunk.vegetation.GetAt(0).anchors[0], chunk.vegetation.GetAt(0).anchors[2]);
    chunk.SortEntityAnchors({across, 5, 16.05f}, 0);
    EXPECT_THAT(order(), testing::ElementsAre(10, 0, -10));
}

} // namespace
} // namespace Corvane::Testing
