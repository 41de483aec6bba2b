#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "MeshTesting.h"

#include <ctime>
#include <random>
#include <set>

namespace Corvane::Testing {
namespace {

using Normals = MeshFixture;
using IndexOptimization = MeshFixture;
using CullingTree = MeshFixture;
using Triangles = std::multiset<std::array<uint32_t, 3>>;

GFXMeshSubset MakeCube()
{
    Points corners;
    for (size_t i = 0; i < Box::kCornerCount; ++i)
        corners.push_back(Box{-Vector3::One(), Vector3::One()}.GetCorner(i));
    return MakeSubset(corners, {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                                2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5});
}

// A wavy unit square with three vertices of its own for each triangle.
GFXMeshSubset MakeTerrain(int cells)
{
    const auto at = [&](int x, int y) {
        const Vector2 place = Vector2(float(x), float(y)) / float(cells);
        return Vector3(place.x, place.y, 0.1f * std::sin(9 * place.x) * std::cos(7 * place.y));
    };
    Points points;
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x)
            points.insert(points.end(),
                          {at(x, y), at(x + 1, y), at(x + 1, y + 1), at(x + 1, y + 1), at(x, y + 1), at(x, y)});
    }
    return MakeSubset(points);
}

Triangles Visible(const GFXMeshSubset& subset, const Box& view, const Matrix44* matrix = nullptr)
{
    const auto output = GFXIndexBuffer::Create(2, BufferUsage::Dynamic, subset.GetCornerCount());
    EXPECT_TRUE(subset.GetCullingTree()->Query(output, BoxFrustum(view), matrix));
    Triangles triangles;
    for (uint32_t i = 0; i < output->GetDrawCount(); i += 3)
        triangles.insert({output->GetIndex(i), output->GetIndex(i + 1), output->GetIndex(i + 2)});
    return triangles;
}

Triangles AllTriangles(const GFXMeshSubset& subset)
{
    Triangles triangles;
    for (uint32_t i = 0; i < subset.GetCornerCount() / 3; ++i)
        triangles.insert(subset.GetTriangle(i));
    return triangles;
}

constexpr Box kEverything{{-999, -999, -999}, {999, 999, 999}};

TEST_F(Normals, OfACubeAreFlatUntilTheAngleAdmitsTheNeighbours)
{
    GFXMeshSubset cube = MakeCube();
    const Points corners = CornerPositions(cube);
    ASSERT_TRUE(cube.ComputeFaceNormals());
    EXPECT_EQ(CornerPositions(cube), corners);
    EXPECT_EQ(cube.GetIB()->GetIndexSize(), 2);
    ASSERT_EQ(cube.GetVertexCount(), 24u);

    cube.SmoothNormals(0.5f);
    for (uint32_t i = 0; i < 24; ++i)
        EXPECT_FLOAT_EQ(cube.GetVB()->GetNormal(i).DotProduct(cube.GetVB()->GetPosition(i)), 1.0f);
    cube.SmoothNormals(1.6f);
    for (uint32_t i = 0; i < 24; ++i)
        EXPECT_THAT(cube.GetVB()->GetNormal(i), IsNear(cube.GetVB()->GetPosition(i) / std::sqrt(3.0f)));
}

TEST_F(Normals, SurviveAnAngleTooSmallForFloats)
{
    GFXMeshSubset terrain = MakeTerrain(5);
    terrain.ComputeFaceNormals();
    terrain.SmoothNormals(1e-5f);
    for (uint32_t i = 0; i < terrain.GetVertexCount(); ++i)
        EXPECT_NEAR(terrain.GetVB()->GetNormal(i).Length(), 1.0f, 1e-5f);
}

TEST_F(Normals, AreSmoothedAcrossSplitVerticesAndKeptOnUnusedOnes)
{
    // Two triangles that face +Z and +X and meet along the Y axis without sharing a vertex.
    GFXMeshSubset roof =
        MakeSubset({{0, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 0, 0}, {0, 0, -1}, {0, 0, 0}}, {0, 1, 2, 3, 4, 5});
    if (const BufferLock lock{*roof.GetVB(), LockMode::Write})
        roof.GetVB()->SetNormal(6, 0, 1, 0);
    ASSERT_TRUE(roof.ComputeSmoothNormals());

    const Vector3 ridge = Vector3(1, 0, 1) / std::sqrt(2.0f);
    const Points expected{ridge, ridge, {0, 0, 1}, ridge, ridge, {1, 0, 0}, {0, 1, 0}};
    for (uint32_t i = 0; i < expected.size(); ++i)
        EXPECT_THAT(roof.GetVB()->GetNormal(i), IsNear(expected[i])) << i;
}

