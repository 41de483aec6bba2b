#include "PassTest.h"

namespace Corvane::Testing {
namespace {

constexpr GFXColor kShadow{0x4080C0FFu};

// A white screen, and a receiver over it whose distance grows from 0 at the bottom to 8 at the top.
class ShadowPasses : public PassTest {
protected:
    ShadowPasses()
    {
        const Ref<GFXVertexBuffer> quad = GFXVertexBuffer::Create(GFXVertexFormat::PNT, BufferUsage::Static, 4);
        if (const BufferLock lock{*quad, LockMode::Write}) {
            const Vector3 corners[] = {{-1, -1, 0}, {1, -1, 0}, {1, 1, -8}, {-1, 1, -8}};
            for (uint32_t i = 0; i < 4; ++i) {
                quad->SetPosition(i, corners[i]);
                quad->SetNormal(i, Vector3::UnitZ());
            }
        }
        Matrix44 projection;
        projection.SetOrthographicProjection({-1, -1}, {1, 1}, -1, 10);
        device.SetProjectionMatrix(projection);
        device.SetViewMatrix({}, nullptr);
        device.SetVertexBuffer(quad);
        device.SetPrimitiveType(PrimitiveType::TriangleFan);
        shadows.color = kShadow;
    }

    // The map is laid across the screen, and the receiver is at depth 0.5 in it. Red texels are far away.
    void SetMap(size_t index, GFXColor left, GFXColor right)
    {
        shadows.cascades[index].depthTexture = MakeTexture(2, 1, {left, right});
        shadows.cascades[index].matrix = {{0.5f, 0, 0, 0.5f, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0, 0, 0, 1}};
        shadows.cascades[index].splitDistance = 2.0f * float(index + 1);
    }

    void Draw(const ShadowLight& light = {})
    {
        GFXShadowPasses& passes = device.GetShadowPasses();
        device.Clear(true, true, true, kWhite);
        ASSERT_TRUE(passes.BeginProjectedMapPass());
        passes.DrawProjectedMapReceiver(false, light);
        passes.EndProjectedMapPass();
    }

    ShadowSettings& shadows = device.GetInputs().shadows;
    const GFXColor halfShadow = GFXColor(0xA0C0E0FF);
};

TEST_P(ShadowPasses, OneMapDarkensWhatLiesBehindIt)
{
    Draw();
    EXPECT_THAT(At(-0.5f, 0), IsColor(kWhite)) << "without a map";

    SetMap(0, kBlack, kRed);
    SetMap(2, kRed, kBlack); // does not count after a gap
    Draw();
    EXPECT_THAT(At(-0.5f, 0.9f), IsColor(kShadow));
    EXPECT_THAT(At(0.5f, 0.9f), IsColor(kWhite));

    device.SetModelMatrix(Matrix44::CreateScale(-1, 1, 1), nullptr);
    Draw();
    EXPECT_THAT(At(0.5f, 0), IsColor(kShadow)) << "a mirrored receiver keeps its face";
}

TEST_P(ShadowPasses, ShadowsFadeWithDistanceAndOnFacesTurnedAway)
{
    SetMap(0, kBlack, kBlack);
    shadows.normalAware = true;
    Draw({.direction = {0.866f, 0, -0.5f}});
    EXPECT_THAT(At(0, 0), IsColor(halfShadow));

    shadows.normalAware = false;
    shadows.fadeDistance = 2.0625f;
    shadows.maxDistance = 6.0625f;
    Draw();
    EXPECT_THAT(At(0, -0.75f), IsColor(kShadow));
    EXPECT_THAT(At(0, 0), IsColor(halfShadow));
    EXPECT_THAT(At(0, 0.75f), IsColor(kWhite));
}

TEST_P(ShadowPasses, DistanceChoosesTheCascade)
{
    for (size_t count = 1; count <= 4; ++count) {
        count % 2 ? SetMap(count - 1, kBlack, kRed) : SetMap(count - 1, kRed, kBlack);
        Draw();
        for (size_t band = 0; band < 4; ++band) {
            const bool shadowOnTheLeft = std::min(band, count - 1) % 2 == 0;
            EXPECT_THAT(At(-0.5f, 0.5f * band - 0.75f), IsColor(shadowOnTheLeft ? kShadow : kWhite))
                << count << " maps, band " << band;
        }
    }
}

CORVANE_TEST_WITH_PROGRAMS(ShadowPasses);

} // namespace
} // namespace Corvane::Testing
