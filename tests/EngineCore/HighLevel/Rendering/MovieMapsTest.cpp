// Movies as the maps of materials, of a shape's mesh instance and of projectors, played by the kernel's movie player.
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectProjectorAttributes.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Movie/MOVPlayer.h"
#include "RenderingFixture.h"
#include "authoring/OggTheoraWriter.h"
#include "support/DrivenClock.h"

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

// Twelve frames at 25 a second, each of one flat grey that tells which it is: Y = 24 + 16 f with neutral chroma
// converts to that grey.
constexpr int kGreyFrames = 12;
constexpr int kGreyRate = 25;

std::vector<uint8_t> GreyClip()
{
    const Authoring::OggTheoraSettings settings{
        .width = 32, .height = 32, .frameRate = kGreyRate, .frameCount = kGreyFrames, .quality = 63, .audio = {}};
    return Authoring::EncodeOggTheora(settings, [](uint32_t frame, auto y, auto u, auto v) {
        std::ranges::fill(y, uint8_t(24 + 16 * frame)), std::ranges::fill(u, 128), std::ranges::fill(v, 128);
    });
}

// The frame whose grey the pixel shows; -1 for another colour.
int GreyFrameOf(const Pixel& pixel)
{
    const int frame = (pixel[0] - 24 + 8) / 16;
    const int grey = 24 + 16 * frame;
    const auto near = [&](uint8_t channel) { return std::abs(channel - grey) <= 4; };
    return frame >= 0 && frame < kGreyFrames && near(pixel[0]) && near(pixel[1]) && near(pixel[2]) ? frame : -1;
}

// The movie's frame k shows from k / 25 s until the next one is due; the last stays once the movie has ended, at
// 12 / 25 s. The kernel's player moves the movies on in each frame, by the frame's time, as under a fixed frame rate.
TEST_F(MovieMapsTest, AtFixedFrameRatesEachPictureShowsTheFrameThatIsDue)
{
    DrivenClock clock;
    MOVPlayer& player = *MOVContext::Get().player;
    player.SetStepsWithFrames(true);
    WriteBytes(home / "Grey.ogg", Bytes(GreyClip()));
    const Ref<GFXMaterial> screen = MakeGlowing(kWhite);
    AddShape(MakeQuad(4, 4), screen);

    for (const int rate : {25, 60, 70, 13, 100}) {
        SCOPED_TRACE(testing::Message() << rate << " frames a second");
        const Ref<MOVMovie> movie = CreateExternalMovie("Grey.ogg");
        ASSERT_TRUE(movie);
        screen->SetBaseMap(movie);
        const int endFrame = (kGreyFrames * rate + kGreyRate - 1) / kGreyRate; // the first at or past 12 / 25 s
        for (int frame = 1; frame <= endFrame + 2; ++frame) {
            clock.Advance(1.0 / rate);
            player.Update();
            const int due = std::min(frame * kGreyRate / rate, kGreyFrames - 1);
            ASSERT_EQ(GreyFrameOf(At(Render(), 0, 0)), due) << "at " << frame << " / " << rate << " s";
            ASSERT_EQ(movie->IsPaused(), frame >= endFrame) << "at " << frame << " / " << rate << " s";
        }
        EXPECT_EQ(movie->GetPlaybackProgress(), 1.0f);
        screen->SetBaseMap(nullptr);
    }
    player.SetStepsWithFrames(false);
}

