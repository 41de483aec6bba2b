// What buffers and instances do once there is a graphics device.
#include "EngineCore/LowLevel/Graphics/GFXDevice/QuadTest.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

namespace Corvane::Testing {
namespace {

class MeshesOnADevice : public QuadTest {};
CORVANE_TEST_ON_BOTH_DRIVERS(MeshesOnADevice);

TEST_P(MeshesOnADevice, AreStillDrawnAfterTheirBuffersAreReplaced)
{
    GFXMeshSubset subset;
    subset.SetVB(MakeQuad());
    ASSERT_TRUE(subset.CreateSequentialIB());
    subset.GetIB()->ConvertTo16Bit();
    device.SetVertexBuffer(subset.GetVB());
    device.SetIndexBuffer(subset.GetIB());

    for (GFXBuffer* buffer : std::array<GFXBuffer*, 2>{subset.GetVB(), subset.GetIB()}) {
        buffer->SetUsage(BufferUsage::Dynamic);
        ASSERT_TRUE(buffer->SetUsage(BufferUsage::Static));
        EXPECT_THAT(Draw(), IsColor(255, 255, 255));
        ASSERT_TRUE(buffer->Resize(5));
        EXPECT_THAT(Draw(), IsColor(255, 255, 255));
    }
}

TEST_P(MeshesOnADevice, MergeTheirLightMapIntoTheFirstFreeCoordinateSet)
{
    using enum GFXVertexFormat;
    const struct {
        GFXVertexFormat source;
        uint8_t lightMapSet; // 0 for no light map
        GFXVertexFormat merged;
    } cases[] = {
        {PNT, 0, PNCT},   {PNT, 1, PNCT2},   {PNT2, 0, PNCT2},   {PNT2, 2, PNCT3},
        {PNTW, 0, PNCTW}, {PNTW, 1, PNCT2W}, {PNT2W, 0, PNCT2W}, {PNT2W, 2, PNCT3W},
    };
    const auto lightMap = GFXVertexBuffer::Create(TexCoord, BufferUsage::Static, 4);
    if (const BufferLock lock{*lightMap, LockMode::Write})
        lightMap->SetTexCoord(3, 0, {7, 8});

    for (const auto& test : cases) {
        SCOPED_TRACE(&test - cases);
        const auto source = MakeQuad(test.source);
        const bool secondSet = source->Has(VertexComponent::TexCoord1);
        if (const BufferLock lock{*source, LockMode::Write}; secondSet)
            source->SetTexCoord(3, 1, {5, 6});
        const auto mesh = MakeRef<GFXMesh>();
        mesh->AddSubset()->SetVB(source);
        GFXMeshInstance instance;
        instance.SetMesh(mesh);
        instance.SetColorVB(0, GFXVertexBuffer::Create(Color, BufferUsage::Static, 4));
        instance.SetLightMapVB(0, test.lightMapSet ? lightMap.Get() : nullptr);

        const GFXVertexBuffer& merged = *instance.GetRuntimeVB(0);
        ASSERT_EQ(merged.GetFormat(), test.merged);
        ASSERT_EQ(merged.GetLightMapTexCoordSet(), test.lightMapSet);
        EXPECT_EQ(merged.GetTexCoord(3, test.lightMapSet), test.lightMapSet ? Vector2(7, 8) : Vector2(0, 1));
        EXPECT_TRUE(!secondSet || merged.GetTexCoord(3, 1) == Vector2(5, 6));
        EXPECT_TRUE(!source->Has(VertexComponent::Weights) || merged.GetWeights(3) == source->GetWeights(3));
    }
}

} // namespace
} // namespace Corvane::Testing
