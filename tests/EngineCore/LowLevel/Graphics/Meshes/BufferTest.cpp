#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "MeshTesting.h"

namespace Corvane::Testing {
namespace {

using Format = GFXVertexFormat;
using VertexBuffers = MeshFixture;
using IndexBuffers = MeshFixture;

Bytes Content(const GFXBuffer& buffer)
{
    return {buffer.GetData(), buffer.GetData() + buffer.GetByteSize()};
}

TEST(VertexFormats, KeepTheLayoutsThatFilesUse)
{
    // By format: position, normal, three texture coordinates, colour, weights, joints, tangent, and the stride.
    constexpr int _ = -1;
    constexpr int kLayouts[][10] = {
        {_, _, _, _, _, _, _, _, _, 0},         {0, 12, 24, _, _, _, _, _, _, 32},
        {0, 12, 24, _, _, _, 32, 36, _, 40},    {_, _, _, _, _, 0, _, _, _, 4},
        {_, _, _, _, _, _, _, _, 0, 16},        {0, _, _, _, _, 12, _, _, _, 16},
        {0, _, 16, _, _, 12, _, _, _, 24},      {_, _, 0, _, _, _, _, _, _, 8},
        {0, 12, 28, 36, _, 24, _, _, _, 44},    {0, 12, 24, 32, _, _, _, _, _, 40},
        {0, 12, 24, 32, _, _, 40, 44, _, 48},   {0, 12, 28, 36, 44, 24, _, _, _, 52},
        {0, 12, 28, _, _, 24, 36, 40, _, 44},   {0, 12, 28, 36, _, 24, 44, 48, _, 52},
        {0, 12, 28, 36, 44, 24, 52, 56, _, 60}, {0, 12, 28, _, _, 24, _, _, _, 36},
        {12, _, 0, _, _, 8, _, _, _, 24},       {20, 8, 0, _, _, _, _, _, _, 32},
        {24, 12, 0, _, _, 8, _, _, _, 36},      {4, _, _, _, _, 0, _, _, _, 16},
        {0, _, 12, _, _, _, _, _, _, 20},       {8, _, 0, _, _, _, _, _, _, 20},
        {_, _, _, _, _, _, _, _, _, 0},
    };
    for (size_t format = 0; format < std::size(kLayouts); ++format) {
        const VertexLayout& layout = VertexLayout::Of(Format(format));
        EXPECT_THAT(layout.offsets, testing::ElementsAreArray(kLayouts[format], 9)) << format;
        EXPECT_EQ(layout.stride, kLayouts[format][9]) << format;
    }
}

TEST_F(VertexBuffers, AreWrittenRelativeToTheLockAndSavedByteForByte)
{
    const auto buffer = GFXVertexBuffer::Create(Format::PC, BufferUsage::Static, 2);
    ASSERT_TRUE(buffer->Lock(LockMode::Write, 1, 1));
    buffer->SetPosition(0, 1, 2, 3);
    buffer->SetColorRGBA(0, GFXColor(0x11223344));
    buffer->Unlock();
    EXPECT_EQ(Saved(*buffer), VertexRecord(2, 16, 5).Fill(16).F32(1, 2, 3).U8(0x11, 0x22, 0x33, 0x44).Get());
}

TEST_F(VertexBuffers, RefuseLocksThatTheyCannotServe)
{
    const auto buffer = GFXVertexBuffer::Create(Format::PC, BufferUsage::Static, 2);
    EXPECT_FALSE(buffer->Lock(LockMode::Write, 1, 2));
    EXPECT_FALSE(buffer->Lock(LockMode::Write, 1, UINT32_MAX));
    EXPECT_FALSE(GFXVertexBuffer::Create(Format(22), BufferUsage::Static, 2)->Lock(LockMode::Write));
    EXPECT_FALSE(log.Contains("Locking an empty"));
    ASSERT_TRUE(buffer->Resize(0));
    EXPECT_FALSE(buffer->Lock(LockMode::Write));
    EXPECT_TRUE(log.Contains("Locking an empty vertex buffer"));
}

TEST_F(VertexBuffers, LoadOldRecordsAndWideStrides)
{
    const auto old = GFXVertexBuffer::CreateFromFile(Open(ByteBuilder().U32(1).U8(4, 9).U8(1, 2, 3, 4)));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->GetFormat(), Format::Color);
    EXPECT_EQ(old->GetColorRGBA(0), GFXColor(0x01020304));

    const auto wide = GFXVertexBuffer::CreateFromFile(Open(VertexRecord(2, 9, 7).Fill(9).F32(5, 6).Fill(1)));
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->GetTexCoord(1, 0), Vector2(5, 6));

