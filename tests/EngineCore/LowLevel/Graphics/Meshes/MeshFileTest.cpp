#include "MeshTesting.h"

#include <zlib.h>

namespace Corvane::Testing {
namespace {

const Points kTriangle{{0, 0, 0}, {3, 4, 0}, {0, 1, 0}};

uint32_t KeyOf(std::string_view name)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(name.data()), uInt(name.size())));
}

class MeshFiles : public MeshFixture {
protected:
    MeshFiles() { WriteSkeleton("Rig", "Hip"); }

    void WriteSkeleton(std::string_view name, std::string_view joint)
    {
        const ByteBuilder section =
            ByteBuilder().U32(KeyOf(joint)).F32(0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1).U32(-1);
        ByteBuilder().Header(2).U32(0, 1).Section(section).Save(PathOf<GFXSkeleton>(name));
    }

    // A skinned mesh with every part that the version can hold. Its flags claim them all.
    static ByteBuilder FullMesh(int version, uint32_t subsetFlags = 0x137, float storedBound = 9)
    {
        ByteBuilder file = ByteBuilder().Header(uint8_t(version)).U32(0x81);
        const auto box = [&] {
            return storedBound ? file.F32(0, 0, 0, storedBound, 9, 9) : file.F32(0, 0, 0, 3, 4, 0);
        };
        if (version >= 3)
            file.F32(0, 0, 0, storedBound ? storedBound : 5);
        if (version >= 9)
            box();
        file.U32(1).U32(subsetFlags, 0).Raw(VertexRecord(kTriangle)).Raw(IndexRecord({0, 1, 2}));
        if (version >= 8)
            file.Raw(VertexRecord(3, 16, 4)).Fill(48, 1);
        if (version == 1)
            file.Str("Body");
        file.U32(1).F32(0.5).Raw(IndexRecord({2, 1, 0}));
        if (version == 6)
            file.U32(2).Str("Tail").Str("Hip");
        if (version >= 7)
            file.U32(2, KeyOf("Tail"), KeyOf("Hip"));
        if (version >= 9)
            box();
        return file.Str("Rig");
    }

    // One triangle, with the given records behind its vertices.
    static ByteBuilder PlainMesh(uint32_t subsetFlags, const ByteBuilder& records)
    {
        return ByteBuilder()
            .Header(8)
            .U32(0)
            .F32(0, 0, 0, 0)
            .U32(1)
            .U32(subsetFlags, 0)
            .Raw(VertexRecord(kTriangle))
            .Raw(records);
    }
};

TEST_F(MeshFiles, LoadInEveryVersion)
{
    for (int version = 1; version <= 9; ++version) {
        SCOPED_TRACE(version);
        const auto mesh = LoadFrom<GFXMesh>(FullMesh(version).Get());
        ASSERT_TRUE(mesh);
        ASSERT_EQ(mesh->GetSubsetCount(), 1u);
        const GFXMeshSubset& subset = *mesh->GetSubset(0);

        EXPECT_EQ(CornerPositions(subset), kTriangle);
        EXPECT_EQ(DrawnIndices(*subset.GetLODIB(0.1f)), Indices({2, 1, 0}));
        EXPECT_EQ(subset.GetTangentVB() != nullptr, version >= 8);
        EXPECT_EQ(mesh->GetBufferMemorySize(), 96u + 6 + 6 + (version >= 8 ? 48 : 0));
        ASSERT_EQ(subset.GetJoints().size(), version >= 6 ? 2u : 0u);
        if (version >= 6) {
            EXPECT_EQ(subset.GetJoints()[0].key, KeyOf("Tail"));
            EXPECT_EQ(subset.GetJoints()[0].jointIndex, 255);
            EXPECT_EQ(subset.GetJoints()[1].jointIndex, 0);
        }
        EXPECT_EQ(mesh->GetBoundingSphere().radius, version >= 9 ? 9 : 5);
        EXPECT_EQ(mesh->GetBoundingBox().max, version >= 9 ? Vector3(9, 9, 9) : Vector3(3, 4, 0));
        const Vector3 half = version >= 9 ? Vector3(4.5f, 4.5f, 4.5f) : Vector3(1.5f, 2, 0);
        EXPECT_EQ(mesh->GetBoxCentre(), half);
        EXPECT_EQ(mesh->GetBoxHalfSize(), half);
        EXPECT_EQ(subset.GetBoundingBox(), mesh->GetBoundingBox());
        EXPECT_TRUE(mesh->GetSkeleton());
        EXPECT_FALSE(mesh->IsModified());
    }
    EXPECT_THAT(log.Problems(), testing::IsEmpty());
}

