#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Movie/MOVPlayer.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "authoring/OggTheoraWriter.h"
#include "authoring/OggVorbisWriter.h"
#include "support/GraphicsFixture.h"
#include "support/LogCapture.h"
#include "support/MovieHeaders.h"
#include "support/SoundTesting.h"

#include <theora/theoradec.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <fstream>
#include <malloc.h>
#include <random>
#include <thread>

namespace Corvane::EngineCore {
namespace {

using Authoring::ChromaLayout;

// A gradient that moves with the frame number, so that each frame differs from every other.
void Paint(uint32_t frame, std::span<uint8_t> y, std::span<uint8_t> u, std::span<uint8_t> v, uint32_t width)
{
    for (size_t i = 0; i < y.size(); ++i)
        y[i] = uint8_t((i % width) * 3 + (i / width) + frame * 9);
    const size_t chromaWidth = u.size() == y.size() ? width : width / 2;
    for (size_t i = 0; i < u.size(); ++i) {
        u[i] = uint8_t(64 + (i % chromaWidth) + frame * 5);
        v[i] = uint8_t(200 - (i / chromaWidth) - frame * 3);
    }
}

// The frames as a decoder other than the movie's own gives them, turned into pixels by the colour formula.
std::vector<std::vector<uint8_t>> ExpectedFrames(const std::vector<uint8_t>& file, int textureWidth, int rows)
{
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* target = ogg_sync_buffer(&sync, long(file.size()));
    std::copy(file.begin(), file.end(), target);
    ogg_sync_wrote(&sync, long(file.size()));
    th_info info;
    th_comment comment;
    th_setup_info* setup = nullptr;
    th_info_init(&info);
    th_comment_init(&comment);
    ogg_stream_state stream;
    bool streamOpen = false;
    th_dec_ctx* decoder = nullptr;
    std::vector<std::vector<uint8_t>> frames;
    ogg_page page;
    ogg_packet packet;
    while (ogg_sync_pageout(&sync, &page) > 0) {
        if (ogg_page_bos(&page) && !streamOpen) {
            ogg_stream_init(&stream, ogg_page_serialno(&page));
            streamOpen = true;
        }
        if (!streamOpen || ogg_page_serialno(&page) != stream.serialno)
            continue;
        ogg_stream_pagein(&stream, &page);
        while (ogg_stream_packetout(&stream, &packet) > 0) {
            if (!decoder) {
                if (th_decode_headerin(&info, &comment, &setup, &packet) > 0)
                    continue;
                // The movie decodes at the highest post-processing level while it keeps up.
                decoder = th_decode_alloc(&info, setup);
                int level = 0;
                th_decode_ctl(decoder, TH_DECCTL_GET_PPLEVEL_MAX, &level, sizeof(level));
                th_decode_ctl(decoder, TH_DECCTL_SET_PPLEVEL, &level, sizeof(level));
            }
            if (th_decode_packetin(decoder, &packet, nullptr) != 0)
                continue;
            th_ycbcr_buffer planes;
            th_decode_ycbcr_out(decoder, planes);
            const MOVPlanes view{planes[0].width, planes[0].height, planes[1].width,  planes[1].height, planes[0].data,
                                 planes[1].data,  planes[2].data,   planes[0].stride, planes[1].stride};
            std::vector<uint8_t> pixels(size_t(textureWidth) * rows * 4, 0);
            MOVConvertPlanes(view, pixels, textureWidth, rows, 4, false);
            frames.push_back(std::move(pixels));
        }
    }
    th_decode_free(decoder);
    th_setup_free(setup);
    th_info_clear(&info);
    th_comment_clear(&comment);
    if (streamOpen)
        ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
    return frames;
}

bool SameColours(std::span<const uint8_t> movie, const std::vector<uint8_t>& expected)
{
    if (movie.size() != expected.size())
        return false;
    for (size_t i = 0; i < movie.size(); i += 4) {
        if (!std::equal(movie.begin() + i, movie.begin() + i + 3, expected.begin() + i))
            return false;
    }
    return true;
}

// Values worked out by hand from the full-range formula: Y 100, U 200, V 50 gives red -10, green 132, blue 227.
TEST(MOVConvertPlanesTest, TurnsThePlanesIntoColoursBottomRowFirstWithChromaSharedByItsPixels)
{
    // 4:2:2: one chroma sample for each pair of pixels, one chroma row for each luma row.
    const uint8_t y[] = {100, 30, 250, 100};
    const uint8_t u[] = {200, 128};
    const uint8_t v[] = {50, 128};
    const MOVPlanes planes{2, 2, 1, 2, y, u, v, 2, 1};
    std::vector<uint8_t> pixels(2 * 2 * 4, 77);
    MOVConvertPlanes(planes, pixels, 2, 2, 4, false);
    EXPECT_EQ(pixels, (std::vector<uint8_t>{250, 250, 250, 77, 100, 100, 100, 77, 0, 132, 227, 77, 0, 62, 157, 77}));

    // Blue first, three bytes a pixel, a 4:4:4 picture with padded rows: Y 30, U 60, V 240 gives 187, -25, -91.
    const uint8_t y3[] = {30, 30, 0};
    const uint8_t u3[] = {60, 60, 0};
    const uint8_t v3[] = {240, 240, 0};
    const MOVPlanes full{2, 1, 2, 1, y3, u3, v3, 3, 3};
    std::vector<uint8_t> bgr(2 * 3, 77);
    MOVConvertPlanes(full, bgr, 2, 1, 3, true);
    EXPECT_EQ(bgr, (std::vector<uint8_t>{0, 0, 187, 0, 0, 187}));
}

class MovieTest : public Testing::GraphicsFixture {
protected:
    // Steps by hand: the kernel's player is not told of the movies.
    MOVPlayer* const m_player = MOVContext::Get().player;
    SNDDevice& sound = *kernel.GetSNDDevice();