    const auto skinned = GFXVertexBuffer::CreateFromFile(
        Open(VertexRecord(2, 40, 2).Fill(32).U8(200, 0, 55, 0).Fill(4 + 32).U8(255, 0, 0, 0).Fill(4, 1)));
    ASSERT_TRUE(skinned);
    EXPECT_EQ(skinned->GetMaxInfluenceCount(), 3);
}

TEST_F(VertexBuffers, RejectRecordsThatWouldBeReadOutOfBounds)
{
    for (const ByteBuilder& record : {VertexRecord(1, 31, 1).Fill(31), VertexRecord(1, 32, 22).Fill(32),
                                      VertexRecord(1, 32, 1).Fill(31), VertexRecord(0x08000001, 32, 1).Fill(32)})
        EXPECT_FALSE(GFXVertexBuffer::CreateFromFile(Open(record)));

    // An empty record is accepted, and its stride must not come to life when it grows.
    const auto empty = GFXVertexBuffer::CreateFromFile(Open(VertexRecord(0, 1, 1)));
    ASSERT_TRUE(empty && empty->Resize(1));
    EXPECT_EQ(empty->GetByteSize(), 32u);
}

TEST_F(VertexBuffers, KeepTheirVerticesWhenResizedOrRefusedMemory)
{
    const auto buffer = MakeVertices({{1, 2, 3}}, Format::PC);
    EXPECT_FALSE(buffer->Resize(0x10000001));
    ASSERT_TRUE(buffer->Resize(2));
    EXPECT_EQ(Content(*buffer), ByteBuilder().F32(1, 2, 3).Fill(20).Get());
    EXPECT_EQ(buffer->GetDrawCount(), 2u);
}

TEST_F(VertexBuffers, ConvertTheirFloatsToFixedPointOnceAndBack)
{
    const ByteBuilder floats = ByteBuilder().F32(1, -0.5, 2).U8(1, 2, 3, 4).F32(0.25, 3);
    const auto buffer = GFXVertexBuffer::CreateFromFile(Open(VertexRecord(1, 24, 6).Raw(floats)));
    buffer->SetFixedPoint(true);
    buffer->SetFixedPoint(true);
    EXPECT_EQ(Content(*buffer), ByteBuilder().U32(0x10000, -0x8000, 0x20000).U8(1, 2, 3, 4).U32(0x4000, 0x30000).Get());
    buffer->SetFixedPoint(false);
    EXPECT_EQ(Content(*buffer), floats.Get());

    const auto unconverted = MakeVertices({{1, 2, 3}}, Format::PT);
    unconverted->SetFixedPoint(true);
    EXPECT_TRUE(unconverted->IsFixedPoint());
    EXPECT_EQ(unconverted->GetPosition(0), Vector3(1, 2, 3));
}

TEST_F(VertexBuffers, ReverseOnlyIntoTheirOwnTwinFormat)
{
    const auto buffer = GFXVertexBuffer::CreateFromFile(Open(VertexRecord(1, 32, 1).F32(1, 2, 3, 4, 5, 6, 7, 8)));
    EXPECT_FALSE(buffer->ConvertToReversedFormat(Format::TCP));
    ASSERT_TRUE(buffer->ConvertToReversedFormat(Format::TNP));
    EXPECT_EQ(Saved(*buffer), VertexRecord(1, 32, 17).F32(7, 8, 4, 5, 6, 1, 2, 3).Get());
}

TEST_F(VertexBuffers, CompareWithATolerancePerComponent)
{
    const auto equal = [&](int format, int stride, const ByteBuilder& second) {
        const ByteBuilder record =
            VertexRecord(2, stride, format).Fill(stride).Raw(second).Fill(stride - second.Size());
        return GFXVertexBuffer::CreateFromFile(Open(record))->Compare(0, 1);
    };
    EXPECT_TRUE(equal(1, 32, ByteBuilder().F32(0.00009, 0, 0, 0.0009, 0, 0, 0.0009)));
    EXPECT_FALSE(equal(1, 32, ByteBuilder().F32(0.0002)));
    EXPECT_FALSE(equal(1, 32, ByteBuilder().Fill(12).F32(0.002)));
    EXPECT_FALSE(equal(9, 40, ByteBuilder().Fill(36).F32(0.002)));
    EXPECT_FALSE(equal(2, 40, ByteBuilder().Fill(39).U8(1)));
    EXPECT_FALSE(equal(5, 16, ByteBuilder().Fill(12).U8(1)));
    EXPECT_FALSE(equal(8, 44, ByteBuilder()));
}