TEST_F(MeshFiles, AreSavedInTheNewestVersionWithFreshBoundsAndFlags)
{
    // The file claims a culling tree, and does not know that its triangle has an area.
    const auto mesh = LoadFrom<GFXMesh>(FullMesh(8, 0x157).Get());
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->GetSubset(0)->GetCullingTree());
    EXPECT_EQ(Resaved(*mesh), FullMesh(9, 0x137, 0).Get());
}

TEST_F(MeshFiles, FailWhereverTheyAreCut)
{
    for (const int version : {1, 6, 9})
        ExpectEveryCutToFail<GFXMesh>(FullMesh(version));
}

TEST_F(MeshFiles, FailForABadIndexButOnlyLoseBadLevelsAndTangents)
{
    EXPECT_FALSE(LoadFrom<GFXMesh>(PlainMesh(0x1, IndexRecord({0, 1, 3})).Get()));

    ByteBuilder records = VertexRecord(2, 16, 4).Fill(32).U32(3);
    records.F32(0.9).Raw(IndexRecord({})).F32(0.8).Raw(IndexRecord({0, 1, 3})).F32(0.7).Raw(IndexRecord({0, 1, 2}));
    const auto mesh = LoadFrom<GFXMesh>(PlainMesh(0x12, records).Get());
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->GetSubset(0)->GetTangentVB());
    ASSERT_EQ(mesh->GetSubset(0)->GetLODs().size(), 1u);
    EXPECT_EQ(mesh->GetSubset(0)->GetLODs()[0].threshold, 0.7f);
}

TEST_F(MeshFiles, GiveLevelsOfDetailInTheirStoredOrder)
{
    ByteBuilder levels = ByteBuilder().U32(3);
    levels.F32(0.5).Raw(IndexRecord({0})).F32(0.1).Raw(IndexRecord({1})).F32(0.4).Raw(IndexRecord({2}));
    const auto mesh = LoadFrom<GFXMesh>(PlainMesh(0x2, levels).Get());
    const GFXMeshSubset& subset = *mesh->GetSubset(0);
    EXPECT_EQ(subset.GetLODIB(0.5f), nullptr);
    EXPECT_EQ(subset.GetLODIB(0.3f)->GetIndex(0), 0u);
    EXPECT_EQ(subset.GetLODIB(0.05f)->GetIndex(0), 2u);
}

TEST_F(MeshFiles, LoadWithoutTheirSkeletonOrAnySubset)
{
    const auto mesh = LoadFrom<GFXMesh>(ByteBuilder().Header(3).U32(1).F32(0, 0, 0, 7).U32(0).Str("Missing").Get());
    ASSERT_TRUE(mesh);
    EXPECT_FALSE(mesh->IsSkinned());
    EXPECT_EQ(mesh->GetBoundingSphere().radius, 0);
    EXPECT_TRUE(log.Contains("Could not load skeleton"));
    EXPECT_TRUE(log.Contains("has no subsets"));
}

TEST_F(MeshFiles, ForgetAJointThatANewSkeletonLacks)
{
    WriteSkeleton("Other", "Tail");
    const auto mesh = LoadFrom<GFXMesh>(FullMesh(9).Get());
    mesh->SetSkeleton(kernel.GetResourceFactory()->GetResource<GFXSkeleton>("Other"));
    EXPECT_EQ(mesh->GetSubset(0)->GetJoints()[0].jointIndex, 0);
    EXPECT_EQ(mesh->GetSubset(0)->GetJoints()[1].jointIndex, 255);
}

TEST_F(MeshFiles, ReadBackWithEmptyAndDegenerateSubsets)
{
    const auto mesh = LoadFrom<GFXMesh>(PlainMesh(0, {}).Get());
    *mesh->GetSubset(0) = MakeSubset({{0, 0, 0}, {0.001f, 0, 0}, {0, 0.001f, 0}});
    mesh->AddSubset();
    const auto copy = LoadFrom<GFXMesh>(Resaved(*mesh));
    ASSERT_TRUE(copy);
    EXPECT_FALSE(copy->GetSubset(0)->AllTrianglesHaveArea());
    EXPECT_EQ(copy->GetSubset(1)->GetVertexCount(), 0u);
    EXPECT_EQ(copy->GetBoundingSphere().radius, 0.01f);
}

TEST_F(MeshFiles, AreLeftWholeByASaveThatFails)
{
    const Bytes stored = PlainMesh(0, {});
    const auto mesh = LoadFrom<GFXMesh>(stored);
    mesh->GetSubset(0)->SetIB(MakeIndices({0, 1, 3}));
    EXPECT_FALSE(mesh->Save());
    EXPECT_EQ(ReadBytes(PathOf<GFXMesh>(mesh->GetName())), stored);
    ASSERT_TRUE(mesh->Reload());
    EXPECT_FALSE(mesh->GetSubset(0)->GetIB());
}

} // namespace
} // namespace Corvane::Testing
