#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/GenericPrograms.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramTranslator.h"

#include <gmock/gmock.h>

namespace Corvane::EngineCore {
namespace {

using testing::HasSubstr;
using testing::Not;

TEST(ProgramKeys, VertexFieldsLandOnTheirBits)
{
    using enum ProgramTexGen;
    const std::pair<VertexProgramState, uint32_t> cases[] = {
        {{.skinningWeights = 4}, 0x4},
        {{.directionalLights = 2, .fog = true}, 0x1000010},
        {{.pointLights = 3, .vertexColor = true}, 0xE0},
        {{.vertexAlpha = true, .perPixelLighting = true}, 0x800100},
        {{.tangents = true, .heightFog = true}, 0x2200000},
        {{.lightMap = true, .secondTexCoords = true}, 0x4400000},
        {{.fresnelNormal = true, .shadowNormal = true}, 0x28000000},
        {{.shadowEyePosition = true}, 0x10000000},
        {{.texGen = {None, EyeLinear}, .textureMatrix = {false, true}}, 0x7000},
        {{.texGen = {SphereMap, None, None, ObjectLinear}, .textureMatrix = {false, false, true}}, 0xA0200},
    };
    for (const auto& [state, key] : cases) {
        EXPECT_EQ(ComputeGenericVertexProgramKey(state), key);
        EXPECT_EQ(UnpackVertexProgramKey(key), state);
    }
    EXPECT_EQ(ComputeGenericVertexProgramKey(UnpackVertexProgramKey(UINT32_MAX)), 0x3FFFFFFFu)
        << "bits 30 and 31 belong to no field";
}

TEST(ProgramKeys, FragmentFieldsLandOnTheirBits)
{
    const std::pair<FragmentProgramState, uint32_t> cases[] = {
        {{.combineMode = 1, .vertexColor = true, .fog = true}, 0x301},
        {{.pointLights = 1, .normalMap = true, .specular = true, .normalMapOnBaseCoords = true}, 0x69000},
        {{.directionalLights = 3, .specularMap = true, .specularMapOnBaseCoords = true}, 0x84C00},
        {{.combineMode = 10, .lightMap = true, .effectFactor = true}, 0x1020000A},
        {{.twoChannelNormalMap = true, .steppedLighting = true, .normalFactor = true}, 0x20410000},
        {{.alphaTest = true, .fresnelOpacityRising = true, .projectiveBaseMap = true}, 0x41100000},
        {{.baseAlphaMasksEffect = true, .fresnelColor = true}, 0x2800000},
        {{.fresnelOpacityFalling = true, .projectiveEffectMap = true}, 0x84000000},
    };
    for (const auto& [state, key] : cases) {
        EXPECT_EQ(ComputeGenericFragmentProgramKey(state), key);
        EXPECT_EQ(UnpackFragmentProgramKey(key), state);
    }
}

TEST(ProgramTranslator, WritesOneStatementPerInstruction)
{
    const std::pair<const char*, const char*> cases[] = {
        {"MUL_SAT result.color, r, vColor;", "gl_FragColor = vec4(min(r * vColor, 1.0));"},
        {"TEX t0, fragment.texcoord[0], texture[0], 2D;", "t0 = texture2D(uFPTexture0, vec2(vTexCoord0));"},
        {"TXP  t0.rgb, t1, texture[7], RECT;", "t0.rgb = vec3(texture2DRectProj(uFPTexture7, vec4(t1)));"},
        {"DP3 a.x, n, -l;", "a.x = float(dot(vec3(n), vec3(-l)));"},
        {"LRP o.a, f.x, o.a, c.z;", "o.a = float(mix(c.z, o.a, f.x));"},
        {"SLT t0.x, t0.x, tX.z;", "t0.x = float((t0.x<tX.z)?1.0:0.0);"},
        {"SGE t.xy,a,fragment.texcoord[3].w", "t.xy = vec2(step(vTexCoord3.w, a));"},
        {"MOV result.position.z, t;", "gl_Position.z = float(t);"},
        {"DSC o.a, p.x;", "if(o.a<=p.x) discard;"},
        {"KIL t.x;", "if(t.x<0.0) discard;"},
        {"NRM n.xyz,    v.xyz;", "n.xyz = normalize(v.xyz);"},
    };
    for (const auto& [assembly, glsl] : cases)
        EXPECT_EQ(TranslateARBProgramToGLSL(assembly), std::string("void main()\n{\n") + glsl + "\n}\n");
}

TEST(ProgramTranslator, DeclaresEachInputOnce)
{
    EXPECT_EQ(TranslateARBProgramToGLSL(""), "");
    EXPECT_EQ(
        TranslateARBProgramToGLSL("!!ARBfp1.0\n"
                                  "OPTION ARB_precision_hint_fastest;\n"
                                  "PARAM  uFPConstant1 = { 2.0, 0.5 };\n"
                                  "TEMP   a;\n"
                                  "TEX a, fragment.texcoord[1], texture[2], 2D;\n"
                                  "ATTRIB vEyePos = fragment.texcoord[7];\n"
                                  "TEX a, fragment.texcoord[1], texture[2], 2D; PARAM uFPFresnel=program.local[4];\n"
                                  "END"),
        "precision highp float;\n"
        "varying vec4 vEyePos;\n"
        "const vec4 uFPConstant1 = vec4( 2.0, 0.5 );\n"
        "uniform lowp sampler2D uFPTexture2;\n"
        "uniform vec4 uFPFresnel;\n"
        "varying vec4 vTexCoord1;\n"
        "void main()\n{\n"
        "vec4 a;\n"
        "a = texture2D(uFPTexture2, vec2(vTexCoord1));\n"
        "a = texture2D(uFPTexture2, vec2(vTexCoord1));\n"
        "}\n");
    EXPECT_EQ(TranslateARBProgramToGLSL("!!ARBvp1.0\nOUTPUT vColor = result.color;\nATTRIB aColor = vertex.color;\n"
                                        "PARAM mMat[] = { program.local[2..4] };\nADDRESS a0;\nEND"),
              "attribute vec4 aColor;\nuniform vec4 mMat;\nvarying vec4 vColor;\nvoid main()\n{\n}\n");
}

TEST(VertexGenerator, ALightMapShiftsTheCoordinateSets)
{
    const uint32_t key = ComputeGenericVertexProgramKey({.lightMap = true, .secondTexCoords = true});
    EXPECT_THAT(GenerateGenericVertexProgramARB({8, 256}, key),
                HasSubstr("MOV vTexCoord0, aLmpCoord;\nMOV vTexCoord1, aTexCoord0;\n"
                          "MOV vTexCoord2, aTexCoord1;\nMOV vTexCoord3, aTexCoord0;\nEND"));
    EXPECT_THAT(GenerateGenericVertexProgramARB({2, 256}, key), Not(HasSubstr("vTexCoord2")));
}

TEST(VertexGenerator, ThePaletteGetsTheUniformsThatAreLeft)
{
    const auto palette = [](uint32_t vectors, const VertexProgramState& state) {
        uint16_t size = 999;
        GenerateGenericVertexProgramARB({4, vectors}, ComputeGenericVertexProgramKey(state), &size);
        return size;
    };
    EXPECT_EQ(palette(128, {}), 0);
    EXPECT_EQ(palette(128, {.skinningWeights = 2}), (128 - 6) / 3);
    EXPECT_EQ(palette(128, {.skinningWeights = 2, .directionalLights = 1, .pointLights = 1}), (128 - 20) / 3);
    EXPECT_EQ(palette(4, {.skinningWeights = 1}), 0);
    EXPECT_EQ(palette(4096, {.skinningWeights = 1}), 64);
}

} // namespace
} // namespace Corvane::EngineCore