    // One pass of the player, the frame that draws the movie and the sound device's share of that time.
    std::vector<float> Advance(MOVMovie& movie, float seconds)
    {
        EXPECT_TRUE(movie.TryLockUpdate());
        movie.Step(seconds);
        movie.UnlockUpdate();
        movie.GetTexture();
        sound.Update({});
        std::vector<float> heard(size_t(seconds * Testing::kMixRate));
        sound.Render(heard);
        return heard;
    }
    MovieTest()
    {
        MOVContext::Get().player = nullptr;
        sound.UseLoopbackOutput(Testing::kMixRate);
        EXPECT_TRUE(sound.Init());
    }
    ~MovieTest() override { MOVContext::Get().player = m_player; }

    Ref<MOVMovie> Open(const std::vector<uint8_t>& bytes, const char* name = "clip.ogg")
    {
        std::ofstream(home.Path() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return CreateExternalMovie(name);
    }
};

struct Clip {
    const char* name;
    ChromaLayout chroma;
    uint32_t width, height, frames;
    int quality;
    double audioSeconds; // 0 without sound
};

TEST_F(MovieTest, ShowsEveryFrameOfEachLayoutInItsColoursAndEndsAtFullProgress)
{
    const Clip clips[] = {
        {"420", ChromaLayout::Subsampled420, 64, 48, 12, 48, 0},
        {"422 with short sound", ChromaLayout::Subsampled422, 48, 32, 15, 48, 0.2},
        {"444", ChromaLayout::Full444, 32, 32, 8, 48, 0},
        {"420 above 256 KiB", ChromaLayout::Subsampled420, 320, 240, 40, 63, 1.6},
    };
    for (const Clip& clip : clips) {
        SCOPED_TRACE(clip.name);
        const std::vector<int16_t> tone = Testing::Tone(440, size_t(clip.audioSeconds * 22050), 0.5, 22050);
        Authoring::OggTheoraSettings settings{.width = clip.width,
                                              .height = clip.height,
                                              .chroma = clip.chroma,
                                              .frameCount = clip.frames,
                                              .quality = clip.quality,
                                              .audio = tone};
        const std::vector<uint8_t> bytes = Authoring::EncodeOggTheora(
            settings, [&](uint32_t f, auto y, auto u, auto v) { Paint(f, y, u, v, clip.width); });
        if (std::string_view(clip.name).find("256") != std::string_view::npos) {
            EXPECT_GT(bytes.size(), 256u * 1024);
        }

        Ref<MOVMovie> movie = Open(bytes, (std::string(clip.name) + ".ogg").c_str());
        ASSERT_TRUE(movie);
        ASSERT_NE(movie->GetTexture(), nullptr);
        EXPECT_EQ(movie->GetTextureWidth(), std::bit_ceil(clip.width));
        EXPECT_EQ(movie->GetTextureHeight(), std::bit_ceil(clip.height));
        EXPECT_EQ(movie->GetAudioChannelCount(), clip.audioSeconds > 0 ? 1u : 0u);
        const auto expected = ExpectedFrames(bytes, movie->GetTextureWidth(), clip.height);
        ASSERT_EQ(expected.size(), clip.frames);

        std::vector<bool> seen(expected.size());
        const float step = 1.0f / movie->GetFrameRate() / 4;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!movie->IsPaused() && std::chrono::steady_clock::now() < deadline) {
            ASSERT_LE(movie->GetPlaybackProgress(), 0.99f);
            Advance(*movie, step);
            if (movie->IsBuffering())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            for (size_t f = 0; f < expected.size(); ++f) {
                if (SameColours(movie->GetPixels().first(expected[f].size()), expected[f]))
                    seen[f] = true;
            }
        }
        movie->GetTexture();
        if (SameColours(movie->GetPixels().first(expected.back().size()), expected.back()))
            seen.back() = true;
        EXPECT_TRUE(movie->IsPaused());
        EXPECT_EQ(movie->GetPlaybackProgress(), 1.0f);
        EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
        EXPECT_TRUE(seen.back());
    }
}

} // namespace
} // namespace Corvane::EngineCore

