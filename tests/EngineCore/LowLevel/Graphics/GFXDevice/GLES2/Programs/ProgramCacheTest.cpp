#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramCache.h"

#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "support/GLContext.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>

#include <filesystem>
#include <random>

namespace Corvane::EngineCore {
namespace {

using testing::ContainsRegex;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::StartsWith;

class ProgramCacheTest : public Testing::KernelFixture {
protected:
    ProgramCacheTest() { cache.Enable({8, 256}); }

    ~ProgramCacheTest() override
    {
        cache.DestroyVertexPrograms();
        cache.DestroyFragmentPrograms();
        cache.DestroyLinkedPrograms();
        EXPECT_EQ(gl.GetError(), GLenum(GL_NO_ERROR));
    }

    const LinkedProgram* Special(uint32_t vertex, uint32_t fragment)
    {
        cache.BuildSpecialVertexProgram(SpecialVertexProgram(vertex));
        cache.BuildSpecialFragmentProgram(SpecialFragmentProgram(fragment));
        return cache.BuildSpecialLinkedProgram(SpecialVertexProgram(vertex), SpecialFragmentProgram(fragment));
    }

    const LinkedProgram* Generic(uint32_t vertex, uint32_t fragment)
    {
        cache.BuildGenericVertexProgram(vertex);
        cache.BuildGenericFragmentProgram(fragment);
        return cache.BuildGenericLinkedProgram(vertex, fragment);
    }

    Testing::GLContext context{DriverType::GLES2};

    ProgramCache cache;
};

TEST_F(ProgramCacheTest, EverySpecialProgramLinksWithItsPartner)
{
    const std::pair<uint32_t, uint32_t> pairs[] = {
        {5, 0},   {5, 2},  {5, 4},  {1, 6},  {2, 6},  {5, 8},   {5, 10},  {5, 12}, {5, 14}, {5, 16},  {5, 20},
        {5, 24},  {5, 28}, {7, 30}, {7, 31}, {9, 32}, {11, 35}, {13, 38}, {8, 41}, {8, 42}, {10, 43}, {12, 46},
        {14, 49}, {3, 56}, {5, 57}, {4, 57}, {5, 59}, {4, 59},  {4, 60},  {6, 61}, {0, 62}, {5, 63},
    };
    for (const auto& [vertex, fragment] : pairs)
        EXPECT_TRUE(Special(vertex, fragment)) << vertex << ", " << fragment;
    for (uint32_t withoutText : {1, 33, 39, 40, 52, 58, 64})
        EXPECT_FALSE(Special(5, withoutText)) << withoutText;
    EXPECT_FALSE(Special(15, 57));
    EXPECT_THAT(log.Problems(), IsEmpty());
}

// The two states of one draw, related as the device relates them.
std::pair<VertexProgramState, FragmentProgramState> RandomDraw(std::mt19937& random)
{
    const auto coin = [&] { return random() % 2 == 0; };
    VertexProgramState v;
    FragmentProgramState f;
    f.vertexColor = true;
    f.combineMode = uint8_t(random() % 11);
    v.directionalLights = uint8_t(random() % 4);
    v.pointLights = uint8_t(random() % 4);
    for (bool* free :
         {&v.vertexColor, &v.vertexAlpha, &v.secondTexCoords, &v.fog, &v.lightMap, &f.alphaTest, &f.specular,
          &f.baseAlphaMasksEffect, &f.effectFactor, &f.projectiveBaseMap, &f.projectiveEffectMap, &v.fresnelNormal})
        *free = coin();
    for (uint32_t stage = 0; stage < kProgramCoordinateSetCount; ++stage) {
        v.texGen[stage] = coin() ? ProgramTexGen(random() % 4) : ProgramTexGen::None;
        v.textureMatrix[stage] = coin();
    }
    v.heightFog = v.fog && coin();
    f.fog = v.fog;
    f.lightMap = v.lightMap;
    for (bool* fresnel : {&f.fresnelColor, &f.fresnelOpacityRising, &f.fresnelOpacityFalling})
        *fresnel = v.fresnelNormal && coin();

    v.perPixelLighting = v.directionalLights + v.pointLights > 0 && random() % 4 != 0;
    if (v.perPixelLighting) {
        f.directionalLights = v.directionalLights;
        f.pointLights = v.pointLights;
        for (bool* free : {&f.normalMap, &f.specularMap, &f.steppedLighting, &f.twoChannelNormalMap, &f.normalFactor,
                           &f.normalMapOnBaseCoords, &f.specularMapOnBaseCoords})
            *free = coin();
    }
    v.tangents = f.normalMap || f.combineMode == 10;
    return {v, f};
}

TEST_F(ProgramCacheTest, TheProgramsOfAnyDrawLinkAndKeepTheirAddresses)
{
    const LinkedProgram* first = Generic(0, 0x101);
    std::mt19937 random(1);
    for (int i = 0; i < 250; ++i) {
        const auto [vertex, fragment] = RandomDraw(random);
        ASSERT_TRUE(Generic(ComputeGenericVertexProgramKey(vertex), ComputeGenericFragmentProgramKey(fragment)))
            << testing::PrintToString(log.Problems());
    }
    EXPECT_EQ(Generic(0, 0x101), first);
}

TEST_F(ProgramCacheTest, UniformsAreFoundUnderTheirIds)
{
    const uint32_t vertexKey =
        ComputeGenericVertexProgramKey({.directionalLights = 1,
                                        .pointLights = 1,
                                        .fog = true,
                                        .texGen = {ProgramTexGen::None, ProgramTexGen::EyeLinear},
                                        .textureMatrix = {false, true}});
    log.Clear();
    const LinkedProgram* program = Generic(vertexKey, 0x302);
    ASSERT_TRUE(program);

    const auto location = [&](const char* name) { return gl.GetUniformLocation(program->name, name); };
    EXPECT_EQ(program->Location(TexGenUniform(1, 1)), location("uVPTexGen1Row1"));
    EXPECT_EQ(program->Location(TexModUniform(1, 0)), location("uVPTexMod1Row0"));
    EXPECT_EQ(program->Location(VertexUniform::LightPos0 + 1), location("uVPLight1Pos"));
    EXPECT_EQ(program->Location(FragmentUniform::FogParams), location("uFPFogParams"));
    EXPECT_EQ(program->samplerLocations[1], location("uFPTexture1"));
    EXPECT_EQ(program->Location(VertexUniform::Custom0), -1);
    EXPECT_THAT(log.Messages(),
                ElementsAre(ContainsRegex(R"(^Created generic vertex program [0-9]+ : 0x01007028 \(Mat:0\)$)"),
                            ContainsRegex("^Created generic fragment program [0-9]+ : 0x00000302$"),
                            ContainsRegex("^Created generic linked program [0-9]+ : 0x00000302 - 0x01007028 ")));
}

TEST_F(ProgramCacheTest, GenericFailuresAreLoggedEachTime)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        log.Clear();
        EXPECT_FALSE(cache.BuildGenericVertexProgram(ComputeGenericVertexProgramKey({.skinningWeights = 2})));
        EXPECT_FALSE(Generic(0, 0x501)); // per-pixel light without a normal
        EXPECT_THAT(log.Problems(),
                    ElementsAre(StartsWith("Error compiling vertex shader : "), StartsWith("Shader source :\n"),
                                StartsWith("Error linking program : ")));
    }
}

