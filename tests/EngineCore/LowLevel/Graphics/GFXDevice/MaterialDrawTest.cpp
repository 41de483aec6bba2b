// What a material looks like on the screen, against closed forms.
#include "EngineCore/LowLevel/Graphics/GFXDevice/QuadTest.h"

#include <random>

namespace Corvane::Testing {
namespace {

class MaterialDraw : public QuadTest {};
CORVANE_TEST_ON_BOTH_DRIVERS(MaterialDraw);

class ProgramDraw : public QuadTest {};
CORVANE_TEST_WITH_PROGRAMS(ProgramDraw);

TEST_P(MaterialDraw, EffectModesCombineTheirMaps)
{
    material->SetBaseMap(MakeFlat(0xC86428FF).Get());   // 200, 100, 40
    material->SetEffectMap(MakeFlat(0x3366CC66).Get()); // 0.2, 0.4, 0.8, alpha 0.4

    const struct {
        EffectMode mode;
        double red, green, blue;
    } cases[] = {
        {EffectMode::Base, 200, 100, 40},         {EffectMode::Modulate, 40, 40, 32},
        {EffectMode::Decal, 140.4, 100.8, 105.6}, {EffectMode::Additive, 251, 202, 244},
        {EffectMode::AlphaMap, 80, 40, 16},       {EffectMode::VertexBlend, 200, 100, 40}, // no colour stream
        {EffectMode::Parallax, 200, 100, 40},                                              // no tangents
    };
    for (const auto& [mode, red, green, blue] : cases) {
        material->SetEffectMode(mode);
        EXPECT_THAT(Draw(), IsColor(red, green, blue)) << int(mode);
    }

    // A combiner weighs the overlay by the base map's alpha alone, a program by that of both maps.
    material->SetEffectMode(EffectMode::Overlay);
    EXPECT_THAT(Draw(), IsES2() ? IsColor(110.6 * 0.4, 101.2 * 0.4, 138.4 * 0.4) : IsColor(80, 40, 16));

    material->SetEffectMode(EffectMode::VertexBlend);
    material->SetVertexColorEnabled(true);
    device.SetColorVertexBuffer(MakeQuad(GFXVertexFormat::PNCT, GFXColor(0x80808033)));
    EXPECT_THAT(Draw(), IsColor(80.8, 101.6, 171.2));
}

TEST_P(MaterialDraw, LightsAddUpOverAsManyPassesAsTheyTake)
{
    MakeMatt();
    for (bool perPixel : {false, true}) {
        material->SetPerPixelLightingEnabled(perPixel);
        device.RemoveAllLights();
        AddSun(0xC86400FF, {0, -0.6f, -0.8f});
        EXPECT_THAT(Draw(), IsColor(160, 80, 0)) << perPixel;

        // The emissive colour must be laid down once, not by each of the three passes.
        material->SetEmissiveColor(GFXColor(0x000020FF));
        device.RemoveAllLights();
        for (int i = 0; i < 7; ++i)
            AddSun(i < 6 ? 0x1E0000FF : 0x005A00FF);
        EXPECT_THAT(Draw(), IsColor(180, 90, 64)) << perPixel;
        material->SetEmissiveColor(kBlack);
    }
}

TEST_P(MaterialDraw, LightingFollowsATurnedAndStretchedModel)
{
    MakeMatt();
    AddSun(0xC8C8C8FF);
    const Vector3 x{0.6f, 0, 0.8f};
    const Matrix44 model = Matrix44::FromRows(x * 3, Vector3::UnitY() * 3, x.CrossProduct(Vector3::UnitY()) * 3, {});
    Matrix44 inverse;
    inverse.SetInverse(model);
    device.SetModelMatrix(model, &inverse);
    EXPECT_THAT(Draw(), IsColor(120, 120, 120));
}

TEST_P(MaterialDraw, APointLightFadesWithDistance)
{
    MakeMatt();
    AddLamp(0xC8C8C8FF, {0, 0, 20}, 0.025f);
    // Programs fade to nothing at the range; the fixed pipeline takes its inverse as two coefficients.
    const double level = 200 * (IsES2() ? 1 - 0.5 * 0.5 : 1 / (1 + 0.025 * 20 + 0.025 * 400));
    for (bool perPixel : {false, true}) {
        material->SetPerPixelLightingEnabled(perPixel);
        EXPECT_THAT(Draw(), IsColor(level, level, level)) << perPixel;
    }
}

TEST_P(MaterialDraw, AHighlightNarrowsWithTheSpecularPower)
{
    material->SetEmissiveColor(kBlack);
    material->SetDiffuseColor(kBlack);
    material->SetSpecularColor(GFXColor(0x640000FF));
    AddSun(0xFFFFFFFF, {0, -0.96f, -0.28f}); // the half vector's cosine is 0.8
    for (bool perPixel : {false, true}) {
        material->SetPerPixelLightingEnabled(perPixel);
        for (int exponent : {1, 4}) {
            material->SetSpecularPower(uint8_t(2 * exponent));
            EXPECT_THAT(Draw(), IsColor(200 * std::pow(0.8, exponent), 0, 0)) << perPixel << ' ' << exponent;
        }
    }
}

TEST_P(MaterialDraw, VertexColorsReplaceTheEmissiveColorAndTakeLightOnTop)
{
    material->SetVertexColorEnabled(true);
    material->SetDiffuseColor(GFXColor(0x808080FF));
    device.SetColorVertexBuffer(MakeQuad(GFXVertexFormat::PNCT, GFXColor(0x400000FF)));
    AddSun(0x006400FF);
    EXPECT_THAT(Draw(), IsColor(128, 100, 0));

    material->SetEmissiveColor(kBlack);
    device.SetColorVertexBuffer(nullptr);
    EXPECT_THAT(Draw(), IsColor(0, 100, 0));
}

TEST_P(MaterialDraw, FogThickensExponentially)
{
    Matrix44 projection;
    projection.SetFrustum(-0.1f, 0.1f, -0.1f, 0.1f, 1, 100);
    device.SetProjectionMatrix(projection);
    device.SetModelMatrix(Matrix44::CreateTranslation(0, 0, -10), nullptr);
    material->SetBaseMap(MakeFlat(0xFF0000FF).Get());
    inputs.fog = {.enabled = true, .color = kBlue, .density = 0.1f};
    EXPECT_THAT(Draw(), IsColor(255 * std::exp(-1.0), 0, 255 * (1 - std::exp(-1.0))));
}

TEST_P(MaterialDraw, HeightFogFillsWhatLiesBelowItsBaseAndNeedsPrograms)
{
    device.SetModelMatrix(Matrix44::CreateTranslation(0, -3, 0), nullptr);
    device.SetViewMatrix(Matrix44::CreateTranslation(0, 3, 0), nullptr);
    inputs.fog = {.enabled = true, .byHeight = true, .color = kBlue, .density = 0.1f, .heightBase = 7};
    const double level = IsES2() ? 255 * std::exp(-1.0) : 255;
    EXPECT_THAT(Draw(), IsColor(level, level, 255));

    inputs.fog.heightBase = -5;
    EXPECT_THAT(Draw(), IsColor(kWhite));
}

TEST_P(MaterialDraw, AlphaBlendsOrTestsByTheMaterial)
{
    material->SetBaseMap(MakeFlat(0xFF000066).Get());
    EXPECT_THAT(Draw(kBlue), IsColor(102, 0, 153));
    EXPECT_THAT(Draw(kBlue, {.opacity = 0.5f}), IsColor(51, 0, 204));
    material->Set(MaterialFlag::Additive, true);
    EXPECT_THAT(Draw(kBlue), IsColor(102, 0, 255));
    material->Set(MaterialFlag::Additive, false);

    material->SetAlphaMode(AlphaMode::Test);
    material->SetOpacityThreshold(100);
    EXPECT_THAT(Draw(kBlue), IsColor(kRed));
    material->SetOpacityThreshold(104);
    EXPECT_THAT(Draw(kBlue), IsColor(kBlue));
    inputs.overrides.alphaReference = {0.1f, 1};
    EXPECT_THAT(Draw(kBlue), IsColor(kRed));
}

TEST_P(MaterialDraw, ALightMapLightsTheBaseMapThroughItsOwnCoordinates)
{
    material->SetBaseMap(MakeFlat(0xC8C8C8FF).Get());
    material->SetVertexColorEnabled(true);
    material->SetVertexColorMode(VertexColorMode::LightMap);
    device.SetLightMapTexture(MakeTexture(2, 1, {GFXColor(0x800000FF), GFXColor(0x004020FF)}));
    device.SetLightMapVertexBuffer(MakeQuad());
    device.SetLightMapTextureCoordinates({0.8f, 0}, {0.1f, 1});
    Draw();
    EXPECT_THAT(At(-0.9f, 0), IsColor(0, 100, 50));
}

TEST_P(MaterialDraw, TextureCoordinatesMoveWithOverridesAndTime)
{
    UseFourColorMap();
    Draw();
    EXPECT_THAT(At(-0.5f, -0.5f), IsColor(kRed));

    inputs.overrides.baseMapUV.rotation = {0.5f, 0.5f, Math::kPi};
    Draw();
    EXPECT_THAT(At(-0.5f, -0.5f), IsColor(kWhite));

    device.ResetMaterialOverrides();
    TextureMappingModifier& modifier = material->CreateBaseMapTextureMappingModifier();
    modifier.animations = TextureMappingModifier::Animation::OffsetV;
    modifier.offsetV = {.type = WaveType::Sawtooth, .amplitude = 1, .frequency = 0.25f};
    inputs.time = 2;
    Draw();
    EXPECT_THAT(At(-0.5f, -0.5f), IsColor(kBlue));
}

TEST_P(MaterialDraw, AMirroredModelKeepsItsFrontAndCullingCanBeInverted)
{
    device.SetModelMatrix(Matrix44::CreateScale(-1, 1, 1), nullptr);
    EXPECT_THAT(Draw(), IsColor(kWhite));
    EXPECT_THAT(Draw(kBlack, {.invertCulling = true}), IsColor(kBlack));

    device.SetModelMatrix(Matrix44::CreateScale(-1, 1, -1), nullptr); // turned away
    EXPECT_THAT(Draw(), IsColor(kBlack));
    material->SetTwoSided(true);
    EXPECT_THAT(Draw(), IsColor(kWhite));
}

TEST_P(MaterialDraw, JointsMoveSkinnedVerticesAndWithoutThemTheMeshRests)
{
    MakeMatt();
    for (int i = 0; i < 4; ++i)
        AddSun(0x323232FF);
    device.SetVertexBuffer(MakeQuad(GFXVertexFormat::PNTW));
    Draw();
    EXPECT_THAT(At(-0.5f, 0), IsColor(200, 200, 200));

    const Matrix44 joint = Matrix44::FromRows({0.6f, 0, 0.8f}, Vector3::UnitY(), {-0.8f, 0, 0.6f}, {0.5f, 0, 0});
    inputs.jointMatrices.Add(&joint);
    Draw();
    EXPECT_THAT(At(-0.5f, 0), IsColor(kBlack));
    EXPECT_THAT(At(0.5f, 0), IsColor(120, 120, 120));
}

TEST_P(MaterialDraw, AFlippedPictureIsNotCulled)
{
    UseFourColorMap();
    device.GetOptions().flipY = true;
    Draw();
    EXPECT_THAT(At(-0.5f, 0.5f), IsColor(kRed));
}

// A pair of programs that does not link is logged, and lowers the light limits for good.
TEST_P(MaterialDraw, AnyMixOfMaterialBuffersAndLightsCanBeDrawn)
{
    std::mt19937 random(1);
    const auto pick = [&](uint32_t count) { return uint32_t(random() % count); };
    const auto maybe = [&](auto& resource) { return pick(3) != 0 ? resource.Get() : nullptr; };
    const auto anyColor = [&] { return pick(2) ? kRed : GFXColor(); };

    const Ref<GFXTexture> texture = MakeFlat(0x808080FF);
    const Ref<GFXVertexBuffer> quads[] = {MakeQuad(GFXVertexFormat::PNCT), MakeQuad(GFXVertexFormat::PNCT2)};
    const Ref<GFXVertexBuffer> tangents = GFXVertexBuffer::Create(GFXVertexFormat::Tangent, BufferUsage::Static, 4);
    // Without pixels to fill, the driver is spared the generation of machine code.
    for (const Ref<GFXVertexBuffer>& quad : quads)
        quad->SetDrawCount(0);

    for (int draw = 0; draw < 200; ++draw) {
        using enum MaterialFlag;
        for (MaterialFlag flag : {SteppedLighting, VertexColors, LightMapped, PerPixelLighting, NormalMapUsesBaseMapUV,
                                  SpecularMapUsesBaseMapUV})
            material->Set(flag, pick(3) != 0);
        for (MaterialFlag flag : {FresnelOpacityRising, FresnelOpacityFalling})
            material->Set(flag, pick(4) == 0);
        for (size_t map = 0; map < kMaterialMapCount; ++map)
            material->SetMap(MaterialMap(map), maybe(texture));
        material->SetEffectMode(EffectMode(pick(11)));
        material->SetAlphaMode(AlphaMode(pick(4)));
        material->SetEffectIntensity(pick(2) ? 1 : 0.5f);
        material->SetDiffuseColor(anyColor());
        material->SetSpecularColor(anyColor());
        material->SetFresnelColor(anyColor());
        material->CreateBaseMapTextureMappingModifier().mode = TextureMappingModifier::Mode(pick(6));
        material->CreateEffectMapTextureMappingModifier().mode = TextureMappingModifier::Mode(pick(6));
        inputs.overrides.normalStrength = {float(pick(3)) / 2, float(pick(2))};
        inputs.overrides.baseMapUV.offset.x = float(pick(2));
        inputs.fog = {.enabled = pick(2) != 0, .byHeight = pick(2) != 0, .color = kBlue, .density = 1};

        device.SetVertexBuffer(quads[pick(2)]);
        device.SetColorVertexBuffer(maybe(quads[0]));
        device.SetTangentVertexBuffer(maybe(tangents));
        device.SetLightMapVertexBuffer(maybe(quads[1]));
        device.SetLightMapTexture(texture);
        device.RemoveAllLights();
        for (uint32_t count = pick(5); count > 0; --count)
            AddSun(0xFFFFFFFF);
        for (uint32_t count = pick(2) * pick(5); count > 0; --count)
            AddLamp(0xFFFFFFFF, {0, 0, 1}, 0);

        ASSERT_TRUE(device.DrawPrimitives()) << draw;
        ASSERT_THAT(log.Problems(), testing::IsEmpty()) << draw;
    }
}

TEST_P(ProgramDraw, UnlitSkinningTurnsTheNormalsOfASphereMap)
{
    UseFourColorMap();
    material->CreateBaseMapTextureMappingModifier().mode = TextureMappingModifier::Mode::SphereMap;
    device.SetVertexBuffer(MakeQuad(GFXVertexFormat::PNTW));
    Matrix44 joint;
    inputs.jointMatrices.Add(&joint);
    for (const auto& [x, y, color] : {std::tuple{0.6f, -0.6f, kGreen}, {-0.6f, 0.6f, kBlue}}) {
        joint = Matrix44::FromRows(Vector3::UnitX(), Vector3::UnitY(), {x, y, 1}, {0, 0, -9});
        EXPECT_THAT(Draw(), IsColor(color));
    }
}

TEST_P(ProgramDraw, ABurstIsAddedOnceHoweverManyPassesTheLightsTake)
{
    MakeMatt();
    material->SetBaseMap(MakeFlat(0xFFFFFFFF).Get());
    material->SetEffectMap(MakeFlat(0x000028FF).Get());
    material->SetEffectMode(EffectMode::Burst);
    for (int i = 0; i < 4; ++i)
        AddSun(0x1E0000FF);
    EXPECT_THAT(Draw(), IsColor(120, 0, 80));
}

TEST_P(MaterialDraw, GeneratedCoordinatesFollowTheWorldOrTheScreen)
{
    UseFourColorMap();
    device.SetModelMatrix(Matrix44::CreateTranslation(0.5f, 0, 0), nullptr);
    using Mode = TextureMappingModifier::Mode;
    const std::pair<Mode, GFXColor> cases[] = {
        {Mode::WorldPlanarXY, kGreen}, {Mode::ObjectPlanarXY, kRed}, {Mode::ScreenProjection, kWhite}};
    for (const auto& [mode, color] : cases) {
        material->CreateBaseMapTextureMappingModifier().mode = mode;
        Draw();
        EXPECT_THAT(At(0.75f, 0.25f), IsColor(color)) << int(mode);
    }
}

TEST_P(ProgramDraw, FallingFresnelOpacityLinksWithoutLights)
{
    material->Set(MaterialFlag::FresnelOpacityFalling, true);
    EXPECT_THAT(Draw(), IsColor(kWhite));
}

TEST_P(ProgramDraw, ProjectorsPaintBetweenTheirNearAndFarDistances)
{
    material->SetBaseMap(MakeFlat(0x646464FF).Get());
    GFXProjector projector;
    projector.view = Matrix44::CreateTranslation(0, 0, -5);
    projector.projection.SetOrthographicProjection({-1, -1}, {1, 1}, 1, 10);
    projector.nearDistance = 1;
    projector.farDistance = 10;
    projector.color = GFXColor(0x808080FF);
    projector.map = MakeTexture(2, 1, {GFXColor(0x660000FF), GFXColor(0x006600FF)}).Get();
    inputs.projectorsEnabled = true;

    const auto project = [&] {
        device.RemoveAllProjectors();
        device.AddProjector(projector);
        Draw();
        return At(0.8f, 0);
    };
    const std::tuple<ProjectorKind, double, double> cases[] = {{ProjectorKind::AlphaBlend, 0, 102},
                                                               {ProjectorKind::Multiply, 0, 40},
                                                               {ProjectorKind::Add, 100, 202},
                                                               {ProjectorKind::DoubleMultiply, 0, 80}};
    for (const auto& [kind, others, green] : cases) {
        projector.kind = kind;
        EXPECT_THAT(project(), IsColor(others, green, others)) << int(kind);
    }

    // The plane lies 5 units from the projector.
    for (const float near : {1.0f, 6.0f}) {
        projector.nearDistance = near;
        projector.farDistance = near + 3;
        for (const auto& [kind, others, green] : cases) {
            projector.kind = kind;
            EXPECT_THAT(project(), IsColor(100, 100, 100)) << "from " << near << ", kind " << int(kind);
        }
    }

    // The draw after a projector's is not additive.
    inputs.projectorsEnabled = false;
    EXPECT_THAT(Draw(kRed), IsColor(100, 100, 100));
}

} // namespace
} // namespace Corvane::Testing
