#include "PassTest.h"

#include "EngineCore/HighLevel/Rendering/DeviceDisguise.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticle.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXCurve.h"

namespace Corvane::Testing {
namespace {

class EffectPasses : public PassTest {
protected:
    // Particles and trails, like the overlay, take 0x80 for full intensity.
    static GFXColor FullIntensity() { return GFXColor(0x808080FF); }

    void DrawParticles(std::span<const GFXParticle> particles, const ParticleStyle& style)
    {
        device.Clear(true, true, true);
        ASSERT_TRUE(passes.BeginParticles());
        passes.DrawParticles(particles, style);
        passes.EndParticles();
    }

    // Records an upright cross-section at each x, one a second.
    void DrawTrail(const TrailSettings& settings, GFXTexture* texture, const std::vector<float>& xs, float breakAt = 9)
    {
        const Ref<GFXPolygonTrail> trail = MakeRef<GFXPolygonTrail>();
        trail->GetSettings() = settings;
        trail->SetTexture(texture);
        GFXPolygonTrailInstance instance;
        instance.SetTrail(trail);
        instance.RunOneFrame(0);
        for (float x : xs) {
            instance.SetAnchor0({x + 1.0f / kSize, -1, 0});
            instance.SetAnchor1({x + 1.0f / kSize, 1, 0});
            instance.Start();
            instance.RunOneFrame(1);
            if (x == breakAt)
                instance.Pause();
        }

        device.Clear(true, true, true);
        ASSERT_TRUE(passes.BeginTrails());
        passes.DrawTrail(instance, 1);
        passes.EndTrails();
    }