TEST_F(ProgramCacheTest, ASpecialProgramThatFailedIsNotTriedAgain)
{
    const auto compile = std::exchange(gl.CompileShader, [](GLuint) {});
    EXPECT_FALSE(cache.BuildSpecialVertexProgram(SpecialVertexProgram::Overlay));
    gl.CompileShader = compile;
    EXPECT_FALSE(cache.BuildSpecialVertexProgram(SpecialVertexProgram::Overlay));

    cache.DestroyVertexPrograms();
    EXPECT_TRUE(cache.BuildSpecialVertexProgram(SpecialVertexProgram::Overlay));
    EXPECT_FALSE(ProgramCache().BuildSpecialVertexProgram(SpecialVertexProgram::Overlay)) << "never enabled";
}

TEST_F(ProgramCacheTest, DumpsTheShadersThatAreBuiltWhileAsked)
{
    cache.BuildSpecialFragmentProgram(SpecialFragmentProgram::Black);
    cache.SetProgramDumpEnabled(true);
    Special(5, 61);
    Generic(0, 0x101);

    std::vector<std::string> names;
    for (const auto& entry :
         std::filesystem::directory_iterator(std::string(Kernel::GetInstance().GetHomeDirectory()) + "Shaders"))
        names.push_back(entry.path().filename());
    EXPECT_THAT(names, testing::UnorderedElementsAre("SV_0x00000005.txt", "GV_00000000.txt", "GF_0x00000101.txt"));
}

} // namespace
} // namespace Corvane::EngineCore
