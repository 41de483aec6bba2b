#include "DynamicsFixture.h"

#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <random>

namespace Corvane::Testing {
namespace {

struct TriangleHit {
    double distance;
    Vector3 normal;
};

// Möller and Trumbore, in doubles, over both faces.
std::optional<TriangleHit> IntersectTriangle(const Vector3& origin, const Vector3& direction, const Vector3& a,
                                             const Vector3& b, const Vector3& c)
{
    const auto d = [](const Vector3& v) { return std::array<double, 3>{v.x, v.y, v.z}; };
    const auto sub = [](auto p, auto q) { return std::array<double, 3>{p[0] - q[0], p[1] - q[1], p[2] - q[2]}; };
    const auto cross = [](auto p, auto q) {
        return std::array<double, 3>{p[1] * q[2] - p[2] * q[1], p[2] * q[0] - p[0] * q[2], p[0] * q[1] - p[1] * q[0]};
    };
    const auto dot = [](auto p, auto q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
    const auto e1 = sub(d(b), d(a)), e2 = sub(d(c), d(a)), dir = d(direction);
    const auto p = cross(dir, e2);
    const double det = dot(e1, p);
    if (std::fabs(det) < 1e-12)
        return std::nullopt;
    const auto s = sub(d(origin), d(a));
    const double u = dot(s, p) / det;
    const auto q = cross(s, e1);
    const double v = dot(dir, q) / det;
    const double t = dot(e2, q) / det;
    if (u < 0 || v < 0 || u + v > 1 || t < 0)
        return std::nullopt;
    const auto n = cross(e1, e2);
    const double length = std::sqrt(dot(n, n));
    return TriangleHit{t, Vector3(float(n[0] / length), float(n[1] / length), float(n[2] / length))};
}

class ColliderRayTest : public DynamicsFixture {
protected:
    // A material file whose surface identifier is 5.
    Ref<GFXMaterial> LoadMaterial()
    {
        ByteBuilder()
            .Header(17)
            .U8(2)
            .F32(0.5, 2, 3, 4)
            .U32(0)
            .Fill(16, 1)
            .U8(21, 22, 23, 24, 25, 5)
            .F32(5)
            .U8(2, 4)
            .Save(home / "Resources/Materials/Stone.mat");
        return kernel.GetResourceFactory()->GetResource<GFXMaterial>("Stone");
    }
};

TEST_F(ColliderRayTest, RaysOnAScaledTurnedMeshAgreeWithATriangleTest)
{
    const Ref<GFXMesh> mesh = Resource::GetFactory().CreateTemporaryResource<GFXMesh>();
    GFXMeshGenerator::GetInstance().GenerateSphere(*mesh->AddSubset(), {0.2f, 0, 0}, 1.0f, 12);
    mesh->UpdateBoundingVolumes();
    Ref<Object> rock = MakeObject({ObjectType::Shape, ObjectType::Collider}, {3, 1, -2});
    rock->GetTransform().SetScale({2, 1, 0.5f});
    rock->GetTransform().SetRotation(Quaternion::FromAxisAngle(Vector3(1, 2, 3).Normalized(), 0.7f), Space::Parent);
    auto& shape = *rock->GetAttributes<ObjectShapeAttributes>();
    shape.SetMesh(mesh);
    const Ref<GFXMaterial> stone = LoadMaterial();
    ASSERT_TRUE(stone && stone->GetSurfaceID() == 5);
    shape.GetMeshInstance()->SetMaterial(0, stone);
    ASSERT_TRUE(scene->AddObject(*rock));
    ASSERT_EQ(world.GetColliderGeometryCount(), 1u);

    // The same triangles, placed by the object's own transform.
    const GFXMeshSubset& subset = *mesh->GetSubset(0);
    std::vector<std::array<Vector3, 3>> triangles;
    for (uint32_t t = 0; t < subset.GetCornerCount() / 3; ++t) {
        std::array<Vector3, 3> corners;
        for (int i = 0; i < 3; ++i)
            corners[i] = rock->GetTransform().LocalToGlobal(subset.GetVB()->GetPosition(subset.GetTriangle(t)[i]));
        triangles.push_back(corners);
    }

    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-1.5f, 1.5f);
    int hits = 0;
    for (int cast = 0; cast < 200; ++cast) {
        const Vector3 origin(3 + 5 * spread(random), 1 + 5 * spread(random), -2 + 5 * spread(random));
        const Vector3 target(3 + spread(random), 1 + spread(random), -2 + spread(random));
        const Vector3 direction = (target - origin).Normalized();
        std::optional<TriangleHit> expected;
        for (const auto& [a, b, c] : triangles) {
            const auto hit = IntersectTriangle(origin, direction, a, b, c);
            if (hit && hit->distance <= 20 && (!expected || hit->distance < expected->distance))
                expected = hit;
        }
        const auto hit = world.GetFirstHitCollider(Ray3(origin, direction, 20));
        ASSERT_EQ(hit.has_value(), expected.has_value()) << cast;
        if (!hit)
            continue;
        ++hits;
        EXPECT_NEAR(hit->distance, expected->distance, 1e-3) << cast;
        EXPECT_THAT(hit->normal, IsNear(expected->normal, 1e-3f)) << cast;
        EXPECT_THAT(hit->point, IsNear(origin + direction * float(expected->distance), 1e-3f)) << cast;
        EXPECT_EQ(hit->object, rock.Get());
        EXPECT_EQ(hit->surfaceID, 5);
    }
    EXPECT_GT(hits, 50);

    // The identifier is compared by its low byte; a rescale is not followed, a turn is.
    const Ray3 down({3.2f, 10, -2}, {3.2f, -10, -2});
    EXPECT_TRUE(world.GetFirstHitColliderWithID(down, 261));
    EXPECT_FALSE(world.GetFirstHitColliderWithID(down, 4));
    EXPECT_FALSE(world.GetFirstHitCollider(Ray3({3, 1, -2}, {3, 1, -2})));
    MoveTo(*rock, {30, 1, -2});
    rock->Update(true);
    EXPECT_FALSE(world.GetFirstHitCollider(down));
    EXPECT_TRUE(world.GetAnyHitColliderNormal({30, 10, -2}, {0, -1, 0}, 20));

    // Leaving the scene takes the mesh away.
    scene->RemoveObject(*rock, true);
    EXPECT_EQ(world.GetColliderGeometryCount(), 0u);
    EXPECT_EQ(rock->GetRefCount(), 1);
}

TEST_F(ColliderRayTest, OnlyWholeTrianglesWithAreaBecomeCollisionMeshes)
{
    const Ref<GFXMesh> mesh = Resource::GetFactory().CreateTemporaryResource<GFXMesh>();
    GFXMeshSubset& lines = *mesh->AddSubset();
    GFXMeshGenerator::GetInstance().GenerateBox(lines, {1, 1, 1}, {});
    lines.SetPrimitiveType(PrimitiveType::LineList);
    GFXMeshGenerator::GetInstance().GenerateBox(*mesh->AddSubset(), {1, 1, 1}, {});
    const Ref<Object> crate = MakeObject({ObjectType::Shape, ObjectType::Collider});
    crate->GetAttributes<ObjectShapeAttributes>()->SetMesh(mesh);
    ASSERT_TRUE(scene->AddObject(*crate));
    EXPECT_EQ(world.GetColliderGeometryCount(), 1u);
    EXPECT_TRUE(log.Contains("Cannot build collision mesh from non triangle mesh primitives"));
    EXPECT_TRUE(world.GetFirstHitCollider(Ray3({0, 5, 0}, {0, -5, 0})));
}

// A flat box has four sides without area, of two triangles each. Every crate that uses the mesh has them.
TEST_F(ColliderRayTest, AMeshWithNullAreasIsToldOfOnceHoweverManyObjectsUseIt)
{
    const Ref<GFXMesh> flat = Resource::GetFactory().CreateTemporaryResource<GFXMesh>();
    GFXMeshGenerator::GetInstance().GenerateBox(*flat->AddSubset(), {1, 1, 0}, {});
    const Ref<GFXMesh> thin = Resource::GetFactory().CreateTemporaryResource<GFXMesh>();
    GFXMeshGenerator::GetInstance().GenerateBox(*thin->AddSubset(), {0, 1, 1}, {});
    for (const Ref<GFXMesh>& mesh : {flat, flat, thin, flat}) {
        const Ref<Object> crate = MakeObject({ObjectType::Shape, ObjectType::Collider});
        crate->GetAttributes<ObjectShapeAttributes>()->SetMesh(mesh);
        ASSERT_TRUE(scene->AddObject(*crate));
    }
    EXPECT_EQ(world.GetColliderGeometryCount(), 4u);
    const std::string line = "8 null area polygon(s) detected in collision mesh 'Temporary resource' : ignored.";
    EXPECT_EQ(log.Problems(), LogCapture::Lines({line, line}));
}

TEST_F(ColliderRayTest, TerrainChunkGridsFollowTheirSpacing)
{
    // 33 samples over 64 units: a spacing of 2, from -32 to 32, and a ridge along x = 0.
    std::vector<float> heights(33 * 33);
    for (uint32_t column = 0; column < 33; ++column) {
        for (uint32_t row = 0; row < 33; ++row)
            heights[row + 33 * column] = column == 16 ? 4.0f : 0.0f;
    }
    world.AddTerrainChunk(3, {{100, 0, 0}, 64, 33, heights});
    const auto hit = world.GetFirstHitTerrainChunk(Ray3({100, 10, 5}, {100, -10, 5}));
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->chunk, 3u);
    EXPECT_NEAR(hit->point.y, 4, 1e-4);
    EXPECT_EQ(hit->surfaceID, 0);
    EXPECT_NEAR(world.GetFirstHitTerrainChunk(Ray3({131, 10, 5}, {131, -10, 5}))->point.y, 0, 1e-4);
    EXPECT_FALSE(world.GetFirstHitTerrainChunk(Ray3({133, 10, 5}, {133, -10, 5})));

