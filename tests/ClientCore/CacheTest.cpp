#include "ClientCore/Cache/CacheManager.h"

#include "ClientCore/Addresses.h"
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "ClientCore/Network/HTTP/HTTPRequest.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "support/ByteBuilder.h"
#include "support/FrameMeter.h"
#include "support/KernelFixture.h"
#include "support/ServerProcess.h"
#include "support/TestGames.h"

#include <gmock/gmock.h>
#include <zlib.h>

#include <thread>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;
using namespace CacheStatus;
namespace fs = std::filesystem;

Buffer ToBuffer(std::string_view text)
{
    return Buffer(ByteBuilder().Text(text).Get());
}

ByteBuilder MakeHeader(uint32_t day, std::initializer_list<std::string> texts)
{
    ByteBuilder body;
    for (const std::string& text : texts)
        body.U8(text.size()).Text(text);
    return ByteBuilder().Text("QMC2").U32(day).U16(11 + body.Size()).Raw(body).Text("\n");
}

class CacheTest : public KernelFixture {
protected:
    CacheTest()
    {
        fs::create_directories(elsewhere);
        cache.Init(network, kernel);
        cache.SetApplication("Game");
    }

    // Lets the file manager do its work until the status says something final.
    float Settle(auto getStatus)
    {
        for (int turn = 0; turn < 20000 && getStatus() == kAlmostReady; ++turn) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            kernel.GetFileManager()->Update();
        }
        return getStatus();
    }
    float StatusOf(const char* name)
    {
        return Settle([&] { return kernel.GetCacheFileStatus(name); });
    }

    static std::string Read(std::string_view name)
    {
        File file;
        return file.OpenForLoad(name) ? std::string(file.GetBuffer().GetText()) : "<none>";
    }
    std::string PathOf(const char* name) const { return cache.GetCacheFilePath(name).CStr(); }
    String AddressOf(std::string_view name) const { return String(kFileScheme) + (elsewhere / name).string(); }

    // Local files that the game names lie in its folders, but not in the cache's.
    const fs::path elsewhere = home.Path() / "Local";
    NetworkManager network;
    CacheManager cache;
};

TEST(StorageIDTest, IsMadeOfTheChecksumsOfBothHalves)
{
    const auto crc = [](std::string_view text) { return uint32_t(crc32(0, (const Bytef*)text.data(), text.size())); };
    EXPECT_EQ(MakeStorageID(""), "00000000000000001");
    EXPECT_EQ(MakeStorageID("a"), "e8b7be43000000001");
    EXPECT_EQ(MakeStorageID("abcde"), String::Format("%08x%08x1", crc("ab"), crc("cde")));
}