namespace Corvane::EngineCore {
namespace {

std::vector<uint8_t> SmallClip(uint32_t frames, double audioSeconds = 0)
{
    const std::vector<int16_t> tone = Testing::Tone(440, size_t(audioSeconds * 22050), 0.5, 22050);
    Authoring::OggTheoraSettings settings{.width = 32, .height = 16, .frameCount = frames, .audio = tone};
    return Authoring::EncodeOggTheora(settings, [](uint32_t f, auto y, auto u, auto v) { Paint(f, y, u, v, 32); });
}

float Loudness(const std::vector<float>& heard)
{
    return Testing::Peak(heard);
}

TEST_F(MovieTest, ResumesItsSoundAfterAPauseAndStopsToACleanStart)
{
    Ref<MOVMovie> movie = Open(SmallClip(50, 2.0));
    ASSERT_TRUE(movie);
    ASSERT_EQ(movie->GetAudioFrequency(), 22050u);
    float before = 0;
    for (int pass = 0; pass < 40; ++pass)
        before = std::max(before, Loudness(Advance(*movie, 0.01f)));
    EXPECT_GT(before, 0.1f);

    movie->Pause();
    const double clock = movie->GetClock();
    for (int pass = 0; pass < 20; ++pass)
        Advance(*movie, 0.01f);
    EXPECT_EQ(movie->GetClock(), clock);
    EXPECT_LT(Loudness(Advance(*movie, 0.05f)), 0.01f);

    movie->Play();
    float after = 0;
    for (int pass = 0; pass < 40; ++pass)
        after = std::max(after, Loudness(Advance(*movie, 0.01f)));
    EXPECT_GT(after, 0.1f);

    movie->Stop();
    movie->GetTexture();
    EXPECT_TRUE(movie->IsPaused());
    EXPECT_EQ(movie->GetClock(), 0.0f);
    const std::span<const uint8_t> pixels = movie->GetPixels();
    for (size_t i = 0; i < pixels.size(); i += 4)
        ASSERT_EQ((std::array{pixels[i], pixels[i + 1], pixels[i + 2], pixels[i + 3]}),
                  (std::array<uint8_t, 4>{0, 0, 0, 255}));
    movie->Play();
    Advance(*movie, 0.01f);
    EXPECT_NEAR(movie->GetPlaybackCursor(), 1.0f / 25, 1e-6);
}

// The eight stream slots are shared by musics, movies and voices: a movie without sound takes none of them.
TEST_F(MovieTest, WithASilentMovieOpenEightMusicsPlay)
{
    Ref<MOVMovie> silent = Open(SmallClip(10));
    ASSERT_TRUE(silent);
    ASSERT_NE(silent->GetTexture(), nullptr);
    Advance(*silent, 0.01f);
    const std::vector<uint8_t> music = Authoring::EncodeOggVorbis(Testing::Tone(300, 4410, 0.5));
    uint32_t streams[8] = {};
    for (uint32_t& stream : streams) {
        ASSERT_TRUE(sound.OpenStreamFromMemory(stream, music));
        EXPECT_GE(sound.PlayMusic(stream, 1), 0);
    }
    for (const uint32_t stream : streams)
        sound.CloseStream(stream);

    Ref<MOVMovie> voiced = Open(SmallClip(10, 0.4), "voiced.ogg");
    ASSERT_TRUE(voiced);
    ASSERT_NE(voiced->GetTexture(), nullptr);
    uint32_t stream = 0;
    for (int free = 0; free < 7; ++free)
        ASSERT_TRUE(sound.OpenStreamFromMemory(stream, music));
    EXPECT_FALSE(sound.OpenStreamFromMemory(stream, music)) << "a movie with sound holds the eighth";
}

// An hour of a movie at one frame a second, played in steps of a thirtieth of a second: the clock sums them all, and
// the last adds as much as the first.
TEST_F(MovieTest, KeepsItsClockExactOverAnHourOfSmallSteps)
{
    constexpr int kSteps = 30 * 3600;
    constexpr double kStep = 1.0 / 30;
    Ref<MOVMovie> movie = Open(Authoring::EncodeOggTheora(
        {.width = 16, .height = 16, .frameRate = 1, .frameCount = 3700, .quality = 0, .audio = {}},
        [](uint32_t frame, auto y, auto u, auto v) {
            std::ranges::fill(y, uint8_t(frame)), std::ranges::fill(u, 128), std::ranges::fill(v, 128);
        }));
    ASSERT_TRUE(movie);
    const auto step = [&] {
        ASSERT_TRUE(movie->TryLockUpdate());
        movie->Step(kStep);
        movie->UnlockUpdate();
        movie->GetTexture();
    };
    for (int i = 0; i < kSteps; ++i)
        step();
    ASSERT_FALSE(movie->IsPaused());
    EXPECT_NEAR(movie->GetClock(), kSteps * kStep, 1e-6);
    EXPECT_NEAR(movie->GetPlaybackCursor(), 3601.0f, 1.0f);
    const double before = movie->GetClock();
    step();
    EXPECT_NEAR(movie->GetClock() - before, kStep, 1e-9);
}

TEST_F(MovieTest, KeysOutTheTransparentColourWithinItsTolerance)
{
    // One grey level in every pixel: Y = 128 with neutral chroma converts to (128, 128, 128).
    Authoring::OggTheoraSettings settings{.width = 16, .height = 16, .frameCount = 2, .audio = {}};
    const auto grey = [](uint32_t, auto y, auto u, auto v) {
        std::ranges::fill(y, 128), std::ranges::fill(u, 128), std::ranges::fill(v, 128);
    };
    struct Case {
        uint32_t key;
        uint8_t alpha;
    } cases[] = {{128u << 24 | 128u << 16 | 128u << 8 | 0, 0},
                 {140u << 24 | 128u << 16 | 128u << 8 | 16, 0},
                 {150u << 24 | 128u << 16 | 128u << 8 | 16, 255},
                 {128u << 24 | 128u << 16 | 100u << 8 | 16, 255}};
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(index);
        Ref<MOVMovie> movie =
            Open(Authoring::EncodeOggTheora(settings, grey), (std::to_string(index++) + ".ogg").c_str());
        ASSERT_TRUE(movie);
        movie->SetTransparentColor(c.key);
        Advance(*movie, 0.01f);
        ASSERT_EQ(movie->GetPixels()[0], 128);
        EXPECT_EQ(movie->GetPixels()[3], c.alpha);
        movie->ClearTransparentColor();
        EXPECT_EQ(movie->GetPixels()[3], 255);
    }
}

TEST_F(MovieTest, OpensOnlyOggPathsWithAThreeLetterExtension)
{
    const std::vector<uint8_t> clip = SmallClip(2);
    Open(clip, "upper.OGG");
    EXPECT_TRUE(CreateExternalMovie("upper.OGG"));
    Testing::LogCapture log;
    EXPECT_FALSE(CreateExternalMovie("clip.avi"));
    EXPECT_FALSE(CreateExternalMovie("clip.mp4"));
    EXPECT_FALSE(CreateExternalMovie("a.og"));
    EXPECT_THAT(log.Problems(), testing::Contains(testing::HasSubstr("unsupported file extension")));

    // Nor any outside the home, where scripts may not read.
    const Testing::TemporaryFolder outside;
    std::ofstream(outside.Path() / "clip.ogg", std::ios::binary)
        .write(reinterpret_cast<const char*>(clip.data()), std::streamsize(clip.size()));
    const std::string up = "../" + outside.Path().filename().string() + "/clip.ogg";
    log.Clear();
    EXPECT_FALSE(CreateExternalMovie(up.c_str()));
    EXPECT_THAT(log.Problems(), testing::ElementsAre(testing::HasSubstr("Movie '" + up + "' leads out of its folder")));

    // A file that is not there yet leaves the movie closed, and each request for its picture tries again.
    Ref<MOVMovie> late = CreateExternalMovie("late.ogg");
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->IsClosed());
    EXPECT_EQ(late->GetTexture(), nullptr);
    Open(clip, "late.ogg");
    EXPECT_NE(late->GetTexture(), nullptr);
    EXPECT_FALSE(late->IsClosed());
}

