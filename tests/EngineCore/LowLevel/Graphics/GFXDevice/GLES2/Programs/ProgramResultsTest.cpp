#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/GenericPrograms.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramCompiler.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramTranslator.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/SpecialPrograms.h"

#include "EngineCore/LowLevel/Core/Math/Vector4.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "support/GLContext.h"

#include <gtest/gtest.h>

#include <map>

namespace Corvane::EngineCore {
namespace {

constexpr Vector3 kPosition{0.3f, 0.4f, -2};

// Runs a pair of shaders for one pixel of a tiny triangle around kPosition.
class ProgramResults : public testing::Test {
protected:
    Vector4 Run(const std::string& vertexSource, const std::string& fragmentSource)
    {
        const auto program = LinkShaders(CompileVertexShader(vertexSource), CompileFragmentShader(fragmentSource));
        EXPECT_TRUE(program) << vertexSource << fragmentSource;
        if (!program)
            return {};
        gl.UseProgram(program->name);
        for (const auto& [name, value] : uniforms)
            gl.Uniform4fv(gl.GetUniformLocation(program->name, name.c_str()), 1, &value.x);
        for (int unit = 0; unit < int(texels.size()); ++unit) {
            gl.Uniform1i(program->samplerLocations[unit], unit);
            Upload(unit);
        }

        const Vector3 corners[] = {kPosition + Vector3(-1e-3f, -1e-3f, 0), kPosition + Vector3(3e-3f, -1e-3f, 0),
                                   kPosition + Vector3(-1e-3f, 3e-3f, 0)};
        const Vector3 normals[] = {normal, normal, normal};
        for (const auto& [attribute, values] :
             {std::pair{VertexAttribute::Position, +corners}, {VertexAttribute::Normal, +normals}}) {
            gl.VertexAttribPointer(GLuint(attribute), 3, GL_FLOAT, false, 0, values);
            gl.EnableVertexAttribArray(GLuint(attribute));
        }
        gl.Viewport(0, 0, 1, 1);
        gl.ClearColor(0, 0, 0, 0);
        gl.Clear(GL_COLOR_BUFFER_BIT);
        gl.DrawArrays(GL_TRIANGLES, 0, 3);

        uint8_t pixel[4];
        gl.ReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
        return Vector4(pixel[0], pixel[1], pixel[2], pixel[3]) / 255;
    }

    // Each varying takes the value of the uniform "set_" + its name.
    Vector4 Shade(const std::string& fragmentSource)
    {
        std::string declarations = "attribute vec4 aPosition; uniform vec4 uVPModelViewProjRow0, uVPModelViewProjRow1;";
        std::string main =
            "gl_Position = vec4(dot(uVPModelViewProjRow0, aPosition), dot(uVPModelViewProjRow1, aPosition), 0.0, 1.0);";
        for (std::string name :
             {"vColor", "vFogCoord", "vNormal", "vTangent", "vEyePos", "vTexCoord0", "vTexCoord1", "vTexCoord2",
              "vTexCoord3", "vPos", "vReflectionUVs", "vRefractionUVs", "vNormalMapUVs", "vFoamMapUVs"}) {
            declarations += "uniform vec4 set_" + name + "; varying vec4 " + name + ";";
            main += name + " = set_" + name + ";";
        }
        return Run(declarations + "void main() {" + main + "}", fragmentSource);
    }

    Vector4 ShadeGenerated(uint32_t key)
    {
        return Shade(TranslateARBProgramToGLSL(GenerateGenericFragmentProgramARB(key)));
    }

    Vector4 ShadeGenerated(FragmentProgramState state)
    {
        state.vertexColor = true;
        return ShadeGenerated(ComputeGenericFragmentProgramKey(state));
    }

    Vector4 ReadVarying(const VertexProgramState& state, const std::string& name)
    {
        const std::string assembly = GenerateGenericVertexProgramARB({4, 256}, ComputeGenericVertexProgramKey(state));
        return Run(TranslateARBProgramToGLSL(assembly),
                   "precision highp float; varying vec4 " + name + "; void main() { gl_FragColor = " + name + "; }");
    }

