#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshGenerator.h"
#include "MeshTesting.h"

#include <map>

namespace Corvane::Testing {
namespace {

class Generator : public MeshFixture {
protected:
    GFXMeshGenerator& generator = GFXMeshGenerator::GetInstance();
    Ref<GFXMesh> mesh = MakeRef<GFXMesh>();
    GFXMeshSubset subset;
};

// Negative when the triangles face inwards.
float Volume(const Points& corners)
{
    float volume = 0;
    for (size_t i = 0; i < corners.size(); i += 3)
        volume += corners[i].DotProduct(corners[i + 1].CrossProduct(corners[i + 2])) / 6;
    return volume;
}

// Every edge is walked as often in one direction as in the other.
bool IsClosed(const Points& corners)
{
    using Place = std::array<float, 3>;
    std::map<std::pair<Place, Place>, int> balance;
    for (size_t i = 0; i < corners.size(); ++i) {
        const auto from = std::bit_cast<Place>(corners[i]);
        const auto to = std::bit_cast<Place>(corners[i % 3 == 2 ? i - 2 : i + 1]);
        ++balance[{from, to}];
        --balance[{to, from}];
    }
    return std::ranges::all_of(balance, [](const auto& edge) { return edge.second == 0; });
}

void ExpectSolid(const GFXMeshSubset& solid, uint32_t cornerCount, float volume)
{
    const Points corners = CornerPositions(solid);
    ASSERT_EQ(corners.size(), cornerCount);
    EXPECT_TRUE(IsClosed(corners));
    EXPECT_NEAR(Volume(corners), volume, volume * 1e-3f);
    EXPECT_EQ(solid.GetIB()->GetIndexSize(), 2);
    for (uint32_t i = 0; i < cornerCount; ++i) {
        const Vector3* triangle = &corners[i - i % 3];
        const Vector3 face = (triangle[1] - triangle[0]).CrossProduct(triangle[2] - triangle[0]).Normalized();
        if (!face.IsZero()) {
            ASSERT_GT(face.DotProduct(solid.GetVB()->GetNormal(solid.GetCornerVertex(i))), 0.5f) << i;
        }
    }
}

float PolygonArea(int sides, float radius)
{
    return 0.5f * float(sides) * radius * radius * std::sin(Math::kTwoPi / float(sides));
}

TEST_F(Generator, MakesABox)
{
    ASSERT_TRUE(generator.GenerateBox(subset, {1, 2, 3}, {5, 0, 0}));
    ExpectSolid(subset, 36, 6);
    EXPECT_EQ(subset.GetVertexCount(), 24u);
    EXPECT_EQ(subset.GetBoundingBox(), (Box{{4.5f, -1, -1.5f}, {5.5f, 1, 1.5f}}));
}

TEST_F(Generator, MakesASphereThatIsSmoothAcrossItsSeam)
{
    const Vector3 center(1, 2, 3);
    ASSERT_TRUE(generator.GenerateSphere(subset, center, 2, 20));
    // A stack of frusta of 20-sided pyramids.
    ExpectSolid(subset, 2400, PolygonArea(20, 2) * 2 * 2 * (1 + std::cos(Math::kPi / 20)) / 3);
    for (uint32_t i = 0; i < subset.GetVertexCount(); ++i)
        EXPECT_GT(subset.GetVB()->GetNormal(i).DotProduct(subset.GetVB()->GetPosition(i) - center) / 2, 0.995f);
}

TEST_F(Generator, MakesCylindersAndConesOfTheSameSizeOnAnyAxis)
{
    for (const Vector3& axis : {Vector3(0, 0, 1), Vector3(0, -3, 0), Vector3(2, 1, 1), Vector3(0, 1, 1)}) {
        ASSERT_TRUE(generator.GenerateCylinder(subset, 2, 3, axis, {1, 0, 0}, 8, 2, true, true));
        ExpectSolid(subset, 144, PolygonArea(8, 2) * 3);
        ASSERT_TRUE(generator.GenerateCone(subset, 2, 3, axis, {1, 0, 0}, 12, 3, true));
        ExpectSolid(subset, 12 * 18, PolygonArea(12, 2));
        EXPECT_THAT(CornerPositions(subset)[2], IsNear(Vector3(1, 0, 0) + axis.Normalized() * 3));
    }
    ASSERT_TRUE(generator.GenerateCylinder(subset, 2, 3, {0, 0, 1}, {}, 8, 2, false, true));
    EXPECT_EQ(subset.GetCornerCount(), 120u);
}

TEST_F(Generator, RefusesShapesWithoutSegmentsOrStacks)
{
    EXPECT_FALSE(generator.GenerateSphere(subset, {}, 1, 0));
    for (const auto& [segments, stacks] : {std::pair<uint8_t, uint8_t>{0, 1}, {3, 0}}) {
        EXPECT_FALSE(generator.GenerateCone(subset, 1, 1, {0, 0, 1}, {}, segments, stacks, true));
        EXPECT_FALSE(generator.GenerateCylinder(subset, 1, 1, {0, 0, 1}, {}, segments, stacks, true, true));
    }
    EXPECT_FALSE(subset.GetVB());
}

TEST_F(Generator, MakesASkyBoxThatFacesInwards)
{
    ASSERT_TRUE(generator.GenerateSkyBox(*mesh, {10, 10, 10}));
    ASSERT_EQ(mesh->GetSubsetCount(), 6u);
    const Points inwards{{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}, {0, 1, 0}};
    Points corners;
    for (uint32_t side = 0; side < 6; ++side) {
        const GFXMeshSubset& face = *mesh->GetSubset(side);
        EXPECT_EQ(face.GetVertexCount(), 4u);
        EXPECT_THAT(face.GetVB()->GetNormal(0), IsNear(inwards[side]));
        std::ranges::copy(CornerPositions(face), std::back_inserter(corners));
    }
    EXPECT_TRUE(IsClosed(corners));
    EXPECT_NEAR(Volume(corners), -1000, 0.1f);
}

TEST_F(Generator, MakesAClosedCameraModel)
{
    ASSERT_TRUE(generator.GenerateEmbeddedModel(*mesh));
    const Points corners = CornerPositions(*mesh->GetSubset(0));
    EXPECT_EQ(corners.size(), 1110u);
    EXPECT_TRUE(IsClosed(corners));
    EXPECT_GT(Volume(corners), 0);
    mesh->UpdateBoundingVolumes();
    EXPECT_TRUE(mesh->GetBoundingBox().min.IsEqualTo({-0.2597f, -0.2871f, -1}, 0.002f));
    EXPECT_TRUE(mesh->GetBoundingBox().max.IsEqualTo({0.2597f, 0.8871f, 1}, 0.002f));
}

TEST_F(Generator, MakesFlatShapesAndLines)
{
    ASSERT_TRUE(generator.GenerateDisc(subset, 2));
    EXPECT_EQ(subset.GetVertexCount(), 33u);
    EXPECT_THAT(subset.GetVB()->GetNormal(0), IsNear(Vector3(0, 0, 1)));

    ASSERT_TRUE(generator.GenerateCircle(subset, 2));
    const Points circle = CornerPositions(subset);
    ASSERT_EQ(circle.size(), 33u);
    EXPECT_EQ(circle[32], Vector3(2, 0, 0));
    EXPECT_THAT(circle[8], IsNear(Vector3(0, 2, 0)));
    EXPECT_EQ(subset.GetPrimitiveType(), PrimitiveType::LineStrip);

    ASSERT_TRUE(generator.GenerateBoxCorners(subset, {4, 8, 12}, {10, 0, 0}));
    const Points marks = CornerPositions(subset);
    ASSERT_EQ(marks.size(), 48u);
    EXPECT_EQ(Points(marks.begin() + 6, marks.begin() + 12),
              (Points{{8, 4, 6}, {9, 4, 6}, {8, 4, 6}, {8, 2, 6}, {8, 4, 6}, {8, 4, 3}}));

    ASSERT_TRUE(generator.GenerateLine(subset));
    EXPECT_EQ(CornerPositions(subset), (Points{{0, 0, 0}, {1, 1, 1}}));
    EXPECT_EQ(subset.GetPrimitiveType(), PrimitiveType::LineList);
}

} // namespace
} // namespace Corvane::Testing