// Damage as files met in the wild have it: cut short, bytes changed, bytes taken out. Each movie plays to its end or
// for a while, and the engine goes on.
TEST_F(MovieTest, SurvivesDamagedFiles)
{
    const std::vector<uint8_t> clip = SmallClip(20, 0.8);
    for (uint32_t round = 0; round < 24; ++round) {
        std::mt19937 random(round);
        std::vector<uint8_t> bytes = clip;
        switch (round % 3) {
        case 0: bytes.resize(random() % bytes.size()); break;
        case 1:
            for (int i = 0; i < 8; ++i)
                bytes[random() % bytes.size()] = uint8_t(random());
            break;
        default: {
            const size_t at = random() % bytes.size();
            bytes.erase(bytes.begin() + at, bytes.begin() + std::min(at + 1 + random() % 64, bytes.size()));
        }
        }
        Ref<MOVMovie> movie = Open(bytes, ("damaged" + std::to_string(round) + ".ogg").c_str());
        for (int pass = 0; movie && pass < 200 && !movie->IsPaused(); ++pass)
            Advance(*movie, 0.02f);
    }
}

// A header with a valid checksum may declare any frame. One whose texture the device cannot take, or that passes the
// bound on pixels, is refused before the decoder allocates a frame of it: in a moment, and without a gigabyte held.
TEST_F(MovieTest, RefusesAHeaderWhoseFrameNoTextureCanHoldBeforeDecoding)
{
    const uint32_t maxSide = kernel.GetGFXDevice()->GetCapabilities().maxTextureSize;
    ASSERT_GE(maxSide, 2048u);
    const struct {
        uint32_t width, height;
        bool opens;
    } cases[] = {{64, 32, true},           {2048, 1024, true},       {32768, 32768, false}, {16384, 16384, false},
                 {maxSide * 2, 16, false}, {16, maxSide * 2, false}, {8192, 4096, false},   {1048560, 1048560, false}};
    const uint64_t peakBefore = Testing::PeakResidentBytes();
    for (const auto& [width, height, opens] : cases) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        std::vector<uint8_t> bytes = SmallClip(2);
        ASSERT_TRUE(Testing::SetMovieFrameSides(bytes, width, height));
        Testing::LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        Ref<MOVMovie> movie =
            Open(bytes, ("sides" + std::to_string(width) + "x" + std::to_string(height) + ".ogg").c_str());
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(opens ? 2000 : 500));
        EXPECT_EQ(bool(movie), opens);
        if (!opens) {
            EXPECT_THAT(log.Problems(), testing::Contains(testing::HasSubstr("Error while opening movie")));
        } else if (movie) {
            EXPECT_EQ(movie->GetTextureWidth(), width);
        }
    }
    EXPECT_LT(Testing::PeakResidentBytes() - peakBefore, uint64_t(512) << 20);
}

} // namespace
} // namespace Corvane::EngineCore

