// Movies that the download cache streams to the movie player while they download, through the real kernel and the
// HTTP stand-in on 127.0.0.1.
#include "ClientCore/ClientFixture.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "authoring/OggTheoraWriter.h"
#include "support/ServerProcess.h"

#include <fstream>

namespace Corvane::Testing {
namespace {

constexpr const char* kName = "clip.ogg";
constexpr const char* kCachedPath = "Resources/Movies/clip.ogg";

class StreamedMovieTest : public ClientFixture {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server.StartHTTP(served.Path().string()));
        Create();
        ClientEngine_StartUp(nullptr, SavePack(MakeGamePack(MainModel())).c_str(), nullptr);
        RunFrames(2);
    }

    void Serve(const std::string& file, std::span<const uint8_t> bytes) const
    {
        std::ofstream(served / file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    // Frames, with the movie's picture asked for in each, until the condition holds or 10 s have passed.
    template <class Condition>
    bool Watch(EngineCore::MOVMovie& movie, Condition condition)
    {
        return RunFramesUntil([&] {
            movie.GetTexture();
            return condition();
        });
    }

    // Noise, so that the clip runs to many pages; the clock of the movie tells how far it got.
    const std::vector<uint8_t> clip =
        Authoring::EncodeOggTheora({.width = 64, .height = 48, .frameCount = 50, .quality = 63, .audio = {}},
                                   [](uint32_t frame, auto y, auto u, auto v) {
                                       uint32_t state = frame * 2654435761u + 1;
                                       for (uint8_t& value : y)
                                           value = uint8_t((state = state * 1664525u + 1013904223u) >> 24);
                                       std::ranges::fill(u, 128), std::ranges::fill(v, 128);
                                   });

    TemporaryFolder served;
    ServerProcess server;
};

TEST_F(StreamedMovieTest, AMovieWhoseDownloadFailsEndsWithWhatArrived)
{
    // The response announces the whole clip, and the connection ends half way.
    Serve(kName, clip);
    const std::string query = "?chunk=2000&pause=0.002&cut=" + std::to_string(clip.size() / 2);
    kernel.AddCacheFile(kName, server.GetURL("/files/clip.ogg" + query).c_str(), {}, true);
    Ref<EngineCore::MOVMovie> movie = EngineCore::CreateExternalMovie(kCachedPath);
    ASSERT_TRUE(movie);
    EXPECT_TRUE(Watch(*movie, [&] { return kernel.GetCacheFileStatus(kName) == -2.0f; }));
    EXPECT_TRUE(Watch(*movie, [&] { return movie->IsPaused(); }));
    EXPECT_EQ(movie->GetPlaybackProgress(), 1.0f);
    EXPECT_GT(movie->GetPlaybackCursor(), 0.2f);
}

// A stream's bytes are gone once the movie has taken them, and each start has it downloaded from its first byte; a
// movie that the cache keeps on the disk reads it from there again.
TEST_F(StreamedMovieTest, AStoppedMoviePlaysAgainFromItsFirstFrame)
{
    Serve(kName, clip);
    for (const bool stream : {true, false}) {
        SCOPED_TRACE(stream);
        const std::string name = stream ? "streamed.ogg" : "kept.ogg";
        kernel.AddCacheFile(name, server.GetURL("/files/clip.ogg?chunk=2000&pause=0.002").c_str(), {}, stream);
        Ref<EngineCore::MOVMovie> movie = EngineCore::CreateExternalMovie(String("Resources/Movies/" + name));
        ASSERT_TRUE(movie);
        for (int round = 0; round < 2; ++round) {
            SCOPED_TRACE(round);
            float firstCursor = 0;
            EXPECT_TRUE(Watch(*movie, [&] {
                if (firstCursor == 0)
                    firstCursor = movie->GetPlaybackCursor();
                return movie->GetPlaybackProgress() == 1.0f;
            }));
            EXPECT_GT(firstCursor, 0.0f);
            EXPECT_LT(firstCursor, 0.2f);
            EXPECT_NEAR(movie->GetPlaybackCursor(), 49.0f / 25, 1e-5);
            movie->Stop();
            movie->GetTexture();
            movie->Play();
        }
    }
}

} // namespace
} // namespace Corvane::Testing