    GFXEffectPasses& passes = device.GetEffectPasses();
    Ref<GFXTexture> quadrants = MakeTexture(2, 2, {kRed, kGreen, kBlue, kWhite});
};

TEST_P(EffectPasses, ACurveLongerThanTheBufferFadesBetweenItsColors)
{
    const float y = 1.0f / kSize;
    GFXCurve curve;
    curve.SetStartColor(kRed);
    curve.SetEndColor(GFXColor(0x0000FF00));
    for (int i = 0; i <= 1000; ++i)
        curve.AddPoint({(i - 750) * 0.25f, y, 0});

    ASSERT_TRUE(passes.BeginCurves());
    passes.DrawCurve(curve, false, 0.5f);
    passes.EndCurves();

    const float t = 752.0f / 1001;
    const float alpha = 1 - 0.5f * t;
    EXPECT_THAT(At(0.5f, y), IsColor(GFXColor((1 - t) * alpha, 0, t * alpha, 1)));
}

TEST_P(EffectPasses, VegetationComesInBatchesAndSwaysOnlyInTheWind)
{
    // All but the last stand off the screen.
    std::vector<VegetationElement> field(200, {Matrix44::CreateTranslation(5, 0, 0), kWhite});
    field.back().transform = Matrix44::CreateTranslation(0, -0.5f, 0);
    const auto draw = [&](float amplitude) {
        device.Clear(true, true, true);
        passes.DrawVegetation(
            field, {.texture = quadrants, .windAmplitude = amplitude, .filtering = TextureFiltering::Nearest});
    };
    ASSERT_TRUE(passes.BeginVegetation());

    // At phase 0 only the upper left corner moves, by the amplitude times sin(-0.5), to (-0.74, 0.26).
    draw(0.5f);
    EXPECT_THAT(At(-0.65f, 0.2f), IsColor(kBlue));
    EXPECT_THAT(At(-0.45f, 0.45f), IsColor(kBlack));
    EXPECT_THAT(At(0.45f, -0.45f), IsColor(kGreen));

    draw(0);
    EXPECT_THAT(At(-0.65f, 0.2f), IsColor(kBlack));
    EXPECT_THAT(At(-0.45f, 0.45f), IsColor(kBlue));
    passes.EndVegetation();
}

// Both back ends keep what is more opaque than the reference, blended, and drop the rest whole.
TEST_P(EffectPasses, VegetationIsCutAtItsAlphaReference)
{
    const Ref<GFXTexture> faded = MakeTexture(2, 2, {kRed, GFXColor(0x00FF0080), GFXColor(0x0000FFC0), kWhite});
    const VegetationElement tuft{Matrix44::CreateTranslation(0, -0.5f, 0), kWhite};
    ASSERT_TRUE(passes.BeginVegetation());
    device.Clear(true, true, true);
    passes.DrawVegetation({&tuft, 1},
                          {.texture = faded, .alphaReference = 0.7f, .filtering = TextureFiltering::Nearest});
    passes.EndVegetation();
    EXPECT_THAT(At(-0.45f, 0.45f), IsColor(0, 0, 192));
    EXPECT_THAT(At(0.45f, -0.45f), IsColor(kBlack)) << "half transparent";
}

TEST_P(EffectPasses, ParticlesFaceTheCameraOrLieFlatAndTurn)
{
    const GFXParticle particle{.position = {}, .size = 1, .color = FullIntensity(), .velocity = {}, .angle = 16384};
    device.SetViewMatrix({}, nullptr);
    DrawParticles({&particle, 1}, {.texture = quadrants});
    EXPECT_THAT(At(0.75f, -0.75f), IsColor(kGreen));
    DrawParticles({&particle, 1}, {.texture = quadrants, .rotating = true});
    EXPECT_THAT(At(0.75f, -0.75f), IsColor(kRed));
    DrawParticles({&particle, 1}, {.texture = quadrants, .groundAligned = true});
    EXPECT_THAT(At(0.75f, -0.75f), IsColor(kBlack)) << "seen edge-on";

    const Matrix44 model = Matrix44::FromRows({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {});
    const Matrix44 inverse = model.Transposed();
    device.SetModelMatrix(model, &inverse);
    DrawParticles({&particle, 1}, {.texture = quadrants, .localSpace = true});
    EXPECT_THAT(At(0.75f, -0.75f), IsColor(kGreen)) << "upright although its object is turned";
}

TEST_P(EffectPasses, ParticlesAddUpUntilTheBufferIsFull)
{
    std::vector<GFXParticle> particles(1000,
                                       {.position = {5, 0, 0}, .size = 0.5f, .color = FullIntensity(), .velocity = {}});
    particles[0].position = particles[681].position = particles[682].position = {};
    DrawParticles(particles, {.additive = true, .opacity = 0.2f});
    EXPECT_THAT(At(0, 0), IsColor(102, 102, 102));
}

// The fixed pipeline doubles with whichever combiner it has, and without any the colours come doubled and saturated.
TEST_P(EffectPasses, ParticlesAndTrailsAreDoubledWhateverCombinersTheBackEndHas)
{
    struct Combiners {
        bool textureCombiners;
        bool modulate2X;
    };
    const DeviceDisguise disguise(device);
    for (const Combiners combiners : {Combiners{true, true}, Combiners{false, true}, Combiners{false, false}}) {
        disguise.capabilities.textureCombiners = combiners.textureCombiners;
        disguise.capabilities.combinerModulate2X = combiners.modulate2X;
        const std::string name = std::to_string(combiners.textureCombiners) + std::to_string(combiners.modulate2X);

        // Over the white quadrant.
        const std::pair<GFXColor, GFXColor> cases[] = {
            {GFXColor(0x408020FF), GFXColor(0x80FF40FF)},
            {GFXColor(0xA0FF00FF), GFXColor(0xFFFF00FF)},
            {GFXColor(0x40404080), GFXColor(0x404040FF)}, // half transparent over black
        };
        for (const auto& [color, expected] : cases) {
            const GFXParticle particle{.position = {}, .size = 1, .color = color, .velocity = {}};
            DrawParticles({&particle, 1}, {.texture = quadrants});
            EXPECT_THAT(At(0.75f, 0.75f), IsColor(expected)) << name << " " << std::hex << color.rgba;
        }

        const GFXColor grey(0x606060FF);
        DrawTrail({.flags = {}, .pointLifeTime = 1e6f, .colors = {grey, grey, grey}}, nullptr, {-3, 3});
        EXPECT_THAT(At(0, 0), IsColor(192, 192, 192)) << name;
    }
}

TEST_P(EffectPasses, RingsInBufferObjectsSurviveStartingOverAndGrowing)
{
    const DeviceDisguise disguise(device);
    disguise.capabilities.dynamicBufferObjects = true;

    // Two draws fill the ring, and the third discards it.
    std::vector<GFXParticle> particles(300,
                                       {.position = {5, 0, 0}, .size = 1, .color = FullIntensity(), .velocity = {}});
    particles.back().position = {};
    for (int draw = 0; draw < 3; ++draw) {
        DrawParticles(particles, {.texture = quadrants});
        EXPECT_THAT(At(0.75f, -0.75f), IsColor(kGreen)) << draw;
    }
    EXPECT_NE(device.GetResources().GetRing(VertexRingKind::Particles).GetBuffer()->GetDeviceHandle(), 0u);

    std::vector<float> xs(1500, -3);
    xs.push_back(3);
    const GFXColor full = FullIntensity();
    DrawTrail({.flags = {}, .maxPointCount = 2000, .pointLifeTime = 1e6f, .colors = {full, full, full}}, nullptr, xs);
    EXPECT_THAT(At(0, 0), IsColor(kWhite));
}

TEST_P(EffectPasses, ATrailNarrowsFadesAndBreaks)
{
    const GFXColor full = FullIntensity();
    const TrailSettings settings{
        .flags = {}, .pointLifeTime = 5, .colors = {full, full * kRed, kBlack}, .middleColorPosition = 51};
    DrawTrail(settings, nullptr, {-0.75f, -0.25f, 0.25f, 0.75f}, -0.25f);
    EXPECT_THAT(At(0.5f, 0.6f), IsColor(223, 0, 0)); // 0.3 of its life, and 0.7 of its width
    EXPECT_THAT(At(0.5f, 0.8f), IsColor(kBlack));
    EXPECT_THAT(At(0, 0), IsColor(kBlack));
    EXPECT_THAT(At(-0.5f, 0.2f), IsColor(96, 0, 0));
    EXPECT_THAT(At(-0.5f, 0.4f), IsColor(kBlack));
}

TEST_P(EffectPasses, ATrailsTextureIsStretchedOrFollowsItsRing)
{
    const GFXColor full = FullIntensity();
    const Ref<GFXTexture> bands = MakeTexture(1, 4, {kRed, kGreen, kBlue, kWhite});
    const std::vector<float> xs = {-3, -3, -0.75f, -0.25f, 0.25f, 0.75f}; // in the slots 2, 3, 0 and 1 in the end
    TrailSettings settings{.flags = {}, .maxPointCount = 4, .pointLifeTime = 1e6f, .colors = {full, full, full}};
    DrawTrail(settings, bands, xs);
    EXPECT_THAT(At(0, 0), IsColor(kGreen));

    settings.flags = TrailFlag::TextureFollowsPoints;
    DrawTrail(settings, bands, xs);
    EXPECT_THAT(At(-0.5f, 0), IsColor(kBlue));
    EXPECT_THAT(At(0, 0), IsColor(kWhite));
    EXPECT_THAT(At(0.5f, 0), IsColor(kRed));

    // More sections than the buffer holds.
    std::vector<float> many(1500, -3);
    many.push_back(3);
    settings.maxPointCount = 2000;
    DrawTrail(settings, nullptr, many);
    EXPECT_THAT(At(0, 0), IsColor(kWhite));
}

CORVANE_TEST_ON_BOTH_DRIVERS(EffectPasses);

} // namespace
} // namespace Corvane::Testing