namespace Corvane::EngineCore {
namespace {

// A clip that the download cache holds in memory and hands over piece by piece, in the file manager's thread.
class DownloadedMovieTest : public MovieTest {
public:
    bool Serve(String& path, File& file, float& progress, uint32_t&, uint32_t& totalSize)
    {
        if (path.View().find("downloaded.ogg") == std::string_view::npos)
            return false;
        Buffer& window = file.GetBuffer();
        // The first piece holds the headers, so that the movie opens at once.
        const size_t wanted = given == 0 ? kFirstPiece : kPiece;
        if (!window.Reserve(wanted))
            return false;
        const size_t piece = std::min({clip.size() - given, size_t(window.GetCapacity() - window.GetSize()), wanted});
        window.AddData(std::span(clip).subspan(given, piece));
        given += piece;
        totalSize = uint32_t(clip.size());
        progress = float(given) / float(clip.size());
        return true;
    }

protected:
    ~DownloadedMovieTest() override { File::SetStreamCallback({}); }

    static constexpr size_t kFirstPiece = 8000;
    static constexpr size_t kPiece = 1000;
    const std::vector<uint8_t> clip = SmallClip(60, 2.0);
    size_t given = 0;
};

TEST_F(DownloadedMovieTest, AMovieStreamedFromADownloadInMemoryEndsOnceTheDownloadIsComplete)
{
    ASSERT_GT(clip.size(), kFirstPiece + kPiece * 3);
    File::SetStreamCallback(File::StreamCallback::Bind<&DownloadedMovieTest::Serve>(*this));
    Ref<MOVMovie> movie = CreateExternalMovie("downloaded.ogg");
    ASSERT_TRUE(movie);
    ASSERT_NE(movie->GetTexture(), nullptr);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!movie->IsPaused() && std::chrono::steady_clock::now() < deadline) {
        Advance(*movie, 0.01f);
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    EXPECT_EQ(given, clip.size());
    EXPECT_TRUE(movie->IsPaused());
    EXPECT_EQ(movie->GetPlaybackProgress(), 1.0f);
}

} // namespace
} // namespace Corvane::EngineCore