TEST_F(Normals, GiveTangentsThatFollowUAndTellMirroring)
{
    const auto tangentFor = [](Vector2 atX, Vector2 atY) {
        GFXMeshSubset triangle = MakeSubset({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}});
        if (const BufferLock lock{*triangle.GetVB(), LockMode::Write}) {
            triangle.GetVB()->SetTexCoord(1, 0, atX);
            triangle.GetVB()->SetTexCoord(2, 0, atY);
        }
        triangle.ComputeFaceNormals();
        EXPECT_TRUE(triangle.ComputeTangents());
        return triangle.GetTangentVB()->GetTangent(1);
    };
    EXPECT_EQ(tangentFor({1, 0}, {0, 1}), Vector4(1, 0, 0, 1));
    EXPECT_EQ(tangentFor({-1, 0}, {0, 1}), Vector4(-1, 0, 0, -1));
    EXPECT_EQ(tangentFor({0, -1}, {1, 0}), Vector4(0, 1, 0, 1));
    EXPECT_EQ(tangentFor({0, 0}, {0, 0}), Vector4(0, 0, 0, 1));
}

TEST_F(Normals, AreRefusedForLinesBadIndicesAndFormatsWithoutThem)
{
    std::array subsets{MakeCube(), MakeCube(), MakeCube()};
    subsets[0].SetPrimitiveType(PrimitiveType::LineList);
    subsets[1].SetIB(MakeIndices({0, 1, 8}));
    subsets[2].SetVB(MakeVertices(Points(8), GFXVertexFormat::PCT));
    for (GFXMeshSubset& subset : subsets) {
        EXPECT_FALSE(subset.ComputeFaceNormals());
        EXPECT_FALSE(subset.ComputeSmoothNormals());
        EXPECT_FALSE(subset.ComputeTangents());
        EXPECT_TRUE(subset.SmoothNormals(1.0f));
        EXPECT_EQ(subset.GetVertexCount(), 8u);
    }
}

TEST_F(IndexOptimization, KeepsTheTrianglesOfRandomMeshesAndNothingElse)
{
    std::mt19937 random(7);
    for (int round = 0; round < 50; ++round) {
        // Lattice points, so that many are equal and many more are equally far from the corner.
        Points points(3 + random() % 60);
        for (Vector3& point : points)
            point = {float(random() % 3), float(random() % 3), float(random() % 3)};
        Indices indices(round % 2 ? points.size() : 3 + random() % 90);
        for (uint32_t& index : indices)
            index = uint32_t(random() % points.size());

        GFXMeshSubset subset = MakeSubset(points, indices);
        const Points corners = CornerPositions(subset);
        std::set<std::array<float, 3>> distinct;
        for (const Vector3& corner : corners)
            distinct.insert({corner.x, corner.y, corner.z});

        ASSERT_TRUE(subset.OptimizeIndices());
        EXPECT_EQ(CornerPositions(subset), corners);
        EXPECT_EQ(subset.GetVertexCount(), distinct.size());
        EXPECT_EQ(subset.GetIB()->GetIndexSize(), 2);
    }
}

TEST_F(IndexOptimization, KeepsTheLaterOfEqualVerticesAndCopesWithNaN)
{
    GFXMeshSubset subset =
        MakeSubset({{0, 0, 0}, {1, 0, 0}, {0.00005f, 0, 0}, {NAN, 0, 0}, {0.0005f, 0, 0}, {1, 0, 0}});
    EXPECT_FALSE(subset.OptimizeIndices());
    subset.CreateSequentialIB();
    ASSERT_TRUE(subset.OptimizeIndices());
    EXPECT_EQ(DrawnIndices(*subset.GetIB()), Indices({1, 0, 1, 2, 3, 0}));
}

TEST_F(IndexOptimization, RenewsWhatDependsOnTheVertexNumbers)
{
    GFXMeshSubset subset = MakeTerrain(8);
    subset.CreateSequentialIB();
    ASSERT_TRUE(subset.BuildCullingTree(32) && subset.ComputeTangents());

    subset.OptimizeIndices();
    EXPECT_EQ(subset.GetVertexCount(), 81u);
    EXPECT_FALSE(subset.GetTangentVB());
    EXPECT_EQ(Visible(subset, kEverything), AllTriangles(subset));
    subset.ComputeFaceNormals();
    EXPECT_EQ(Visible(subset, kEverything), AllTriangles(subset));
    subset.ExpandToNonIndexed();
    EXPECT_EQ(Visible(subset, kEverything), AllTriangles(subset));
}