TEST_F(CacheTest, StoredBytesAreReadSentRemovedAndStoredAgain)
{
    EXPECT_EQ(StatusOf("note.txt"), kAbsent);
    for (const char* name : {"note.txt", "temp/note.txt"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(kernel.ReceiveCacheFile(name, ToBuffer("first")));
        EXPECT_EQ(StatusOf(name), kReady);
        EXPECT_EQ(Read(home / name), "first");
        EXPECT_EQ(Read(std::string("Some/Folder/") + name), "first");
        EXPECT_EQ(ReadText(PathOf(name)), name[0] == 't' ? "" : "SEC2first");

        EXPECT_TRUE(kernel.SendCacheFile(name, AddressOf("copy.txt")));
        EXPECT_EQ(kernel.GetCacheFileSendStatus(name), kReady);
        EXPECT_EQ(ReadText(elsewhere / "copy.txt"), "first");

        EXPECT_TRUE(kernel.RemoveCacheFile(name));
        EXPECT_EQ(StatusOf(name), kAbsent);
        EXPECT_EQ(Read(name), "<none>");
        EXPECT_FALSE(fs::exists(PathOf(name)));

        ASSERT_TRUE(kernel.ReceiveCacheFile(name, ToBuffer("second")));
        EXPECT_EQ(Read(name), "second");
        kernel.EmptyCache();
        EXPECT_EQ(Read(name), "<none>");
    }
}

// What the engine hands the cache to keep in memory counts for the scripts, by what it holds now; a file on the disk
// does not.
TEST_F(CacheTest, BytesKeptInMemoryCountForTheScriptsUntilTheyGo)
{
    const size_t before = EngineCore::ScriptMemory::GetValueBytes();
    const auto held = [&] { return EngineCore::ScriptMemory::GetValueBytes() - before; };
    ASSERT_TRUE(kernel.ReceiveCacheFile("temp/a.xml", ToBuffer(std::string(1000, 'a'))));
    ASSERT_TRUE(kernel.ReceiveCacheFile("temp/b.xml", ToBuffer(std::string(200, 'b'))));
    EXPECT_EQ(held(), 1200u);
    ASSERT_TRUE(kernel.ReceiveCacheFile("temp/a.xml", ToBuffer(std::string(300, 'c'))));
    ASSERT_TRUE(kernel.ReceiveCacheFile("kept.dat", ToBuffer(std::string(1000, 'd'))));
    EXPECT_EQ(held(), 500u);
    EXPECT_TRUE(kernel.RemoveCacheFile("temp/a.xml"));
    EXPECT_EQ(held(), 200u);
    kernel.EmptyCache();
    EXPECT_EQ(held(), 0u);
    ASSERT_TRUE(kernel.ReceiveCacheFile("temp/b.xml", ToBuffer(std::string(50, 'e'))));
    cache.SetApplication("Next");
    EXPECT_EQ(held(), 0u);
}

TEST_F(CacheTest, StoredFilesOutlastTheApplicationUnlessToldOtherwise)
{
    kernel.ReceiveCacheFile("note.txt", ToBuffer("kept"));
    cache.SetApplication("Next");
    EXPECT_EQ(StatusOf("note.txt"), kReady);
    EXPECT_EQ(Read("note.txt"), "kept");

    cache.SetEmptyOnApplicationChange(true);
    cache.SetApplication("Last");
    EXPECT_EQ(StatusOf("note.txt"), kAbsent);
}

TEST_F(CacheTest, FailedTransfersAreReported)
{
    fs::create_directories(PathOf("blocked.txt"));
    EXPECT_FALSE(kernel.ReceiveCacheFile("blocked.txt", ToBuffer("lost")));
    EXPECT_EQ(StatusOf("blocked.txt"), kAbsent);

    kernel.ReceiveCacheFile("note.txt", ToBuffer("text"));
    for (const String& target : {AddressOf("no/such/folder.txt"), String("http://server.example/")}) {
        EXPECT_FALSE(kernel.SendCacheFile("note.txt", target));
        EXPECT_EQ(kernel.GetCacheFileSendStatus("note.txt"), kFailed);
    }
    kernel.AddCacheFile("remote.txt", "http://server.example/remote.txt", {}, false);
    EXPECT_EQ(StatusOf("remote.txt"), kFailed);
}

TEST_F(CacheTest, ALocalFileIsUsedInPlaceAndNeverDeleted)
{
    WriteText(elsewhere / "a.txt", "outside");
    WriteText(home / "b.txt", "at home");
    kernel.AddCacheFile("first.txt", AddressOf("a.txt"), {}, false);
    kernel.AddCacheFile("temp/second.txt", "b.txt", {}, false);
    kernel.AddCacheFile("third.txt", "missing.txt", {}, false);
    EXPECT_EQ(StatusOf("first.txt"), kReady);
    EXPECT_EQ(Read("first.txt"), "outside");
    EXPECT_EQ(Read("temp/second.txt"), "at home");
    EXPECT_EQ(StatusOf("third.txt"), kAbsent);
    EXPECT_FALSE(kernel.SendCacheFile("first.txt", AddressOf("copy.txt")));

    kernel.AddCacheFile("first.txt", "http://server.example/a.txt", {}, false);
    kernel.EmptyCache();
    EXPECT_TRUE(fs::exists(elsewhere / "a.txt") && fs::exists(home / "b.txt"));
}

TEST_F(CacheTest, APackIsMountedOnceAndMayBeAddedAgainAfterAFailure)
{
    MakeGamePack(MainModel()).Save(elsewhere / "game.qmk");
    Authoring::PackWriter().Add("hello.txt", "from the pack").Save(elsewhere / "data.qmk");

    kernel.AddCacheFile("Extra.qmk", AddressOf("game.qmk"), {}, false);
    EXPECT_EQ(StatusOf("Extra.qmk"), kFailed);
    EXPECT_TRUE(log.Contains("Packfile failed : Extra.qmk contains a Game."));

    const auto countOpenings = [&] {
        return std::ranges::count(log.Messages(), "Packfile : Extra.qmk loaded from cache");
    };
    for (int i = 0; i < 2; ++i) {
        kernel.AddCacheFile("Extra.qmk", AddressOf("data.qmk"), {}, false);
        EXPECT_EQ(StatusOf("Extra.qmk"), kReady);
    }
    EXPECT_EQ(Read("Extra/hello.txt"), "from the pack");
    EXPECT_EQ(countOpenings(), 1);

    kernel.RemoveCacheFile("Extra.qmk");
    kernel.AddCacheFile("Extra.qmk", AddressOf("data.qmk"), {}, false);
    EXPECT_EQ(StatusOf("Extra.qmk"), kReady);

    kernel.InstallPack(AddressOf("game.qmk"));
    EXPECT_TRUE(kernel.IsPackInstalled(AddressOf("game.qmk")));
}

TEST_F(CacheTest, AnEarlierDownloadCountsOnlyWithASoundHeaderAndWithoutRevalidation)
{
    const auto statusOf = [&](const ByteBuilder& file, bool revalidate = false) {
        cache.SetApplication("Game");
        cache.SetRevalidate(revalidate);
        file.Save(PathOf("old.txt"));
        return StatusOf("old.txt");
    };
    EXPECT_EQ(statusOf(MakeHeader(1, {"old.txt", " date", " tag", " 4"}).Text("data")), kReady);
    EXPECT_EQ(Read("old.txt"), "data");
    EXPECT_EQ(statusOf(MakeHeader(1, {"old.txt", " date", " tag", " 4"}).Text("data"), true), kAbsent);
    EXPECT_EQ(statusOf(MakeHeader(1, {"old.txt", " date", " tag", " 5"}).Text("data")), kAbsent);
    EXPECT_EQ(statusOf(MakeHeader(1, {std::string(239, 'n'), "", "", ""}).Text("data")), kReady);
    EXPECT_EQ(statusOf(MakeHeader(1, {std::string(240, 'n'), "", "", ""}).Text("data")), kAbsent);
    EXPECT_EQ(statusOf(ByteBuilder().Text("QMC2").U32(1).U16(15).U8(0, 9, 0, 0, '\n').Fill(20)), kAbsent);
    EXPECT_EQ(statusOf(ByteBuilder().Text("QMC2").U32(1).U16(0)), kAbsent);
}

TEST_F(CacheTest, CleaningKeepsOnlyValidFiles)
{
    EXPECT_FALSE(CacheHeader::IsExpired(350, 10) || CacheHeader::IsExpired(10, 40));
    EXPECT_TRUE(CacheHeader::IsExpired(340, 10) && CacheHeader::IsExpired(9, 40));

    const std::time_t now = std::time(nullptr);
    const int today = std::localtime(&now)->tm_yday;
    MakeHeader(today, {"", "", "", ""}).Save(home / "Cache/fresh");
    MakeHeader((today + 180) % 365, {"", "", "", ""}).Save(home / "Cache/expired");
    WriteText(home / "Cache/stored", "SEC2");
    WriteText(home / "Cache/other", "text");
    cache.CleanFolder(false);
    for (const auto& [name, kept] : {std::pair("fresh", true), {"expired", false}, {"stored", true}, {"other", false}})
        EXPECT_EQ(fs::exists(home.Path() / "Cache" / name), kept) << name;
}

TEST_F(CacheTest, AResponseConfirmsAFileOnlyWhenItsValidatorsAgree)
{
    MakeHeader(1, {"name", " Monday", " v1", " 4"}).Text("data").Save(home / "file");
    const std::pair<const char*, bool> cases[] = {
        {"200 OK\r\nLast-Modified: Monday\r\nEtag: v1\r\nContent-Length: 4\r\n", true},
        {"200 OK\nETag: v2\nContent-Length: 4\n", true},
        {"206 Partial Content\r\nContent-Length: 2\r\n", true},
        {"200 OK\r\nLast-Modified: Tuesday\r\nContent-Length: 4\r\n", false},
        {"200 OK\r\nEtag: v2\r\nContent-Length: 4\r\n", false},
        {"200 OK\r\nContent-Length: 5\r\n", false},
        {"200 OK\r\nLast-Modified: Monday\r\n", false},
        {"200 OK\r\nContent-Length", false},
    };
    for (const auto& [response, confirmed] : cases) {
        CacheEntry entry;
        ASSERT_TRUE(entry.LoadHeader(entry.path = (home / "file").c_str()));
        EXPECT_EQ(entry.CheckCacheHeader(response), confirmed) << response;
    }
}

using CacheThreads = CacheTest;

TEST_F(CacheThreads, ADownloadReachesTheDiskBehindItsHeaderOrFails)
{
    const Bytes piece(CacheEntry::kBufferSize - 5, 'x');
    const auto download = [&](std::string_view file, bool withHeader) {
        CacheEntry entry;
        entry.SetFriendlyName(String(std::string(300, 'n')));
        entry.path = (home / file).c_str();
        entry.validators.eTag = " v1";
        entry.AppendBytes(ToBuffer("start").GetBytes());
        EXPECT_TRUE(!withHeader || entry.SaveHeader(77));
        for (int i = 0; i < 2; ++i)
            entry.AppendBytes(piece);
        entry.SetDownloadProgress(999, 1000, false);
        EXPECT_EQ(entry.GetProgress(false), kAlmostReady);
        entry.SetPresent(1000);
        return Settle([&] { return entry.GetProgress(false); });
    };
    EXPECT_EQ(download("file", true), kReady);
    EXPECT_TRUE(ReadBytes(home / "file") ==
                MakeHeader(77, {std::string(44, 'n'), "", " v1", ""}).Text("start").Raw(piece).Raw(piece).Get());
    EXPECT_EQ(download("headless", false), kFailed);
    EXPECT_EQ(download("no/such/folder", true), kFailed);
}

TEST_F(CacheThreads, AStoredFileStreamsWhileEntriesComeAndGo)
{
    std::string content;
    for (int i = 0; content.size() < 3 * File::kStreamWindowSize; ++i)
        content += std::to_string(i);
    kernel.ReceiveCacheFile("long.txt", ToBuffer(content));

    File file;
    ASSERT_TRUE(file.OpenForLoad("long.txt", {.streamed = true}));
    std::string streamed;
    for (int turn = 0, more = true; more && turn < 20000; ++turn) {
        kernel.ReceiveCacheFile(String::Format("temp/%d.txt", turn % 50), ToBuffer("x"));
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto lock = file.Lock();
        more = file.IsStreaming();
        streamed += file.GetBuffer().GetText();
        file.GetBuffer().Empty();
    }
    EXPECT_TRUE(streamed == content);
}

TEST_F(CacheThreads, AStreamedDownloadWaitsForItsReaderAndReachesItWhole)
{
    TemporaryFolder served;
    ServerProcess server;
    ASSERT_TRUE(server.StartHTTP(served.Path().string()));
    ASSERT_TRUE(network.Init(nullptr, nullptr));
    // The server sends the bytes 0 to 255 again and again, and answers a range with the whole.
    constexpr uint32_t kSize = 64u << 20;
    kernel.AddCacheFile("clip.ogg", server.GetURL("/fast?length=" + std::to_string(kSize)).c_str(), {}, true);
    File file;
    ASSERT_TRUE(file.OpenForLoad(kernel.BuildCacheFileName("clip.ogg"), {.streamed = true}));
    const auto status = [&] { return kernel.GetCacheFileStatus("clip.ogg"); };

    // The reader takes nothing for a while: the download stops short, and what waits for the reader stays bounded.
    FrameMeter meter;
    float last = status();
    for (int still = 0, frame = 0; still < 100 && last < 0.99f && frame < 20000; ++frame) {
        meter.Run([&] { network.Update(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        still = status() == last && last > 0.0f ? still + 1 : 0;
        last = status();
    }
    meter.Stop();
    std::printf("unread: %s, status %.3f\n", meter.Describe().CStr(), last);
    EXPECT_LT(last, 0.5f);
    EXPECT_LT(meter.GetPeakMemory(), CacheEntry::kMaxStreamAhead + 16 * HTTPRequest::kReadAhead);

    // The file manager's thread fills the window from the entry while the network's update fills the entry.
    uint64_t read = 0;
    bool inOrder = true;
    const auto start = std::chrono::steady_clock::now();
    for (bool more = true; more && std::chrono::steady_clock::now() - start < std::chrono::seconds(120);) {
        network.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const auto lock = file.Lock();
        more = file.IsStreaming();
        for (const uint8_t byte : file.GetBuffer().GetBytes())
            inOrder &= byte == uint8_t(read++);
        file.GetBuffer().Empty();
    }
    EXPECT_EQ(read, kSize);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(status(), 1.0f);
}

TEST_F(CacheThreads, AStreamWhoseReaderClosedItRunsToItsEnd)
{
    TemporaryFolder served;
    ServerProcess server;
    ASSERT_TRUE(server.StartHTTP(served.Path().string()));
    ASSERT_TRUE(network.Init(nullptr, nullptr));
    constexpr uint32_t kSize = 32u << 20;
    kernel.AddCacheFile("clip.ogg", server.GetURL("/fast?length=" + std::to_string(kSize)).c_str(), {}, true);
    const auto status = [&] { return kernel.GetCacheFileStatus("clip.ogg"); };
    const auto runUntil = [&](auto condition) {
        const auto start = std::chrono::steady_clock::now();
        while (!condition() && std::chrono::steady_clock::now() - start < std::chrono::seconds(30)) {
            network.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    };
    {
        // Opened and never read, the stream waits once it is far enough ahead of its reader...
        File file;
        ASSERT_TRUE(file.OpenForLoad(kernel.BuildCacheFileName("clip.ogg"), {.streamed = true}));
        float last = status();
        int still = 0;
        ASSERT_TRUE(runUntil([&] {
            still = status() == last && last > 0.0f ? still + 1 : 0;
            last = status();
            return still >= 100;
        }));
        EXPECT_LT(last, 0.5f);
    }
    // ...and once the reader has closed it, nobody takes what waits: the rest arrives, to nobody, and it ends.
    EXPECT_TRUE(runUntil([&] { return status() == 1.0f; })) << status();
}

// A transport of the host's, which reports what it has whenever it is polled: the body in the given parts, each once
// the test lets it go, and the last with the end.
struct PartTransport {
    explicit PartTransport(std::vector<uint32_t> sizes) : parts(std::move(sizes))
    {
        for (const uint32_t size : parts)
            body.resize(body.size() + size, uint8_t('a' + body.size() % 26));
        header = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    }

    HTTPConnectionManager::ExternalTransport Hooks()
    {
        HTTPConnectionManager::ExternalTransport hooks;
        hooks.startGet = {[](uint32_t, const char*, const char*, void*) {}, nullptr};
        hooks.startPost = {[](uint32_t, const char*, const uint8_t*, uint32_t, bool, const char*, void*) {}, nullptr};
        hooks.poll = {[](uint32_t, uint32_t& newBytes, uint32_t& length, const uint8_t*& data, const char*& header,
                         void* user) -> int32_t {
                          auto& self = *static_cast<PartTransport*>(user);
                          header = self.header.c_str();
                          length = uint32_t(self.body.size());
                          if (self.sent < self.allowed && self.sent < self.parts.size()) {
                              data = self.body.data() + self.offset;
                              newBytes = self.parts[self.sent++];
                              self.offset += newBytes;
                          }
                          return self.sent == self.parts.size() ? 0 : 1;
                      },
                      this};
        return hooks;
    }

    std::vector<uint32_t> parts;
    Bytes body;
    std::string header;
    size_t allowed = 0; // parts that may go
    size_t sent = 0;
    uint32_t offset = 0;
};

class CacheTransferThreads : public CacheThreads {
protected:
    void Start(PartTransport& transport, const char* name)
    {
        ASSERT_TRUE(network.Init(nullptr, nullptr));
        network.GetHTTPManager()->SetExternalTransport(transport.Hooks());
        kernel.AddCacheFile(name, String::Format("http://127.0.0.1:9/%s", name).CStr(), {}, false);
    }
    // Frames, until the condition holds or 10 s have passed.
    bool RunUntil(auto condition)
    {
        const auto start = std::chrono::steady_clock::now();
        while (!condition() && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            network.Update();
            kernel.GetFileManager()->Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return condition();
    }
};

TEST_F(CacheTransferThreads, APieceLargerThanWhatMayWaitForTheDiskIsTakenOnceNothingWaits)
{
    // A few bytes, and then the rest at once, more than a download may hold on its way to the disk.
    PartTransport transport({16, CacheEntry::kMaxUnwritten + (4u << 20)});
    transport.allowed = 2;
    Start(transport, "big.dat");
    const auto status = [&] { return kernel.GetCacheFileStatus("big.dat"); };
    ASSERT_TRUE(RunUntil([&] { return status() == kReady || status() == kFailed; })) << status();
    ASSERT_EQ(status(), kReady);
    File file;
    ASSERT_TRUE(file.OpenForLoad(kernel.BuildCacheFileName("big.dat")));
    EXPECT_TRUE(std::ranges::equal(file.GetBuffer().GetBytes(), transport.body));
}

TEST_F(CacheTransferThreads, AWriteThatFailsFailsTheDownloadForGood)
{
    PartTransport transport({16, 1u << 20, 1u << 20, 1u << 20});
    transport.allowed = 1;
    Start(transport, "cut.dat");
    const std::filesystem::path path = PathOf("cut.dat");
    // The header and the first bytes reach the disk; then the folder goes, and the next write cannot be made.
    ASSERT_TRUE(RunUntil([&] { return std::filesystem::exists(path); }));
    RunUntil([&, frames = 0]() mutable { return ++frames > 20; });
    std::filesystem::remove_all(path.parent_path());
    transport.allowed = 2;
    ASSERT_TRUE(RunUntil([&] { return log.Contains("Could not write file"); }));
    // The folder is back, and the rest arrives: it must not be appended to a file that lacks a piece.
    std::filesystem::create_directories(path.parent_path());
    transport.allowed = 4;
    RunUntil([&] {
        return network.GetHTTPManager()->GetActiveCount() == 0 && kernel.GetCacheFileStatus("cut.dat") != kAlmostReady;
    });
    EXPECT_EQ(kernel.GetCacheFileStatus("cut.dat"), kFailed);
}

TEST(CacheStreamTest, AReaderGetsWhatFitsItsWindow)
{
    CacheEntry entry;
    entry.AppendBytes(Bytes(CacheEntry::kBufferSize - 5, 'a'));
    entry.AppendBytes(Bytes(10, 'b'));
    Buffer window;
    entry.TakeStreamBytes(window);
    EXPECT_EQ(window.GetSize(), CacheEntry::kBufferSize);
    EXPECT_TRUE(window.GetText().ends_with("abbbbb"));

    window.RemoveLeft(0x8000);
    entry.TakeStreamBytes(window);
    EXPECT_EQ(window.GetSize(), CacheEntry::kBufferSize - 0x8000);
    window.Empty();
    entry.TakeStreamBytes(window);
    EXPECT_EQ(window.GetText(), "bbbbb");
}

} // namespace
} // namespace Corvane::Testing