namespace Corvane::EngineCore {
namespace {

// The kernel's player converts the frames on its own thread while the main thread keys a colour in and out.
class MovieThreads : public Testing::GraphicsFixture {};

TEST_F(MovieThreads, NoKeyedFrameIsWrittenAfterTheKeyIsCleared)
{
    Authoring::OggTheoraSettings settings{.width = 16, .height = 16, .frameCount = 200, .audio = {}};
    const std::vector<uint8_t> clip = Authoring::EncodeOggTheora(settings, [](uint32_t, auto y, auto u, auto v) {
        std::ranges::fill(y, 128), std::ranges::fill(u, 128), std::ranges::fill(v, 128);
    });
    std::ofstream(home.Path() / "grey.ogg", std::ios::binary)
        .write(reinterpret_cast<const char*>(clip.data()), std::streamsize(clip.size()));
    Ref<MOVMovie> movie = CreateExternalMovie("grey.ogg");
    ASSERT_TRUE(movie);
    ASSERT_NE(movie->GetTexture(), nullptr);

    int keyedAfterClearing = 0;
    for (int round = 0; round < 100 && !movie->IsPaused(); ++round) {
        movie->SetTransparentColor(128u << 24 | 128u << 16 | 128u << 8 | 255);
        std::this_thread::sleep_for(std::chrono::microseconds(500));
        movie->ClearTransparentColor();
        movie->GetTexture();
        while (!movie->TryLockUpdate())
            std::this_thread::yield();
        const std::span<const uint8_t> pixels = movie->GetPixels();
        for (size_t i = 3; i < pixels.size(); i += 4)
            keyedAfterClearing += pixels[i] != 255;
        movie->UnlockUpdate();
    }
    EXPECT_EQ(keyedAfterClearing, 0);
}

} // namespace
} // namespace Corvane::EngineCore

