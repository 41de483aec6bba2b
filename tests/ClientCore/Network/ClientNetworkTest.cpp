// The client's remote half through the real kernel: packs and files into the cache, XML documents out and in, and the
// login, each against the HTTP stand-in on 127.0.0.1. The HTTP worker's own suites run under ThreadSanitizer; these do
// not, since the graphics driver's threads, which they start, are not built for it.
#include "ClientCore/Cache/CacheEntry.h"
#include "ClientCore/ClientFixture.h"
#include "ClientCore/Network/HTTP/HTTPRequest.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"
#include "support/FrameMeter.h"
#include "support/ServerProcess.h"

#include <openssl/sha.h>
#include <sys/resource.h>

#include <filesystem>
#include <map>
#include <random>

namespace Corvane::Testing {

namespace {

std::string Sha256(std::span<const uint8_t> bytes)
{
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(bytes.data(), bytes.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof(digest));
}

} // namespace

class ClientNetworkTest : public ClientFixture {
protected:
    void SetUp() override { ASSERT_TRUE(server.StartHTTP(served.Path().string())); }

    // Plays a game whose main model has these handlers, from a pack on the disk.
    void PlayModel(const Authoring::AIModelWriter& model)
    {
        Create();
        ClientEngine_StartUp(nullptr, SavePack(MakeGamePack(model)).c_str(), nullptr);
        RunFrames(2);
    }

    float GetNumber(std::string_view name) const { return GetVariable(name).GetNumberValue(); }

    void Post(const char* handler, const char* argument = nullptr)
    {
        const VZRX::AIVariable value(argument);
        ClientEngine_PostAIEvent("Main", handler, argument ? 1 : 0, &value);
    }

    // A model that logs in with its handler onLogin(login, password).
    static Authoring::AIModelWriter LoginModel(const std::string& url)
    {
        return MainModel().Handler("onLogin(login, password)", "network.authenticate('" + url + "', login, password)");
    }

    // The network status once the answer has come.
    EngineCore::NetworkStatus LogIn(const char* login, const char* password)
    {
        const EngineCore::NetworkInfos& infos = *kernel.GetNetworkInfos();
        const VZRX::AIVariable arguments[] = {login, password};
        ClientEngine_PostAIEvent("Main", "onLogin", 2, arguments);
        RunFrames(2);
        EXPECT_EQ(infos.status, EngineCore::NetworkStatus::Pending);
        EXPECT_TRUE(RunFramesUntil([&] { return infos.status != EngineCore::NetworkStatus::Pending; }));
        return infos.status;
    }

    TemporaryFolder served;
    ServerProcess server;
};

TEST_F(ClientNetworkTest, AGamePackFromAnAddressIsCachedAndPlays)
{
    const auto model = MainModel().Handler("onInit", R"(application.setCurrentUserEnvironmentVariable("seen", "yes"))");
    ASSERT_TRUE(MakeGamePack(model).Save(served / "Remote.qmk"));
    const std::string address = server.GetURL("/files/Remote.qmk");

    // The files of the download cache, with the times at which they were written.
    const auto listCache = [&] {
        std::map<std::string, std::filesystem::file_time_type> files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(home.Path())) {
            if (entry.is_regular_file() && entry.path().parent_path().filename() == "Cache")
                files[entry.path().string()] = entry.last_write_time();
        }
        return files;
    };
    std::map<std::string, std::filesystem::file_time_type> cached;
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run); // the second run finds the pack in the cache, and the server confirms it
        Create();
        log.Clear();
        ClientEngine_StartUp(address.c_str(), nullptr, nullptr);
        ASSERT_TRUE(RunFramesUntil([&] { return !kernel.GetGameFactory()->GetGames().empty(); }));
        RunFrames(2);
        EXPECT_EQ(GetText("seen"), "yes");
        EXPECT_FALSE(ClientEngine_ShouldQuit());
        if (run == 0) {
            cached = listCache();
            EXPECT_EQ(cached.size(), 1u);
        } else {
            EXPECT_EQ(listCache(), cached);
            EXPECT_FALSE(log.Contains("CheckCacheHeader failed"));
        }
    }
}