// On the player's own thread and the wall clock: a frame never shows before its time, nor long after it.
TEST_F(MovieMapsTest, InRealTimeEachPictureShowsTheFrameThatIsDue)
{
    WriteBytes(home / "Grey.ogg", Bytes(GreyClip()));
    const Ref<GFXMaterial> screen = MakeGlowing(kWhite);
    AddShape(MakeQuad(4, 4), screen);
    // The movie's time begins while it opens: after the first reading, and before the second.
    const auto opening = std::chrono::steady_clock::now();
    const Ref<MOVMovie> movie = CreateExternalMovie("Grey.ogg");
    const auto opened = std::chrono::steady_clock::now();
    ASSERT_TRUE(movie);
    screen->SetBaseMap(movie);
    const auto secondsSince = [](auto start) {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    const auto since = [&] { return secondsSince(opening); };
    constexpr double kLate = 0.2; // what a busy machine may hold a frame back by
    int shown = 0, last = 0;
    while (!movie->IsPaused() && since() < 10) {
        const double before = secondsSince(opened);
        const Pixel pixel = At(Render(), 0, 0);
        const double after = since();
        const int frame = GreyFrameOf(pixel);
        if (pixel == Pixel{0, 0, 0, 255} && shown == 0 && before < kLate) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue; // cleared, before the first frame is converted
        }
        ASSERT_GE(frame, 0) << testing::PrintToString(pixel);
        EXPECT_LE(double(frame) / kGreyRate, after) << "early";
        EXPECT_GE(double(frame + 1) / kGreyRate, std::min(before - kLate, double(kGreyFrames) / kGreyRate)) << "late";
        EXPECT_GE(frame, last);
        shown += frame != last;
        last = frame;
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    EXPECT_TRUE(movie->IsPaused());
    EXPECT_GE(since(), double(kGreyFrames) / kGreyRate);
    EXPECT_LT(secondsSince(opened), double(kGreyFrames) / kGreyRate + 1.0);
    EXPECT_EQ(GreyFrameOf(At(Render(), 0, 0)), kGreyFrames - 1);
    EXPECT_GE(shown, kGreyFrames / 2);
}

// Movies that nothing draws keep their time: one on an object out of view ends when one in view does.
TEST_F(MovieMapsTest, AMovieMapOutOfViewEndsOnTime)
{
    DrivenClock clock;
    MOVPlayer& player = *MOVContext::Get().player;
    player.SetStepsWithFrames(true);
    WriteBytes(home / "Seen.ogg", Bytes(GreyClip()));
    WriteBytes(home / "Unseen.ogg", Bytes(GreyClip()));
    const Ref<MOVMovie> seen = CreateExternalMovie("Seen.ogg");
    const Ref<MOVMovie> unseen = CreateExternalMovie("Unseen.ogg");
    ASSERT_TRUE(seen && unseen);
    const Ref<GFXMaterial> inView = MakeGlowing(kWhite);
    inView->SetBaseMap(seen);
    AddShape(MakeQuad(2, 2), inView);
    const Ref<GFXMaterial> outOfView = MakeGlowing(kWhite);
    outOfView->SetBaseMap(unseen);
    AddShape(MakeQuad(2, 2), outOfView, {40, 0, 0});

    for (int frame = 1; frame <= 14; ++frame) {
        clock.Advance(1.0 / 30);
        player.Update();
        Render();
        EXPECT_EQ(unseen->GetPlaybackProgress() == 1.0f, frame >= 15) << frame;
    }
    clock.Advance(1.0 / 30);
    player.Update();
    EXPECT_EQ(GreyFrameOf(At(Render(), 0, 0)), kGreyFrames - 1);
    EXPECT_TRUE(seen->IsPaused());
    EXPECT_TRUE(unseen->IsPaused());
    EXPECT_EQ(unseen->GetPlaybackProgress(), 1.0f);
    EXPECT_EQ(unseen->GetPlaybackCursor(), seen->GetPlaybackCursor());

    // Five seconds in one step end a movie too.
    const Ref<MOVMovie> skipped = CreateExternalMovie("Unseen.ogg");
    clock.Advance(5);
    player.Update();
    EXPECT_TRUE(skipped->IsPaused());
    EXPECT_EQ(skipped->GetPlaybackProgress(), 1.0f);
    player.SetStepsWithFrames(false);
}

} // namespace
} // namespace Corvane::Testing
