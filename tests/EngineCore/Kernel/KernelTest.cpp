#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Core/Timer.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>
#include <thread>

namespace Corvane::EngineCore {
namespace {

using testing::ElementsAre;
using KernelTest = Testing::KernelFixture;

TEST_F(KernelTest, StartsAgainAfterAShutdownAndLeaksNothing)
{
    // These keep the string pools, which are never freed, out of the measurement.
    const String pools[] = {String::Format("%8d", 0), String::Format("%24d", 0), String::Format("%48d", 0)};
    kernel.Shutdown();
    EXPECT_FALSE(kernel.RunOneFrame());
    const size_t bytesBefore = Memory::GetUsedMemory();

    ASSERT_TRUE(kernel.Init(RunMode::Editor));
    const ResourceFactory* resources = kernel.GetResourceFactory();
    ASSERT_TRUE(kernel.Init(RunMode::Player));
    EXPECT_EQ(kernel.GetResourceFactory(), resources);
    EXPECT_FALSE(kernel.IsPlayerMode());
    EXPECT_TRUE(kernel.RunOneFrame());

    kernel.SetWillShutdown();
    kernel.Shutdown();
    EXPECT_FALSE(kernel.WillShutdown());
    EXPECT_EQ(kernel.GetResourceFactory(), nullptr);
    EXPECT_EQ(Memory::GetUsedMemory(), bytesBefore);
}

TEST_F(KernelTest, AFixedFrameTimeMovesEveryClockByExactlyThatMuchInEachFrameAndFixesTheRandomNumbers)
{
    const auto restart = [&](double frameTime) {
        kernel.Shutdown();
        kernel.SetFixedFrameTime(frameTime);
        EXPECT_TRUE(kernel.Init(RunMode::Player));
    };
    const auto runFrames = [&](int count) {
        for (int frame = 0; frame < count; ++frame) {
            std::this_thread::sleep_for(std::chrono::milliseconds(15));
            EXPECT_TRUE(kernel.RunOneFrame());
        }
    };

    restart(0.25);
    const int32_t firstDraw = Math::Rand();
    Timer timer;
    runFrames(3);
    EXPECT_EQ(kernel.GetTimer()->GetElapsed(), 0.75f);
    EXPECT_EQ(timer.Update(), 0.75f);
    restart(0.25);
    EXPECT_EQ(Math::Rand(), firstDraw);

    restart(0.0);
    timer.Reset();
    runFrames(2);
    EXPECT_GE(timer.Update(), 0.03f);
}

TEST_F(KernelTest, CacheNamesLieInTheFolderOfTheirType)
{
    const std::pair<const char*, const char*> cases[] = {
        {"pic.TGA", "Resources/Textures/pic.TGA"},
        {"level1.scn", "Scenes/level1.scn"},
        {"car.mdo", "Models/car.mdo"},
        {"game.qmk", "game.qmk"},
        {"data.txt", "data.txt"},
        {".txt", ""},
        {"ab.cd", ""},
    };
    for (const auto& [name, cacheName] : cases)
        EXPECT_EQ(kernel.BuildCacheFileName(name).View(), cacheName);
    EXPECT_EQ(log.Problems().size(), 2u);
}

TEST_F(KernelTest, CacheRequestsReachTheClient)
{
    struct Cache {
        void Add(const String& name, const String&, const String&, bool stream)
        {
            calls.push_back((stream ? "stream " : "add ") + std::string(name));
        }
        float GetStatus(const String& name) { return name == "done.txt" ? 1.0f : 0.5f; }
        bool Remove(const String& name) { return calls.push_back("remove " + std::string(name)), true; }
        std::vector<std::string> calls;
    } cache;
    kernel.SetAddFileCallback(Kernel::AddFileHook::Bind<&Cache::Add>(cache));
    kernel.SetFileStatusCallback(Kernel::FileStatusHook::Bind<&Cache::GetStatus>(cache));
    kernel.SetRemoveFileCallback(Kernel::RemoveFileHook::Bind<&Cache::Remove>(cache));

    kernel.AddCacheFile("a.txt", "uri", "", true);
    kernel.AddCacheFile("bad", "uri", "", false);
    kernel.CancelCacheFileReceiving("done.txt");
    kernel.CancelCacheFileReceiving("half.txt");
    EXPECT_EQ(kernel.GetCacheFileStatus("bad"), -1.0f);
    EXPECT_TRUE(kernel.IsPackInstalled("done.txt"));
    EXPECT_THAT(cache.calls, ElementsAre("add a.txt", "remove half.txt"));

    kernel.SetAddFileCallback({});
    kernel.SetFileStatusCallback({});
    kernel.SetRemoveFileCallback({});
}

TEST_F(KernelTest, MissingClientServicesWarnAndChangeNothing)
{
    EXPECT_EQ(kernel.GetCacheFileStatus("a.txt"), -1.0f);
    EXPECT_FALSE(kernel.ReceiveCacheFile("a.txt", Buffer()));
    EXPECT_FALSE(kernel.LaunchPack("a.qmk", "none"));
    kernel.CreateServer(80);
    EXPECT_EQ(kernel.GetNetworkInfos()->status, NetworkStatus::None);
    EXPECT_THAT(log.Problems(), ElementsAre("Cache system not available...", "Pack install system not available...",
                                            "Networking system not available..."));
}

TEST_F(KernelTest, CacheFilePropertiesComeFromTheFile)
{
    Testing::Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0};
    tga.resize(tga.size() + 3 * 2 * 3);
    Testing::WriteBytes(home / "Resources/Textures/pic.tga", tga);

    EXPECT_EQ(kernel.GetCacheFileProperty("pic.tga", CacheFileProperty::Width), 3.0f);
    EXPECT_EQ(kernel.GetCacheFileProperty("pic.tga", CacheFileProperty::Height), 2.0f);
    EXPECT_EQ(kernel.GetCacheFileProperty("pic.tga", CacheFileProperty::Size), 36.0f);
    EXPECT_FALSE(kernel.GetCacheFileProperty("pic.tga", CacheFileProperty(3)));
    EXPECT_FALSE(kernel.GetCacheFileProperty("other.tga", CacheFileProperty::Size));
}

TEST_F(KernelTest, SessionsAreSelectedOnlyOnTheCurrentServer)
{
    NetworkInfos& network = *kernel.GetNetworkInfos();
    network.SelectServer("first");
    const uint32_t first = network.currentServerId;
    EXPECT_TRUE(network.SelectSession(first, "lobby") && network.SelectSession(first, "lobby"));
    EXPECT_EQ(network.servers.Get(first)->sessions.GetCount(), 1u);

    network.SelectServer("");
    EXPECT_EQ(network.servers.GetCount(), 1u);
    EXPECT_FALSE(network.SelectSession(first, "arena"));
}

} // namespace
} // namespace Corvane::EngineCore
