// The client's remote half through the real kernel: packs and files into the cache, XML documents out and in, and the
// login, each against the HTTP stand-in on 127.0.0.1.
#include "ClientCore/ClientFixture.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "support/ServerProcess.h"

#include <openssl/sha.h>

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

class ClientNetworkThreads : public ClientFixture {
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

    TemporaryFolder served;
    ServerProcess server;
};

TEST_F(ClientNetworkThreads, AGamePackFromAnAddressIsCachedAndPlays)
{
    const auto model = MainModel().Handler("onInit", R"(application.setCurrentUserEnvironmentVariable("seen", "yes"))");
    ASSERT_TRUE(MakeGamePack(model).Save(served / "Remote.qmk"));
    const std::string address = server.GetURL("/files/Remote.qmk");

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run); // the second run finds the pack in the cache, and the server confirms it
        Create();
        ClientEngine_StartUp(address.c_str(), nullptr, nullptr);
        ASSERT_TRUE(RunFramesUntil([&] { return !kernel.GetGameFactory()->GetGames().empty(); }));
        RunFrames(2);
        EXPECT_EQ(GetText("seen"), "yes");
        EXPECT_FALSE(ClientEngine_ShouldQuit());
    }
}

TEST_F(ClientNetworkThreads, ADownloadPausedAndResumedHasTheFilesBytes)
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
        RunFrames(20);
        const float paused = kernel.GetCacheFileStatus(name);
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

TEST_F(ClientNetworkThreads, ScriptsFetchFilesAndSendAndReceiveDocuments)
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

TEST_F(ClientNetworkThreads, ALoginWithAnOddPasswordYieldsItsUserAndServers)
{
    const std::string login = server.GetURL("/login");
    PlayModel(MainModel().Handler("onLogin(password)", "network.authenticate('" + login + "', 'player', password)"));
    const EngineCore::NetworkInfos& infos = *kernel.GetNetworkInfos();

    const auto tryLogin = [&](const char* password) {
        log.Clear();
        const VZRX::AIVariable argument(password);
        ClientEngine_PostAIEvent("Main", "onLogin", 1, &argument);
        RunFrames(2);
        EXPECT_EQ(infos.status, EngineCore::NetworkStatus::Pending);
        return RunFramesUntil([&] { return infos.status != EngineCore::NetworkStatus::Pending; });
    };
    ASSERT_TRUE(tryLogin("wrong"));
    EXPECT_EQ(infos.status, EngineCore::NetworkStatus::None);

    ASSERT_TRUE(tryLogin("a&b=c"));
    EXPECT_EQ(infos.status, EngineCore::NetworkStatus::Authenticated);
    EXPECT_TRUE(log.Contains("Local User : 42"));
    ASSERT_EQ(infos.servers.GetCount(), 1u);
    EXPECT_EQ(infos.servers.GetAt(0).name.View(), "Arena");
    EXPECT_EQ(infos.environmentURL.View(), server.GetURL("/stored"));
    EXPECT_EQ(GetGame().GetCurrentUserID(), 42u);
    EXPECT_FALSE(log.Contains("secret-session-text"));
}

} // namespace Corvane::Testing