TEST_F(IndexOptimization, AndNormalsTakeTimeNearProportionalToTheSize)
{
    const auto secondsFor = [](int cells) {
        GFXMeshSubset subset = MakeTerrain(cells);
        const std::clock_t start = std::clock();
        subset.ComputeFaceNormals();
        subset.SmoothNormals(1.0f);
        subset.ComputeSmoothNormals();
        subset.CreateSequentialIB();
        subset.OptimizeIndices();
        EXPECT_EQ(subset.GetVertexCount(), uint32_t((cells + 1) * (cells + 1)));
        return double(std::clock() - start) / CLOCKS_PER_SEC;
    };
    // 3,750 and 60,000 vertices: 16 times as many, which would take 256 times as long if every pair were compared.
    const double small = secondsFor(25);
    EXPECT_LT(secondsFor(100), 80 * small);
}

TEST_F(CullingTree, GivesEveryTriangleInViewOnceAndSparesMostOthers)
{
    std::mt19937 random(3);
    const auto point = [&](float reach) {
        std::uniform_real_distribution<float> coordinate(-reach, reach);
        return Vector3{coordinate(random), coordinate(random), coordinate(random)};
    };
    Points points;
    for (int i = 0; i < 2000; ++i) {
        const Vector3 center = point(50);
        points.insert(points.end(), {center + point(1), center + point(1), center + point(1)});
    }
    GFXMeshSubset subset = MakeSubset(points);
    ASSERT_TRUE(subset.BuildCullingTree(32));
    EXPECT_EQ(Visible(subset, kEverything), AllTriangles(subset));
    EXPECT_TRUE(Visible(subset, {{100, 0, 0}, {101, 1, 1}}).empty());

    const Vector3 shift(500, 0, 0);
    const Matrix44 toMeshSpace = Matrix44::CreateTranslation(-shift);
    for (int round = 0; round < 20; ++round) {
        const Box view = Box::Around({point(40), 15});
        const Triangles found = Visible(subset, {view.min + shift, view.max + shift}, &toMeshSpace);
        EXPECT_LT(found.size(), 700u);
        for (uint32_t i = 0; i < points.size(); i += 3) {
            Box bounds{points[i], points[i]};
            bounds.Extend(points[i + 1]);
            bounds.Extend(points[i + 2]);
            const size_t times = found.count({i, i + 1, i + 2});
            EXPECT_TRUE(times == 1 || (times == 0 && !bounds.Intersect(view))) << "triangle " << i / 3;
        }
    }
}

TEST_F(CullingTree, SplitsAboveSixteenTrianglesAndDownToItsLimit)
{
    const auto nodesAndDepth = [](int triangleCount, uint8_t maxDepth) {
        Points points;
        for (int i = 0; i < triangleCount; ++i)
            points.insert(points.end(), {{float(i), 0, 0}, {float(i), 1, 0}, {float(i), 0, 1}});
        GFXCullingTree tree;
        EXPECT_TRUE(tree.Build(MakeVertices(points), nullptr, maxDepth));
        return std::pair(tree.GetNodeCount(), tree.GetDepth());
    };
    EXPECT_EQ(nodesAndDepth(16, 32), std::pair(1u, 1u));
    EXPECT_EQ(nodesAndDepth(17, 32), std::pair(3u, 1u));
    EXPECT_EQ(nodesAndDepth(200, 0), std::pair(1u, 1u));
    EXPECT_EQ(nodesAndDepth(200, 2), std::pair(7u, 2u));
}

TEST_F(CullingTree, RefusesWhatItCannotIndex)
{
    EXPECT_FALSE(MakeSubset(Points(3)).BuildCullingTree(32));
    EXPECT_FALSE(MakeSubset(Points(3, Vector3::One()), {0, 1, 3}).BuildCullingTree(32));
    EXPECT_FALSE(MakeSubset(Points(65536, Vector3::One()), {0, 1, 2}).BuildCullingTree(32));
    EXPECT_TRUE(MakeSubset(Points(65535, Vector3::One()), {0, 1, 2}).BuildCullingTree(32));
}

} // namespace
} // namespace Corvane::Testing