    // A grid of one sample has no triangles.
    world.AddTerrainChunk(3, {{100, 0, 0}, 64, 1, heights});
    EXPECT_FALSE(world.GetFirstHitTerrainChunk(Ray3({100, 10, 5}, {100, -10, 5})));
}

TEST_F(ColliderRayTest, ACollidingTerrainGetsItsChunkMeshesWhenTheSceneStartsAgain)
{
    Terrain& terrain = *scene->CreateTerrain();
    uint32_t index;
    ASSERT_TRUE(terrain.AddChunk(index) && terrain.AddChunk(index));
    for (uint32_t chunk = 0; chunk < 2; ++chunk) {
        TerrainChunk& source = terrain.GetChunkAt(chunk);
        ASSERT_TRUE(source.geometry.Create(5, 2));
        for (uint32_t i = 0; i < 5; ++i) {
            for (uint32_t j = 0; j < 5; ++j)
                source.geometry.SetHeight(i, j, float(chunk + 1));
        }
        source.box = {{-4, 0, -4}, {4, 1, 4}};
    }
    const Ray3 down({1, 10, 1}, {1, -10, 1});
    scene->Reinit();
    EXPECT_FALSE(world.GetFirstHitTerrainChunk(down)) << "the terrain does not collide";

    terrain.SetFlags(terrain.GetFlags() | Terrain::kCollisionGeometry);
    scene->Reinit();
    const auto hit = world.GetFirstHitTerrainChunk(down);
    ASSERT_TRUE(hit);
    // Both chunks lie at the origin, without objects; the higher is met first.
    EXPECT_EQ(hit->chunk, 1u);
    EXPECT_NEAR(hit->point.y, 2, 1e-4);

    // A ball comes to rest on it.
    const Ref<Object> ball = MakeSphere({1, 4, 1});
    RunSeconds(2);
    EXPECT_NEAR(PositionOf(*ball).y, 2.5f, 0.01f);
    scene->Clear();
    EXPECT_FALSE(world.GetFirstHitTerrainChunk(down));
}

} // namespace
} // namespace Corvane::Testing
