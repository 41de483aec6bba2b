// What reaches GL, and the objects that the back ends make.
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/QuadTest.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXPixelBuffer.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"

#include <functional>

namespace Corvane::Testing {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Lists the GL calls made while it lives.
class GLSpy {
public:
    GLSpy()
    {
        s_real = gl;
        calls.clear();
#define SPY(result, name, parameters)                                                                                  \
    gl.name = [](auto... arguments) -> result {                                                                        \
        calls.push_back(#name);                                                                                        \
        return s_real.name(arguments...);                                                                              \
    };
        CORVANE_GL_COMMON_FUNCTIONS(SPY)
        CORVANE_GL_FIXED_FUNCTIONS(SPY)
        CORVANE_GL_PROGRAM_FUNCTIONS(SPY)
#undef SPY
    }
    ~GLSpy()
    {
        gl = s_real;
    }

    static inline std::vector<std::string> calls;

private:
    static inline GLFunctions s_real;
};

class Backend : public QuadTest {
protected:
    static Ref<GFXTexture> MakeTarget(GFXTextureUsage usage, uint16_t side)
    {
        Ref<GFXTexture> texture = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
        EXPECT_TRUE(usage == GFXTextureUsage::ColorTarget ? texture->CreateColor(side, side, usage)
                                                          : texture->CreateDepth16(side, side, usage));
        return texture;
    }
};
CORVANE_TEST_ON_BOTH_DRIVERS(Backend);

class ProgramBackend : public QuadTest {};
CORVANE_TEST_WITH_PROGRAMS(ProgramBackend);

TEST_P(Backend, ARepeatedDrawSendsOnlyWhatChangedAndAllocatesNothing)
{
    UseFourColorMap();
    AddSun(0x808080FF);
    Draw();

    const GLSpy spy;
    const uint64_t allocations = Memory::GetAllocationCount();
    device.DrawPrimitives();
    EXPECT_THAT(spy.calls, ElementsAre("DrawArrays"));

    spy.calls.clear();
    device.SetModelMatrix(Matrix44::CreateTranslation(0.5f, 0, 0), nullptr);
    device.DrawPrimitives();
    if (IsES2())
        EXPECT_THAT(spy.calls, ElementsAre("Uniform4fv", "DrawArrays"));
    else
        EXPECT_THAT(spy.calls, ElementsAre("MatrixMode", "LoadMatrixf", "Lightxv", "DrawArrays"));
    EXPECT_EQ(Memory::GetAllocationCount(), allocations);
}

// One draw after the other, each changing one matrix, so that whatever a back end keeps of the last must follow. Each
// step has a point that only the new matrices cover, and one that only the old ones did.
TEST_P(Backend, AQuadLandsWhereItsMatricesPutItWhicheverOfThemChanged)
{
    const auto placed = [](float x, float y, float height = 0.25f) {
        Matrix44 model = Matrix44::CreateScale(0.25f, height, 1);
        model.SetTranslation({x, y, 0});
        return model;
    };
    Matrix44 wider;
    wider.SetOrthographicProjection({-2, -2}, {2, 2}, -10, 10);
    const Matrix44 halfTurn = Matrix44::CreateRotation(Quaternion::FromEulerAngles(0, 0, Math::kPi));

    struct Step {
        const char* change;
        std::function<void()> apply;
        Vector2 lit;
        Vector2 dark;
    };
    const Step steps[] = {
        {"first", [&] { device.SetModelMatrix(placed(0.5f, 0.5f), nullptr); }, {0.5f, 0.5f}, {0, 0}},
        {"place", [&] { device.SetModelMatrix(placed(-0.5f, 0.5f), nullptr); }, {-0.5f, 0.5f}, {0.5f, 0.5f}},
        {"height", [&] { device.SetModelMatrix(placed(-0.5f, 0.5f, 0.75f), nullptr); }, {-0.5f, -0.125f}, {0, 0}},
        {"view",
         [&] { device.SetViewMatrix(Matrix44::CreateTranslation(0, -1, 0), nullptr); },
         {-0.5f, -0.5f},
         {-0.5f, 0.5f}},
        {"projection", [&] { device.SetProjectionMatrix(wider); }, {-0.2f, -0.5f}, {-0.5f, -0.5f}},
        {"turn",
         [&] { device.SetModelMatrix(placed(-0.5f, 0.5f, 0.75f) * halfTurn, nullptr); },
         {0.25f, -0.75f},
         {-0.2f, -0.5f}},
    };
    for (const Step& step : steps) {
        step.apply();
        Draw();
        EXPECT_THAT(At(step.lit.x, step.lit.y), IsColor(kWhite)) << step.change;
        EXPECT_THAT(At(step.dark.x, step.dark.y), IsColor(kBlack)) << step.change;
    }
}

// Drawn again under another model matrix, a lit quad looks as a draw of its own would. The fixed pipeline turns the
// light into each matrix's object space, and declines when the new matrix would need the normals renormalised.
TEST_P(Backend, ADrawRepeatedUnderAnotherModelMatrixLooksAsItsOwnOrIsDeclined)
{
    const uint16_t corners[] = {0, 1, 2, 0, 2, 3};
    const Ref<GFXIndexBuffer> indices = GFXIndexBuffer::Create(GFXIndexBuffer::k16Bit, BufferUsage::Static, 6);
    if (const BufferLock lock{*indices, LockMode::Write}) {
        for (uint32_t i = 0; i < std::size(corners); ++i)
            indices->SetIndex(i, corners[i]);
    }
    device.SetIndexBuffer(indices);
    device.SetPrimitiveType(PrimitiveType::TriangleList);
    MakeMatt();
    AddSun(0x808080FF, Vector3(1, 0, -2).Normalized());

    const auto setModel = [&](const Matrix44& model) {
        Matrix44 inverse;
        ASSERT_TRUE(inverse.SetInverse(model));
        device.SetModelMatrix(model, &inverse);
    };
    const auto placed = [](float x, float turn) {
        Matrix44 model = Matrix44::CreateRotation(Quaternion::FromEulerAngles(0, turn, 0));
        model.Scale(0.5f);
        model.SetTranslation({x, 0, 0});
        return model;
    };
    setModel(placed(-0.5f, 0));
    Draw();

    for (const auto& [x, turn] : {std::pair{0.5f, 0.0f}, {-0.5f, 0.6f}, {0.5f, -0.4f}}) {
        setModel(placed(x, turn));
        device.Clear(true, true, false, kBlack);
        EXPECT_TRUE(device.RepeatPrimitives());
        const Picture repeated = ReadPicture();
        device.Clear(true, true, false, kBlack);
        EXPECT_TRUE(device.DrawPrimitives());
        const Picture drawn = ReadPicture();
        EXPECT_EQ(repeated.CountDifferences(drawn), 0) << x;
        EXPECT_THAT(At(x, 0), testing::Not(IsColor(kBlack))) << x;
    }

    Matrix44 doubled = placed(0, 0);
    doubled.Scale(2);
    setModel(doubled);
    EXPECT_EQ(device.RepeatPrimitives(), IsES2());
}

// A matrix that mirrors where the last one did not, or the reverse, would need the other faces culled: the repeat is
// declined. One that mirrors alike is drawn again, as a draw of its own would be.
TEST_P(Backend, ADrawIsRepeatedOnlyUnderAModelMatrixThatMirrorsAlike)
{
    const uint16_t corners[] = {0, 1, 2, 0, 2, 3};
    const Ref<GFXIndexBuffer> indices = GFXIndexBuffer::Create(GFXIndexBuffer::k16Bit, BufferUsage::Static, 6);
    if (const BufferLock lock{*indices, LockMode::Write}) {
        for (uint32_t i = 0; i < std::size(corners); ++i)
            indices->SetIndex(i, corners[i]);
    }
    device.SetIndexBuffer(indices);
    device.SetPrimitiveType(PrimitiveType::TriangleList);
    MakeMatt();
    AddSun(0x808080FF, Vector3(1, 0, -2).Normalized());

    const auto setModel = [&](float x, float mirror) {
        Matrix44 model = Matrix44::CreateScale(0.5f * mirror, 0.5f, 0.5f);
        model.SetTranslation({x, 0, 0});
        Matrix44 inverse;
        ASSERT_TRUE(inverse.SetInverse(model));
        device.SetModelMatrix(model, &inverse);
    };
    setModel(-0.5f, 1);
    Draw();
    setModel(0.5f, -1);
    EXPECT_FALSE(device.RepeatPrimitives());

    Draw();
    setModel(-0.5f, -1);
    device.Clear(true, true, false, kBlack);
    EXPECT_TRUE(device.RepeatPrimitives());
    const Picture repeated = ReadPicture();
    device.Clear(true, true, false, kBlack);
    EXPECT_TRUE(device.DrawPrimitives());
    EXPECT_EQ(repeated.CountDifferences(ReadPicture()), 0);

    setModel(0.5f, 1);
    EXPECT_FALSE(device.RepeatPrimitives());
}

TEST_P(Backend, WhatIsRememberedSurvivesUploadsDeletionsAndTheHost)
{
    material->SetBaseMap(MakeFlat(0xFF0000FF).Get());
    EXPECT_THAT(Draw(), IsColor(kRed));
    const Ref<GFXTexture> bystander = MakeFlat(0x00FF00FF);
    EXPECT_THAT(Draw(), IsColor(kRed));

    // The new objects may get the names of the old.
    material->SetBaseMap({});
    device.SetVertexBuffer(nullptr);
    material->SetBaseMap(MakeFlat(0x0000FFFF).Get());
    device.SetVertexBuffer(MakeQuad());
    EXPECT_THAT(Draw(), IsColor(kBlue));

    device.EndFrame();
    gl.BindTexture(GL_TEXTURE_2D, bystander->GetDeviceHandle());
    gl.Viewport(0, 0, 1, 1);
    gl.Enable(GL_BLEND);
    gl.BlendFunc(GL_ZERO, GL_ZERO);
    device.BeginFrame(false);
    device.SetVertexBuffer(MakeQuad());
    device.SetMaterial(material);
    EXPECT_THAT(Draw(), IsColor(kBlue));
}

TEST_P(Backend, PackedRowsAndPartialMipChainsSampleCorrectly)
{
    // Two levels of three, with rows of six bytes.
    std::vector<uint8_t> rgb;
    for (GFXColor texel : {kRed, kRed, kGreen, kGreen, kGreen, kGreen, kBlue, kBlue, kWhite, kWhite})
        rgb.insert(rgb.end(), {texel.GetR(), texel.GetG(), texel.GetB()});
    const uint32_t texture = device.CreateTexture({GFXPixelFormat::RGB, 2, 4, 2, rgb});
    ASSERT_NE(texture, 0u);

    UseFourColorMap();
    Draw();
    TextureStage& stage = device.GetContext().stages[0];
    stage.texture = texture;
    stage.sampler.mipFilter = MipFilter::Linear;
    device.DriverDrawPrimitives();
    EXPECT_THAT(At(-0.5f, -0.25f), IsColor(kGreen));
    EXPECT_THAT(At(0.5f, 0.75f), IsColor(kBlue));

    const uint8_t red[] = {255, 0, 0};
    EXPECT_FALSE(device.UpdateTexture(texture, 0, {2, 0, 1, 1}, red, GFXPixelFormat::RGB));
    EXPECT_FALSE(device.UpdateTexture(texture, 0, {0, 0, 2, 1}, red, GFXPixelFormat::RGB));
    EXPECT_TRUE(device.UpdateTexture(texture, -1, {1, 3, 1, 1}, red, GFXPixelFormat::RGB));
    device.DriverDrawPrimitives();
    EXPECT_THAT(At(0.5f, 0.75f), IsColor(kRed));
}

TEST_P(Backend, TexturesThatCannotBeHadAreRefused)
{
    const std::vector<uint8_t> bytes(64);
    using enum GFXPixelFormat;
    EXPECT_EQ(device.CreateTexture({RGBA, 0, 4, 1, bytes}), 0u);
    EXPECT_EQ(device.CreateTexture({RGBA, 4, 4, 3, bytes}), 0u); // the pixels end after the first level
    EXPECT_EQ(device.CreateTexture({RGBA, 4, 4, 1, bytes, RGB}), 0u);
    EXPECT_EQ(device.CreateTexture({Depth24, 4, 4, 1, {}}), 0u);
    EXPECT_EQ(device.CreateTexture({RGBA, 3, 5, 7, bytes}) != 0, IsES2());
    EXPECT_EQ(device.CreateTexture({Depth16, 4, 4, 1, {}}) != 0, IsES2());
    EXPECT_NE(device.CreateTexture({PVRTC4_RGB, 8, 8, 2, bytes}), 0u);
}

TEST_P(Backend, IndicesAreDrawnFromEitherMemoryAndBadOnesAreReported)
{
    device.SetPrimitiveType(PrimitiveType::TriangleList);
    for (BufferUsage usage : {BufferUsage::Static, BufferUsage::Dynamic}) {
        const Ref<GFXIndexBuffer> indices = GFXIndexBuffer::Create(GFXIndexBuffer::k16Bit, usage, 3);
        if (const BufferLock lock{*indices, LockMode::Write}) {
            indices->SetIndex(1, 2);
            indices->SetIndex(2, 3);
        }
        device.SetIndexBuffer(indices);
        Draw();
        EXPECT_THAT(At(-0.5f, 0.5f), IsColor(kWhite));
        EXPECT_THAT(At(0.5f, -0.5f), IsColor(kBlack));
    }

    device.SetIndexBuffer(GFXIndexBuffer::Create(GFXIndexBuffer::k32Bit, BufferUsage::Static, 3));
    Draw();
    device.SetIndexBuffer(nullptr);
    device.SetPrimitiveType(PrimitiveType::QuadList);
    EXPECT_THAT(Draw(), IsColor(kBlack));
    EXPECT_THAT(log.Problems(), ElementsAre(HasSubstr("Bad Index Size"), HasSubstr("Unknown Primitive Type")));
    log.Clear();
}

TEST_P(Backend, AFramebufferTakesTheDrawsAndGivesTheScreenBack)
{
    const Ref<GFXTexture> color = MakeTarget(GFXTextureUsage::ColorTarget, 16);
    const Ref<GFXTexture> depth = MakeTarget(GFXTextureUsage::DepthTarget, 16);
    EXPECT_EQ(device.CreateFramebuffer(color, nullptr), 0u);
    uint32_t framebuffer = device.CreateFramebuffer(color, depth);
    uint32_t offscreen = device.CreateOffscreenFramebuffer(color, depth);
    EXPECT_FALSE(device.BeginRenderToTexture(offscreen));

    ASSERT_TRUE(device.BeginRenderToTexture(framebuffer));
    EXPECT_FALSE(device.BeginOffscreenTarget(offscreen));
    UseFourColorMap();
    device.Clear(true, true, false);
    device.DrawPrimitives();
    EXPECT_EQ(device.GetViewport(), (PixelRectangle{0, 0, 16, 16}));
    device.EndRenderToTexture();
    EXPECT_THAT(At(-0.9f, -0.9f), IsColor(kBlack));

    material->SetBaseMap(color.Get());
    Draw();
    EXPECT_THAT(At(0.5f, -0.5f), IsColor(kGreen));

    device.DestroyFramebuffer(framebuffer);
    device.DestroyOffscreenFramebuffer(offscreen);
    EXPECT_EQ(framebuffer, 0u);
}

TEST_P(Backend, TheFrameIsReadBackAndCopiedIntoColorTexturesOnly)
{
    UseFourColorMap();
    Draw();
    GFXRenderTarget& target = *device.GetRenderTarget();

    // The rectangle is cut at the upper right corner of the screen, and so is one row of the blue and white half.
    const Ref<GFXPixelBuffer> row = GFXPixelBuffer::Create(kSize, GFXPixelBufferFormat::BGR);
    EXPECT_FALSE(target.ReadPixels(row, 0, 0, kSize, 2));
    ASSERT_TRUE(target.ReadPixels(row, 0, kSize - 1, 100, 100));
    const std::span<const uint8_t> bytes = row->GetData();
    EXPECT_THAT(std::vector(bytes.begin(), bytes.begin() + 3), ElementsAre(255, 0, 0));
    EXPECT_THAT(std::vector(bytes.end() - 3, bytes.end()), ElementsAre(255, 255, 255));

    for (GFXTextureUsage usage : {GFXTextureUsage::DepthTarget, GFXTextureUsage::ColorTarget}) {
        const Ref<GFXTexture> depth = Resource::GetFactory().CreateTemporaryResource<GFXTexture>();
        EXPECT_EQ(depth->CreateDepth16(kSize, kSize, usage), IsES2() || usage == GFXTextureUsage::DepthTarget);
        EXPECT_FALSE(target.CopyToTexture(depth));
    }

    // A smaller texture takes the lower left corner.
    const Ref<GFXTexture> corner = MakeFlat(0x00FF00FF);
    EXPECT_TRUE(target.CopyToTexture(corner));
    material->SetBaseMap(corner.Get());
    EXPECT_THAT(Draw(), IsColor(kRed));
}

TEST_P(Backend, TheInterlaceMaskSplitsRowsOrColumns)
{
    for (bool rows : {true, false}) {
        device.Clear(true, true, true);
        ASSERT_TRUE(device.BuildStereoInterlaceMask(rows));
        device.GetContext().Reset();
        device.GetContext().states.stencilTest = true;
        device.GetContext().states.stencilFunction = {Comparison::Equal, 1, 1};
        device.SetPrimitiveType(PrimitiveType::TriangleFan);
        device.SetVertexBuffer(MakeQuad());
        device.SetMaterial(material);
        device.DrawPrimitives();

        const Picture picture = ReadPicture();
        for (int i = 0; i < kSize; ++i)
            EXPECT_THAT(rows ? picture.At(9, i) : picture.At(i, 9), IsColor(i % 2 == 0 ? kWhite : kBlack)) << i;
    }
}

TEST_P(ProgramBackend, ProgramsThatDoNotBuildLowerTheLightLimitsForGood)
{
    MakeMatt();
    for (int i = 0; i < 3; ++i)
        AddLamp(0x323232FF, {0, 0, 1000}, 0);

    static GLFunctions real;
    static int failuresLeft;
    real = gl;
    failuresLeft = 1;
    gl.CreateProgram = [] { return failuresLeft-- > 0 ? 0u : real.CreateProgram(); };
    EXPECT_THAT(Draw(), IsColor(150, 150, 150));
    EXPECT_THAT(Draw(), IsColor(150, 150, 150));
    EXPECT_THAT(log.Problems(), ElementsAre(HasSubstr("max 2 point light(s)")));

    log.Clear();
    failuresLeft = 100;
    inputs.fog = {.enabled = true, .color = kBlack, .density = 1};
    EXPECT_FALSE(device.DrawPrimitives());
    EXPECT_THAT(log.Problems(), ElementsAre(HasSubstr("max 1 point"), HasSubstr("max 2 directional"),
                                            HasSubstr("max 1 directional"), HasSubstr("max 1 light(s)")));
    log.Clear();
    gl = real;
}

} // namespace
} // namespace Corvane::Testing