    // From its colour at u = 0.25 a texture fades to black at u = 0.75.
    void Upload(int unit)
    {
        uint8_t bytes[8] = {};
        for (size_t i = 0; i < 4; ++i)
            bytes[i] = uint8_t(std::lround(texels[unit][i] * 255));
        gl.ActiveTexture(GL_TEXTURE0 + unit);
        gl.BindTexture(GL_TEXTURE_2D, 100 + unit);
        gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, bytes);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    }

    static void ExpectNear(const Vector4& actual, const Vector4& expected, size_t channels = 4)
    {
        for (size_t i = 0; i < channels; ++i)
            EXPECT_NEAR(actual[i], Math::Clamp(expected[i], 0, 1), 2.5f / 255) << "channel " << i;
    }

    static void ExpectRGB(const Vector4& actual, const Vector4& expected) { ExpectNear(actual, expected, 3); }

    Testing::GLContext context{DriverType::GLES2};
    Vector3 normal{0, 0.6f, 0.8f};
    std::array<Vector4, 5> texels{{{0.8f, 0.6f, 0.4f, 0.6f},
                                   {0.6f, 0.4f, 0.8f, 0.4f},
                                   {0.4f, 0.8f, 0.6f, 0.8f},
                                   {0.5f, 0.5f, 1, 1},
                                   {0.2f, 0.4f, 0.6f, 1}}};
    std::map<std::string, Vector4> uniforms{
        {"uVPModelViewProjRow0", {1000, 0, 0, -300}},
        {"uVPModelViewProjRow1", {0, 1000, 0, -400}},
        {"uVPModelViewProjRow3", {0, 0, 0, 1}},
        {"uVPModelViewRow0", {1, 0, 0, 0}},
        {"uVPModelViewRow1", {0, 1, 0, 0}},
        {"uVPModelViewRow2", {0, 0, 1, 0}},
        {"uVPModelViewRow3", {0, 0, 0, 1}},
        {"uVPModelViewITRow0", {1, 0, 0, 0}},
        {"uVPModelViewITRow1", {0, 1, 0, 0}},
        {"uVPModelViewITRow2", {0, 0, 1, 0}},
        {"set_vColor", {0.1f, 0.15f, 0.2f, 0.5f}},
        {"set_vNormal", {normal, 0}},
        {"set_vTangent", {0, -0.8f, 0.6f, 0}},
        {"set_vEyePos", {kPosition, 1}},
        {"set_vFogCoord", {2, 0, 0, 0}},
        {"uFPAlphaParams", {0.1f, 0, 0, 0.9f}},
        {"uFPEffectParams", {0.5f, -0.5f, 1, 0.5f}},
        {"uFPFogParams", {0.2f, 0.4f, 0.6f, 0.25f}},
        {"uFPSpecular", {0.1f, 0.05f, 0.15f, 2}},
        {"uFPFresnel", {1, 0, 0, 0.8f}},
        {"uFPLight0Dir", {0, 0, 1, 0}},
        {"uFPLight0Half", {0, 1, 0, 0}},
        {"uFPLight0Color", {0.2f, 0.1f, 0.15f, 0}},
        {"uFPLight0Pos", {0.8f, 0.4f, 0, 0.25f}},
        {"uFPLight1Dir", {0, 1, 0, 0}},
        {"uFPLight1Half", {0, 0, 1, 0}},
        {"uFPLight1Color", {0.1f, 0.2f, 0, 0}},
        {"uFPLight2Dir", {0.6f, 0, 0.8f, 0}},
        {"uFPLight2Half", {0.8f, 0, 0.6f, 0}},
        {"uFPLight2Color", {0, 0.1f, 0.1f, 0}},
    };
};

TEST_F(ProgramResults, HandWrittenProgramsAgreeWithGeneratedOnes)
{
    // Between two texels, so that a wrong coordinate set or parallax shift shows.
    uniforms["set_vTexCoord1"] = {0.35f, 0, 0, 1};
    uniforms["set_vTexCoord2"] = {0.5f, 0, 0, 1};
    uniforms["uFPEffectParams"] = {2, -0.5f, 1, 1};
    texels[0] = {0.3f, 0.25f, 0.2f, 0.6f}; // as a lightmap, too dark to saturate

    for (uint32_t key : {0x100,    0x20100,  0x101,    0x20101,    0x300,      0x301,      0x20301,    0x302,
                         0x20302,  0x500,    0x501,    0x900,      0x901,      0x906,      0xd00,      0xd01,
                         0x20500,  0x20900,  0x20d00,  0x20501,    0x20901,    0x20d01,    0x49101,    0x69101,
                         0x200101, 0x200300, 0x200301, 0x1020030a, 0x40000101, 0x40000300, 0x40000301, 0x40000302}) {
        SCOPED_TRACE(testing::Message() << std::hex << key);
        ExpectNear(Shade(GetGenericFragmentProgramGLSL(key)), ShadeGenerated(key));
    }
    EXPECT_EQ(GetGenericFragmentProgramGLSL(0x102), "");
}

TEST_F(ProgramResults, SomeHandWrittenLightMapsDifferOnPurpose)
{
    const Vector4 color = uniforms["set_vColor"];
    texels[0] = {0.2f, 0.2f, 0.2f, 1};
    ExpectRGB(Shade(GetGenericFragmentProgramGLSL(0x200100)), texels[0] * 2 + color);

    texels[0] = {1, 1, 1, 1};
    texels[1] = {0.2f, 0.2f, 0.2f, 1};
    uniforms["set_vFogCoord"] = {};
    ExpectRGB(Shade(GetGenericFragmentProgramGLSL(0x200301)), (texels[0] + color) * 0.4f);
    ExpectRGB(ShadeGenerated(0x200301), texels[0] * 0.4f);
}

TEST_F(ProgramResults, MaskAndFactorWeakenTheEffectMap)
{
    uniforms["set_vColor"] = {0.25f, 0.25f, 0.25f, 0.25f};
    const Vector4 base = texels[0], effect = texels[1], white{1, 1, 1, 1};
    const float weight = base.w * 0.5f;
    const std::pair<uint8_t, Vector4> cases[] = {
        {2, base * Math::Lerp(white, effect, weight) * 0.5f},
        {3, Math::Lerp(Math::Lerp(base, effect, weight), base, 0.25f) * 0.5f},
        {4, Math::Lerp(base, effect, effect.w * weight) * 0.5f},
        {6, (base + effect * weight) * 0.5f},
        {7, base * 0.5f + effect * weight * 2},
    };
    for (const auto& [mode, color] : cases) {
        SCOPED_TRACE(int(mode));
        ExpectNear(ShadeGenerated({.combineMode = mode, .baseAlphaMasksEffect = true, .effectFactor = true}),
                   {color.XYZ(), 0.9f});
    }
    EXPECT_NEAR(ShadeGenerated({.combineMode = 8, .effectFactor = true}).w, base.w * (effect.w + 1) / 2 * 0.9f, 0.01f);
}

TEST_F(ProgramResults, DistortedAndProjectiveMapsMoveTheirCoordinates)
{
    uniforms["set_vColor"] = {0.5f, 0.5f, 0.5f, 1};
    uniforms["set_vTexCoord1"] = {0.4f, 0, 0, 1}; // moved by (red - green) / 2 to 0.5
    ExpectRGB(ShadeGenerated({.combineMode = 5}), texels[1] * 0.5f);

    uniforms["set_vTexCoord0"] = {2, 0, 0, 4};
    ExpectRGB(ShadeGenerated({.combineMode = 1, .projectiveBaseMap = true}), texels[0] * 0.5f);
}

TEST_F(ProgramResults, FresnelTintsAndFadesByTheViewingAngle)
{
    uniforms["set_vNormal"] = {0.96f, 0, 0.28f, 0};
    const float term = std::pow(1 - 0.2896f, 2.0f);
    const Vector4 color = Math::Lerp(uniforms["set_vColor"], uniforms["uFPFresnel"], term * 0.8f) * 2;
    ExpectNear(ShadeGenerated({.fresnelColor = true}), {color.XYZ(), 0.9f});
    EXPECT_NEAR(ShadeGenerated({.fresnelOpacityRising = true}).w, Math::Lerp(0.01f, 0.9f, term), 0.01f);
    EXPECT_NEAR(ShadeGenerated({.fresnelOpacityFalling = true}).w, Math::Lerp(0.9f, 0.01f, term), 0.01f);
}

TEST_F(ProgramResults, ASteppedLightIsAllOrNothing)
{
    const Vector4 ambient = uniforms["set_vColor"];
    ExpectRGB(ShadeGenerated({.pointLights = 1, .steppedLighting = true}), (ambient + uniforms["uFPLight0Color"]) * 2);
    uniforms["uFPLight0Pos"].w = 0.5f; // out of range
    ExpectRGB(ShadeGenerated({.pointLights = 1, .steppedLighting = true}), ambient * 2);
}

TEST_F(ProgramResults, NormalMapsTiltTheNormalInTheTangentFrame)
{
    uniforms["set_vColor"] = {};
    uniforms["set_vNormal"] = {1, 0, 0, 0};
    uniforms["set_vTangent"] = {0, 0, 1, 0};
    uniforms["uFPLight0Dir"] = {0.6f, 0, 0.8f, 0};
    uniforms["uFPLight0Color"] = {0.5f, 0.5f, 0.5f, 0};
    const auto diffuse = [&](const Vector4& texel, bool twoChannels, bool weakened = false) {
        texels[0] = texel;
        return ShadeGenerated({.directionalLights = 1,
                               .normalMap = true,
                               .twoChannelNormalMap = twoChannels,
                               .normalFactor = weakened})
            .x;
    };
    EXPECT_NEAR(diffuse({0.2f, 0.5f, 0.9f, 1}, false), 0.28f, 0.01f); // (-0.6, 0, 0.8)
    EXPECT_NEAR(diffuse({0.2f, 0.5f, 0.9f, 1}, false, true), (-0.295f * 0.6f + 0.9f * 0.8f) / std::hypot(0.295f, 0.9f),
                0.01f);
    EXPECT_NEAR(diffuse({0, 0.5f, 0, 0.2f}, true), 0.28f, 0.01f);
    EXPECT_NEAR(diffuse({0, 1, 0, 1}, true), 0.6f / std::sqrt(2.0f), 0.015f); // outside the unit circle
}

TEST_F(ProgramResults, ASpecularMapOnTheFifthUnitTakesTheBaseCoordinates)
{
    uniforms["set_vColor"] = uniforms["uFPLight0Color"] = texels[0] = {};
    texels[1] = texels[2] = {1, 1, 1, 1};
    uniforms["set_vTexCoord0"] = {1, 0, 0, 1};
    uniforms["uFPLight0Half"] = uniforms["set_vTangent"];
    uniforms["uFPSpecular"] = {0.5f, 0.5f, 0.5f, 2};
    ExpectRGB(ShadeGenerated({.directionalLights = 1,
                              .combineMode = 2,
                              .specularMap = true,
                              .normalMap = true,
                              .lightMap = true,
                              .specular = true}),
              texels[4]);
}

TEST_F(ProgramResults, VertexProgramsGenerateCoordinatesAndFog)
{
    const Vector3 eye = kPosition.Normalized();
    const Vector3 reflected = (eye - normal * (2 * normal.DotProduct(eye)) + Vector3::UnitZ()).Normalized();
    ExpectNear(ReadVarying({.texGen = {ProgramTexGen::SphereMap}}, "vTexCoord0"),
               {reflected.x / 2 + 0.5f, reflected.y / 2 + 0.5f, 0, 1});

    uniforms["uVPTexGen1Row0"] = {0, 1, 0, 0};
    uniforms["uVPTexGen1Row1"] = {0, 0, -0.25f, 0};
    uniforms["uVPTexMod1Row0"] = {2, 0, 0, 0};
    uniforms["uVPTexMod1Row1"] = {0, 1, 0, 0.1f};
    ExpectNear(
        ReadVarying({.texGen = {ProgramTexGen::None, ProgramTexGen::ObjectLinear}, .textureMatrix = {false, true}},
                    "vTexCoord1"),
        {0.8f, 0.6f, 0, 1});

    uniforms["uVPModelMatrixRow1"] = {0, 1, 0, 5};
    uniforms["uVPHeightFogParams"] = {6, 0, 0, 0};
    EXPECT_NEAR(ReadVarying({.fog = true, .heightFog = true}, "vFogCoord").x, 0.6f, 0.01f);
    ExpectRGB(ReadVarying({.tangents = true}, "vTangent"), {normal, 0});
}

// Vertex lighting, one light of each kind, with the normal (0, 0.6, 0.8) at the eye-space position kPosition.
TEST_F(ProgramResults, VertexLightsAddTheirDiffuseTermsAndTheSpecularColour)
{
    uniforms["uVPEmissive"] = {0.05f, 0.1f, 0.15f, 1};
    uniforms["uVPShininess"] = {4, 0, 0, 0};
    uniforms["uVPLight0Dir"] = {0, 0.6f, 0.8f, 0};
    uniforms["uVPLight0Half"] = {0, 0.6f, 0.8f, 0};
    uniforms["uVPLight0Color"] = {0.3f, 0.2f, 0.1f, 0};
    uniforms["uVPLight1Pos"] = {kPosition + normal, 0.25f};
    uniforms["uVPLight1Color"] = {0.2f, 0.3f, 0.4f, 0.25f};
    const VertexProgramState lit{.directionalLights = 1, .pointLights = 1};

    // The directional light falls straight on, the point light at a distance of 1 of its 4.
    const Vector4 diffuse = {0.05f + 0.3f + 0.2f * 0.9375f, 0.1f + 0.2f + 0.3f * 0.9375f, 0.15f + 0.1f + 0.4f * 0.9375f,
                             1};
    uniforms["uVPSpecular"] = {0, 0, 0, 4};
    ExpectNear(ReadVarying(lit, "vColor"), diffuse);
    uniforms["uVPSpecular"] = {0.1f, 0.1f, 0.1f, 4};
    EXPECT_GT(ReadVarying(lit, "vColor").x, diffuse.x + 0.05f);
}

TEST_F(ProgramResults, WaterMixesReflectionRefractionAndFoam)
{
    texels[2] = {0.5f, 0.5f, 1, 1};
    uniforms["set_vNormal"] = {0, 1, 0, 0};
    uniforms["set_vReflectionUVs"] = uniforms["set_vRefractionUVs"] = {0.8f, 0, 0, 4};
    uniforms["uFPCustom0"] = {3, 4, 0, 0};
    uniforms["uFPCustom1"] = {0, 0.2f, 0.4f, 0.25f};
    uniforms["uFPCustom2"] = {2, 0.3f, 10, 0};
    const Vector4 reflection = Math::Lerp(uniforms["uFPCustom1"], texels[0], 0.75f);
    const Vector4 water = Math::Lerp(texels[1], reflection, 0.2f * 0.2f + 0.3f);
    ExpectNear(Shade(GetSpecialFragmentProgramGLSL(SpecialFragmentProgram::Water)), Math::Lerp(water, texels[3], 0.5f));
}

} // namespace
} // namespace Corvane::EngineCore