TEST_F(VertexBuffers, CopyTheSharedComponentsThroughAMatrix)
{
    const auto source =
        GFXVertexBuffer::CreateFromFile(Open(VertexRecord(2, 32, 1).Fill(32).F32(1, 2, 3, 0, 1, 0, 7, 8)));
    const auto target = GFXVertexBuffer::Create(Format::PNCT, BufferUsage::Static, 3);
    const Matrix44 matrix = Matrix44::CreateScale(2, 2, 2) * Matrix44::CreateTranslation(10, 0, 0);
    ASSERT_TRUE(target->CopyFrom(source, 1, 2, 1, &matrix));
    EXPECT_EQ(Content(*target), ByteBuilder().Fill(72).F32(12, 4, 6, 0, 2, 0).Fill(4).F32(7, 8).Get());
    EXPECT_FALSE(target->CopyFrom(source, 1, 0, 2));
    EXPECT_FALSE(target->CopyFrom(source, 0, 2, 2));
}

TEST_F(VertexBuffers, AreListedByTheKernelWhileTheyLive)
{
    const uint32_t before = kernel.GetVertexBuffers().GetCount();
    auto buffer = MakeVertices({{}});
    EXPECT_EQ(kernel.GetVertexBuffers().GetCount(), before + 1);
    buffer = nullptr;
    EXPECT_EQ(kernel.GetVertexBuffers().GetCount(), before);
}

TEST_F(IndexBuffers, KnowTheirRangeOnlyWhenStatic)
{
    const auto fixed = MakeIndices({7, 3, 9}, 2);
    EXPECT_EQ(std::pair(fixed->GetMinIndex(), fixed->GetMaxIndex()), std::pair(3u, 9u));
    if (const BufferLock lock{*fixed, LockMode::Write, 2, 1})
        fixed->SetIndex(0, 5);
    EXPECT_EQ(std::pair(fixed->GetMinIndex(), fixed->GetMaxIndex()), std::pair(3u, 7u));

    const auto dynamic = MakeIndices({7, 3, 9}, 2, BufferUsage::Dynamic);
    EXPECT_EQ(std::pair(dynamic->GetMinIndex(), dynamic->GetMaxIndex()), std::pair(0u, UINT32_MAX));
}

TEST_F(IndexBuffers, AreNotJudgedDrawableByAnOutdatedRange)
{
    for (const BufferUsage usage : {BufferUsage::Static, BufferUsage::Dynamic}) {
        const auto indices = MakeIndices({0, 1, 2}, 2);
        indices->SetUsage(usage);
        ASSERT_TRUE(indices->Lock(LockMode::Write, 2, 1));
        EXPECT_FALSE(indices->FitsVertexCount(2));
        EXPECT_TRUE(indices->IsDrawableWith(3));
        indices->SetIndex(0, 3);
        EXPECT_FALSE(indices->IsDrawableWith(3));
        indices->Unlock();
        EXPECT_FALSE(indices->IsDrawableWith(3));
    }
}

TEST_F(IndexBuffers, NarrowOnlyWhenEveryIndexFits)
{
    const auto fitting = MakeIndices({1, 65535});
    fitting->SetDrawCount(1);
    fitting->ConvertTo16Bit();
    EXPECT_EQ(Saved(*fitting), IndexRecord({1, 65535}).Get());
    EXPECT_EQ(fitting->GetDrawCount(), 1u);

    const auto wide = MakeIndices({1, 65536});
    wide->ConvertTo16Bit();
    EXPECT_EQ(DrawnIndices(*wide), Indices({1, 65536}));
}

TEST_F(IndexBuffers, CopyAcrossSizesWithAnOffset)
{
    const auto target = MakeIndices({0, 0, 0}, 2);
    ASSERT_TRUE(target->CopyFrom(MakeIndices({1, 2, 3}), 1, 1, 2, 100));
    EXPECT_EQ(DrawnIndices(*target), Indices({0, 102, 103}));
}

TEST_F(IndexBuffers, LoadOldRecordsAndRejectOtherSizes)
{
    const auto old = GFXIndexBuffer::CreateFromFile(Open(ByteBuilder().U32(2).U8(4).U32(70000, 1)));
    ASSERT_TRUE(old);
    EXPECT_EQ(DrawnIndices(*old), Indices({70000, 1}));
    EXPECT_EQ(old->GetUsedIndexCount(), 2u);
    EXPECT_FALSE(GFXIndexBuffer::CreateFromFile(Open(ByteBuilder().U32(2).U8(3).Fill(6))));
}

} // namespace
} // namespace Corvane::Testing