TEST_F(ClientNetworkTest, ADownloadPausedAndResumedHasTheFilesBytes)
{
    Bytes content(5 * 1024 * 1024);
    std::mt19937 random(4112);
    std::ranges::generate(content, [&] { return uint8_t(random()); });
    WriteBytes(served / "big.bin", content);
    PlayModel(MainModel());

    for (const char* range : {"1", "0"}) {
        SCOPED_TRACE(range);
        const std::string name = std::string("big") + range + ".dat";
        kernel.AddCacheFile(name, server.GetURL(std::string("/files/big.bin?pause=0.003&range=") + range).c_str(), {},
                            false);
        ASSERT_TRUE(RunFramesUntil([&] { return kernel.GetCacheFileStatus(name) > 0.2f; }));
        kernel.PauseCacheFileReceiving(name);
        // The bytes that the network thread held when the pause came are still delivered, once: on a busy machine
        // that can be some frames later, so the pause has taken hold when the status stops moving for a while.
        float paused = kernel.GetCacheFileStatus(name);
        int still = 0;
        ASSERT_TRUE(RunFramesUntil([&] {
            const float status = kernel.GetCacheFileStatus(name);
            still = status == paused ? still + 1 : 0;
            paused = status;
            return still >= 10;
        }));
        for (int frame = 0; frame < 40; ++frame) {
            ClientEngine_RunOneFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_EQ(kernel.GetCacheFileStatus(name), paused);
        EXPECT_LT(paused, 0.99f);
        kernel.ResumeCacheFileReceiving(name);
        ASSERT_TRUE(RunFramesUntil([&] { return kernel.GetCacheFileStatus(name) == 1.0f; }));

        File file;
        ASSERT_TRUE(file.OpenForLoad(kernel.BuildCacheFileName(name)));
        EXPECT_EQ(file.GetBuffer().GetSize(), content.size());
        EXPECT_TRUE(Sha256(file.GetBuffer().GetBytes()) == Sha256(content));
    }
}

TEST_F(ClientNetworkTest, AnEmptyDownloadIsAnEmptyFileAndAFailedOneFails)
{
    WriteText(served / "empty.bin", "");
    PlayModel(MainModel());
    kernel.AddCacheFile("empty.dat", server.GetURL("/files/empty.bin").c_str(), {}, false);
    kernel.AddCacheFile("cut.dat", server.GetURL("/short").c_str(), {}, false);
    kernel.AddCacheFile("gone.dat", server.GetURL("/files/missing.bin").c_str(), {}, false);
    // Cut far short of a length that no counter holds.
    kernel.AddCacheFile("huge.dat", server.GetURL("/fast?length=5000000000&total=10").c_str(), {}, false);
    ASSERT_TRUE(RunFramesUntil([&] { return kernel.GetCacheFileStatus("empty.dat") == 1.0f; }));
    File file;
    ASSERT_TRUE(file.OpenForLoad(kernel.BuildCacheFileName("empty.dat")));
    EXPECT_EQ(file.GetBuffer().GetSize(), 0u);
    for (const char* name : {"cut.dat", "gone.dat", "huge.dat"})
        EXPECT_TRUE(RunFramesUntil([&] { return kernel.GetCacheFileStatus(name) == -2.0f; })) << name;
}

TEST_F(ClientNetworkTest, ALaunchedGameTakesItsEnvironmentFromAnAddress)
{
    WriteText(served / "launch.env", "%3CEnv%3E%3CVE+i%3D%220%22+n%3D%22Launch%22%3E%3CV+t%3D%222%22+n%3D%22level%22%3E"
                                     "reef%3C%2FV%3E%3C%2FVE%3E%3C%2FEnv%3E");
    const std::string pack =
        "file://" +
        SavePack(MakeGamePack(MainModel().Handler("onInit", R"(application.setCurrentUserEnvironmentVariable("seen",
                                                 application.getCurrentUserEnvironmentVariable("level") or "nothing"))")));
    Create();
    kernel.LaunchPack(pack.c_str(), server.GetURL("/files/launch.env").c_str());
    ASSERT_TRUE(
        RunFramesUntil([&] { return !kernel.GetGameFactory()->GetGames().empty() && !GetText("seen").empty(); }));
    EXPECT_EQ(GetText("seen"), "reef");
}

TEST_F(ClientNetworkTest, ACachedFileIsUploadedAndComesBack)
{
    std::string content;
    for (int byte = 0; byte < 256; ++byte)
        content += char(byte);
    WriteText(served / "up.bin", content);
    PlayModel(MainModel());
    kernel.AddCacheFile("up.dat", server.GetURL("/files/up.bin").c_str(), {}, false);
    ASSERT_TRUE(RunFramesUntil([&] { return kernel.GetCacheFileStatus("up.dat") == 1.0f; }));
    ASSERT_TRUE(kernel.SendCacheFile("up.dat", server.GetURL("/stored/up").c_str()));
    ASSERT_TRUE(RunFramesUntil([&] { return kernel.GetCacheFileSendStatus("up.dat") == 1.0f; }));

    kernel.AddCacheFile("back.dat", server.GetURL("/stored/up").c_str(), {}, false);
    ASSERT_TRUE(RunFramesUntil([&] { return kernel.GetCacheFileStatus("back.dat") == 1.0f; }));
    File file;
    ASSERT_TRUE(file.OpenForLoad(kernel.BuildCacheFileName("back.dat")));
    EXPECT_EQ(file.GetBuffer().GetText(), content);
}

TEST_F(ClientNetworkTest, ScriptsFetchFilesAndSendAndReceiveDocuments)
{
    WriteText(served / "note.txt", "fetched text");
    const std::string base = server.GetURL("");
    auto model = MainModel();
    model.XML("doc").XML("reply");
    model.Handler("onInit", "cache.addFile('note.txt', '" + base +
                                "/files/note.txt') "
                                "xml.createFromString(this.doc(), '<save a=\"1 &amp; 2\"><x>+%</x></save>') "
                                "application.setCurrentUserEnvironmentVariable('sent', xml.send(this.doc(), '" +
                                base + "/stored/doc'))");
    model.Handler("onFetch", "application.setCurrentUserEnvironmentVariable('file', cache.getFileStatus('note.txt')) "
                             "application.setCurrentUserEnvironmentVariable('text', "
                             "cache.getFileContentAsString('note.txt')) "
                             "application.setCurrentUserEnvironmentVariable('sending', xml.getSendStatus(this.doc()))");
    model.Handler("onReceive", "xml.receive(this.reply(), '" + base + "/stored/doc')");
    model.Handler("onCheck", "application.setCurrentUserEnvironmentVariable('receiving', "
                             "xml.getReceiveStatus(this.reply())) "
                             "local root = xml.getRootElement(this.reply()) "
                             "if root then application.setCurrentUserEnvironmentVariable('attribute', "
                             "xml.getAttributeValue(xml.getElementAttributeWithName(root, 'a'))) end");
    PlayModel(model);
    EXPECT_TRUE(GetVariable("sent").GetBooleanValue());

    const auto post = [&](const char* handler) { ClientEngine_PostAIEvent("Main", handler, 0, nullptr); };
    ASSERT_TRUE(RunFramesUntil([&] {
        post("onFetch");
        return GetNumber("file") == 1.0f && GetNumber("sending") == 1.0f;
    }));
    EXPECT_EQ(GetText("text"), "fetched text");

    post("onReceive");
    ASSERT_TRUE(RunFramesUntil([&] {
        post("onCheck");
        return GetNumber("receiving") == 1.0f;
    }));
    EXPECT_EQ(GetText("attribute"), "1 & 2");
}

// What the cache keeps of the documents that scripts send counts for the scripts, as the documents did: 150 documents
// of 20 MB, each sent and then emptied, once took the player to 3.8 GB.
TEST_F(ClientNetworkTest, SentDocumentsCountForTheScriptsUntilTheCacheGivesThemBack)
{
    namespace ScriptMemory = EngineCore::ScriptMemory;
    // An unoptimised build writes a document many times slower: there, texts in a hash table hold most of the bound
    // first, and a few documents reach it.
#ifdef NDEBUG
    constexpr int kDocuments = 150, kFilledMB = 0;
#else
    constexpr int kDocuments = 8, kFilledMB = 800;
#endif
    auto model = MainModel();
    for (int i = 1; i <= kDocuments; ++i)
        model.XML("d" + std::to_string(i));
    model.HashTable("filled").Number("frames").Handler("onEnterFrame", "this.frames(this.frames() + 1)");
    model.Handler("onSend",
                  "local f = string.rep('f', 1048576) for i = 1, " + std::to_string(kFilledMB) +
                      " do hashtable.add(this.filled(), 'f' .. i, f) end "
                      "local s = string.rep('x', 20 * 1048576) local sent = 0 for i = 1, " +
                      std::to_string(kDocuments) +
                      " do local d = this['d' .. i]() xml.setElementValue(xml.getRootElement(d), s) "
                      "if xml.send(d, 'http://127.0.0.1:9/up') then sent = sent + 1 end xml.empty(d) end "
                      "hashtable.empty(this.filled()) "
                      "application.setCurrentUserEnvironmentVariable('sent', sent) "
                      "application.setCurrentUserEnvironmentVariable('status', xml.getSendStatus(this.d1()))");
    model.Handler("onStatus", "application.setCurrentUserEnvironmentVariable('status', xml.getSendStatus(this.d1()))");
    model.Handler("onEmptyCache", "cache.empty()");
    PlayModel(model);
    const size_t before = ScriptMemory::GetValueBytes();

    Post("onSend");
    RunFrames(1);
    const auto sent = size_t(GetNumber("sent"));
    // Each holds its copy and its upload, until the bound.
    EXPECT_GT(sent, 0u);
    EXPECT_LT(sent, 26u);
    EXPECT_EQ(GetNumber("status"), 0.0f);
    // Told with the row and the handler.
    EXPECT_THAT(log.Problems(), testing::Contains(testing::AllOf(testing::HasSubstr("xml.send : not enough memory"),
                                                                 testing::HasSubstr("onSend"))));
    EXPECT_LE(ScriptMemory::GetHeld(), ScriptMemory::kBound);

    // The uploads end, refused, and give back what they held; the game goes on meanwhile.
    const float frames = GetPlayer().GetAIController().GetAIInstanceAt(0)->GetVariable("frames")->GetNumberValue();
    EXPECT_TRUE(RunFramesUntil([&] {
        Post("onStatus");
        return GetNumber("status") == -2.0f && ScriptMemory::GetValueBytes() < before + (sent * 21 << 20);
    }));
    EXPECT_GT(GetPlayer().GetAIController().GetAIInstanceAt(0)->GetVariable("frames")->GetNumberValue(), frames + 1);
    EXPECT_GT(ScriptMemory::GetValueBytes(), before + (sent * 20 << 20));

    Post("onEmptyCache");
    EXPECT_TRUE(RunFramesUntil([&] { return ScriptMemory::GetValueBytes() < before + (1 << 20); }));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 2500L << 10);
}

TEST_F(ClientNetworkTest, ALoginWithAnOddPasswordYieldsItsUserAndServers)
{
    PlayModel(LoginModel(server.GetURL("/login"))
                  .Handler("onLook",
                           "local set = application.setCurrentUserEnvironmentVariable "
                           "set('status', network.getStatus()) set('count', network.getServerCount()) "
                           "set('first', network.getServerNameAt(0)) set('beyond', network.getServerNameAt(1)) "
                           "set('chosen', network.getCurrentServer() ~= nil)"));
    const EngineCore::NetworkInfos& infos = *kernel.GetNetworkInfos();
    log.Clear();
    EXPECT_EQ(LogIn("player", "wrong"), EngineCore::NetworkStatus::None);

    log.Clear();
    EXPECT_EQ(LogIn("player", "a&b=c"), EngineCore::NetworkStatus::Authenticated);
    EXPECT_TRUE(log.Contains("Local User : 42"));
    ASSERT_EQ(infos.servers.GetCount(), 1u);
    EXPECT_EQ(infos.servers.GetAt(0).name.View(), "Arena");
    EXPECT_EQ(infos.environmentURL.View(), server.GetURL("/env"));
    EXPECT_EQ(GetGame().GetCurrentUserID(), 42u);
    EXPECT_FALSE(log.Contains("secret-session-text"));

    Post("onLook");
    ASSERT_TRUE(RunFramesUntil([&] { return GetVariable("status").GetType() != AIVariable::Type::Nil; }));
    EXPECT_EQ(GetNumber("status"), 2.0f);
    EXPECT_EQ(GetNumber("count"), 1.0f);
    EXPECT_EQ(GetText("first"), "Arena");
    EXPECT_EQ(GetText("beyond"), "");
    EXPECT_FALSE(GetVariable("chosen").GetBooleanValue());
}

TEST_F(ClientNetworkTest, EnvironmentsGoToTheServerThatTheLoginNamed)
{
    // The text holds all that would end a form field or an XML text.
    const std::string motto = "a<b & \"c\"+d=e%";
    for (const char* login : {"player", "poster"}) { // as XML, and as form fields
        SCOPED_TRACE(login);
        PlayModel(LoginModel(server.GetURL("/login"))
                      .Handler("onSave", "application.setCurrentUserEnvironmentVariable('motto', '" + motto +
                                             "') application.setCurrentUserEnvironmentVariable('score', 12.5) "
                                             "application.saveCurrentUserEnvironment()")
                      .Handler("onLoad", "application.clearCurrentUserEnvironment() "
                                         "application.loadCurrentUserEnvironment('Default')"));
        ASSERT_EQ(LogIn(login, "a&b=c"), EngineCore::NetworkStatus::Authenticated);
        log.Clear();
        Post("onSave");
        RunFrames(40);
        Post("onLoad");
        RunFrames(2);
        EXPECT_EQ(GetPlayer().GetEnvironment().variables.GetCount(), 0u);
        ASSERT_TRUE(RunFramesUntil([&] { return !GetText("motto").empty(); }));
        EXPECT_EQ(GetText("motto"), motto);
        const AIVariable score = GetVariable("score");
        EXPECT_EQ(login == std::string("player") ? score.GetNumberValue() : std::stof(score.GetStringValue().CStr()),
                  12.5f);
        EXPECT_FALSE(log.Contains("local player environment"));
    }
}

// What the longest frame of a transfer may take beyond the longest idle one. With the whole suite running at once, a
// frame now and then takes a tenth of a second more whatever the transfer does; a transfer that held the game up froze
// it for over half a second.
constexpr double kLongestExtraMs = 250.0;

// Frames until the condition holds or 60 s have passed, measured.
template <class Condition>
bool RunMeasured(FrameMeter& meter, Condition condition)
{
    const auto start = std::chrono::steady_clock::now();
    while (!condition() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        meter.Run([] { ClientEngine_RunOneFrame(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    return condition();
}

TEST_F(ClientNetworkTest, AFastServerNeitherHoldsUpTheGameNorFillsItsMemory)
{
    auto model = LoginModel(server.GetURL("/fast"));
    model.XML("reply");
    model.Handler("onReceive", "xml.receive(this.reply(), '" + server.GetURL("/fast") + "')");
    model.Handler("onCheck",
                  "application.setCurrentUserEnvironmentVariable('receiving', xml.getReceiveStatus(this.reply()))");
    PlayModel(model);
    FrameMeter idle;
    for (int frame = 0; frame < 100; ++frame) {
        idle.Run([] { ClientEngine_RunOneFrame(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    std::printf("idle: %s\n", idle.Describe().CStr());

    // A whole file goes to the disk as it comes, and is all there.
    constexpr uint32_t kSize = 256u << 20;
    {
        FrameMeter meter;
        kernel.AddCacheFile("fast.dat", server.GetURL("/fast?length=" + std::to_string(kSize)).c_str(), {}, false);
        // A download that fails ends the wait at once, and the log tells why; one that does not end says how far it
        // came, which tells a download that stopped from a slow one.
        ASSERT_TRUE(RunMeasured(meter,
                                [&] {
                                    const float status = kernel.GetCacheFileStatus("fast.dat");
                                    return status == 1.0f || status == -2.0f;
                                }))
            << "status " << kernel.GetCacheFileStatus("fast.dat") << " after " << meter.Describe().CStr();
        meter.Stop();
        ASSERT_EQ(kernel.GetCacheFileStatus("fast.dat"), 1.0f) << testing::PrintToString(log.Problems());
        std::printf("download: %s\n", meter.Describe().CStr());
        // The transfer once froze the game to its end; now a frame takes longer only by what it hands on, a millisecond
        // or two on average on an idle machine, and the bounds leave room for a busy one.
        EXPECT_LT(meter.GetMeanMs(), idle.GetMeanMs() + 10.0 * kBuildSlowness);
        EXPECT_LT(meter.GetLongestMs(), idle.GetLongestMs() + kLongestExtraMs * kBuildSlowness);
        // Those on their way to the disk and their copy in the write, and the connection's bytes read ahead with its
        // buffers.
        EXPECT_LT(meter.GetPeakMemory(), 2 * CacheEntry::kMaxUnwritten + 16 * HTTPRequest::kReadAhead);
        File file;
        ASSERT_TRUE(file.OpenForLoad(kernel.BuildCacheFileName("fast.dat")));
        ASSERT_EQ(file.GetBuffer().GetSize(), kSize);
        const std::span<const uint8_t> bytes = file.GetBuffer().GetBytes();
        EXPECT_EQ(bytes[kSize - 1], 255);
        EXPECT_EQ(bytes[kSize / 2 + 7], 7);
    }

    // A document and a login, each without end, fail once what they keep in memory passes its limit.
    {
        FrameMeter meter;
        Post("onReceive");
        ASSERT_TRUE(RunMeasured(meter, [&] {
            Post("onCheck");
            return GetVariable("receiving").GetNumberValue() == -2.0f;
        }));
        std::printf("document: %s\n", meter.Describe().CStr());
        EXPECT_LT(meter.GetMeanMs(), idle.GetMeanMs() + 10.0 * kBuildSlowness);
        EXPECT_LT(meter.GetLongestMs(), idle.GetLongestMs() + kLongestExtraMs * kBuildSlowness);
        EXPECT_LT(meter.GetPeakMemory(), CacheEntry::kMaxTemporarySize + 16 * HTTPRequest::kReadAhead);
    }
    {
        FrameMeter meter;
        const EngineCore::NetworkInfos& infos = *kernel.GetNetworkInfos();
        const VZRX::AIVariable arguments[] = {"player", "secret"};
        ClientEngine_PostAIEvent("Main", "onLogin", 2, arguments);
        RunFrames(2);
        EXPECT_EQ(infos.status, EngineCore::NetworkStatus::Pending);
        ASSERT_TRUE(RunMeasured(meter, [&] { return infos.status == EngineCore::NetworkStatus::None; }));
        std::printf("login: %s\n", meter.Describe().CStr());
        EXPECT_LT(meter.GetMeanMs(), idle.GetMeanMs() + 10.0 * kBuildSlowness);
        EXPECT_LT(meter.GetLongestMs(), idle.GetLongestMs() + kLongestExtraMs * kBuildSlowness);
        EXPECT_LT(meter.GetPeakMemory(), 2 * HTTPRequest::kMaxKeptBytes + 16 * HTTPRequest::kReadAhead);
        EXPECT_TRUE(log.Contains("the reply is too large to keep"));
    }
}

TEST_F(ClientNetworkTest, ACacheNameNeverReachesBeyondTheCache)
{
    WriteText(served / "payload.txt", "the server's bytes");
    const std::filesystem::path victim = home / "victim.txt";
    WriteText(victim, "mine");
    const std::string local = "file://" + victim.string();
    PlayModel(MainModel());
    log.Clear();
    kernel.AddCacheFile(local, server.GetURL("/files/payload.txt").c_str(), {}, false);
    RunFrames(20);
    // Its status may be asked, as that of a pack on the disk is, and so it becomes known, but only to be read.
    EXPECT_GE(kernel.GetCacheFileStatus(local), 0.99f);
    EXPECT_FALSE(kernel.SendCacheFile(local, server.GetURL("/stored/victim").c_str()));
    EXPECT_FALSE(kernel.ReceiveCacheFile(local, Buffer(std::span<const uint8_t>())));
    kernel.RemoveCacheFile(local);
    kernel.EmptyCache();
    EXPECT_EQ(ReadText(victim), "mine");
    EXPECT_TRUE(log.Contains("is not a name of the cache"));
}

} // namespace Corvane::Testing