namespace Corvane::EngineCore {
namespace {

TEST_F(MovieThreads, TheGameReadsTheProgressAndCursorWhileThePlayersThreadDecodes)
{
    Authoring::OggTheoraSettings settings{.width = 32, .height = 16, .frameCount = 12, .audio = {}};
    const std::vector<uint8_t> clip =
        Authoring::EncodeOggTheora(settings, [](uint32_t f, auto y, auto u, auto v) { Paint(f, y, u, v, 32); });
    std::ofstream(home.Path() / "short.ogg", std::ios::binary)
        .write(reinterpret_cast<const char*>(clip.data()), std::streamsize(clip.size()));
    Ref<MOVMovie> movie = CreateExternalMovie("short.ogg");
    ASSERT_TRUE(movie);
    float cursor = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (movie->GetPlaybackProgress() < 1.0f && std::chrono::steady_clock::now() < deadline) {
        movie->GetTexture();
        const float now = movie->GetPlaybackCursor();
        EXPECT_GE(now, cursor);
        cursor = now;
    }
    EXPECT_EQ(movie->GetPlaybackProgress(), 1.0f);
    // A frame is due one interval after the one that the decoder held before it: the last of 12 at 25 a second at
    // 11 / 25 s.
    EXPECT_NEAR(movie->GetPlaybackCursor(), 11.0f / 25, 1e-5);
}

} // namespace
} // namespace Corvane::EngineCore

namespace Corvane::EngineCore {
namespace {

// What the allocator holds, or nothing where it does not say.
size_t HeapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// Sound that ends early: its stream's last page says so, and the pictures go on without the rest of the file being
// queued at once for them, which held the whole file in memory and the movie still until all of it had streamed in.
TEST_F(MovieTest, PlaysOnPastItsSoundsEndWithoutQueuingTheRestOfTheFile)
{
    const std::vector<int16_t> tone = Testing::Tone(440, size_t(0.3 * 22050), 0.5, 22050);
    const std::vector<uint8_t> bytes =
        Authoring::EncodeOggTheora({.width = 320, .height = 240, .frameCount = 300, .quality = 63, .audio = tone},
                                   [&](uint32_t f, auto y, auto u, auto v) { Paint(f, y, u, v, 320); });
    Ref<MOVMovie> movie = Open(bytes, "quiet end.ogg");
    ASSERT_TRUE(movie);
    const size_t before = HeapInUse();
    if (before == 0)
        GTEST_SKIP() << "the allocator does not tell what it holds";
    size_t peak = before;
    int stalled = 0;
    while (!movie->IsPaused() && stalled < 20000) {
        const double clock = movie->GetClock();
        Advance(*movie, 0.04f);
        if (movie->GetClock() == clock) {
            ++stalled;
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
        peak = std::max(peak, HeapInUse());
    }
    EXPECT_TRUE(movie->IsPaused());
    EXPECT_EQ(movie->GetPlaybackProgress(), 1.0f);
    EXPECT_NEAR(movie->GetClock(), 300 / 25.0, 0.05);
    EXPECT_LT(peak - before, bytes.size() / 4) << "of a file of " << bytes.size() << " bytes";
}

} // namespace
} // namespace Corvane::EngineCore
