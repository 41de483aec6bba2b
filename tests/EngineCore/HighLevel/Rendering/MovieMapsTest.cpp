// Movies as the maps of materials, of a shape's mesh instance and of projectors, played by the kernel's movie player.
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectProjectorAttributes.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "RenderingFixture.h"
#include "authoring/OggTheoraWriter.h"

#include <chrono>
#include <thread>

namespace Corvane::Testing {
namespace {

class MovieMapsTest : public RenderingFixture {};

TEST_F(MovieMapsTest, MaterialsMeshInstancesAndProjectorsShowTheMoviesFrame)
{
    // Y 145, U 54, V 34 turn into (13, 239, 13) by the full-range formula: r = -94 * 91881 >> 16 = -132,
    // g = (-74 * 22553 >> 16) + (-94 * 46801 >> 16) = -26 - 68, b = -74 * 116129 >> 16 = -132.
    const Authoring::OggTheoraSettings settings{.width = 32, .height = 32, .frameCount = 50, .audio = {}};
    const std::vector<uint8_t> clip = Authoring::EncodeOggTheora(settings, [](uint32_t, auto y, auto u, auto v) {
        std::ranges::fill(y, 145), std::ranges::fill(u, 54), std::ranges::fill(v, 34);
    });
    WriteBytes(home / "Green.ogg", Bytes(clip.begin(), clip.end()));
    const Ref<MOVMovie> movie = CreateExternalMovie("Green.ogg");
    ASSERT_TRUE(movie);

    const Ref<GFXMaterial> screen = MakeGlowing(kWhite);
    screen->SetBaseMap(movie);
    AddShape(MakeQuad(2, 2), screen, {-3, 0, 0});
    const Ref<GFXMaterial> painted = MakeGlowing(kWhite);
    painted->SetBaseMap(MakeTexture(255, 0, 0));
    GetInstance(AddShape(MakeQuad(2, 2), painted)).SetOverriddenBaseMap(0, movie);
    AddShape(MakeQuad(2, 2), MakeGlowing(kRed), {3, 0, 0});
    Object& projector = AddObject(ObjectType::Projector, {3, 0, 2});
    auto& lens = *projector.GetAttributes<ObjectProjectorAttributes>();
    lens.SetMap(movie);
    lens.SetFieldOfView(std::atan(0.5f));
    lens.SetMaxClipDistance(5);
    ASSERT_EQ(lens.GetMap().GetKind(), MapKind::Movie);

    const auto showsFrame = [](const Pixel& pixel) { return pixel[0] < 30 && pixel[1] > 225 && pixel[2] < 30; };
    Picture picture = Render();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!(showsFrame(At(picture, -3, 0)) && showsFrame(At(picture, 0, 0)) && showsFrame(At(picture, 3, 0))) &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        picture = Render();
    }
    EXPECT_THAT(At(picture, -3, 0), IsColor(13, 239, 13, 3));
    EXPECT_THAT(At(picture, 0, 0), IsColor(13, 239, 13, 3));
    EXPECT_THAT(At(picture, 3, 0), IsColor(13, 239, 13, 4));
}

} // namespace
} // namespace Corvane::Testing
