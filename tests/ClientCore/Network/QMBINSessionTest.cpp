// Whole sessions of the binary protocol: this engine as the host of peers that are separate Python programs, and as
// the client of one, on 127.0.0.1. The peers' bytes are written here by hand.
#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Game/GameUser.h"
#include "ClientCore/Network/NetworkManager.h"
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "EngineCore/LowLevel/Sound/VoiceCodec.h"
#include "QMBINTesting.h"
#include "support/Damage.h"
#include "support/GameFixture.h"
#include "support/InjectedMicrophone.h"
#include "support/ServerProcess.h"
#include "support/SoundTesting.h"

#include <arpa/inet.h>
#include <chrono>
#include <cmath>
#include <fstream>
#include <random>
#include <thread>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;
using namespace std::string_view_literals;
using Command = QMBINCommand;

constexpr std::string_view kTag = "SMN3"; // this engine runs as a client of the kernel

std::string Hex(const Bytes& bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    for (const uint8_t byte : bytes)
        text += {kDigits[byte >> 4], kDigits[byte & 15]};
    return text;
}

// The frames of a stream, each whole.
std::vector<Bytes> SplitFrames(const Bytes& stream)
{
    std::vector<Bytes> frames;
    size_t at = 0;
    while (at + kFrameHeaderSize <= stream.size()) {
        uint32_t length;
        std::memcpy(&length, stream.data() + at + 5, 4);
        if (at + kFrameHeaderSize + length > stream.size())
            break;
        frames.emplace_back(stream.begin() + at, stream.begin() + at + kFrameHeaderSize + length);
        at += kFrameHeaderSize + length;
    }
    return frames;
}

// A server's welcome that lists its session "Default" with its count of users, and gives the client its id.
Bytes Welcome(uint32_t user, uint32_t userCount)
{
    return Frame(kTag, 'S', user, 4, ByteBuilder().U32(1).Str("Default\0"sv).U32(userCount).U8('U').U32(user));
}

bool Holds(const std::vector<Bytes>& frames, const Bytes& frame)
{
    return std::ranges::find(frames, frame) != frames.end();
}

// Runs a frame, 2 ms apart, until the condition holds after it or five seconds have passed.
bool Repeat(const std::function<void()>& frame, const std::function<bool()>& condition)
{
    for (int attempt = 0; attempt < 2500; ++attempt) {
        frame();
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Runs a frame as fast as it goes until the condition holds after it or five seconds have passed.
bool Unpaced(const std::function<void()>& frame, const std::function<bool()>& condition)
{
    using namespace std::chrono_literals;
    for (const auto start = std::chrono::steady_clock::now(); std::chrono::steady_clock::now() - start < 5s;) {
        frame();
        if (condition())
            return true;
    }
    return false;
}

// A peer program, and what it received.
class Peer {
public:
    explicit Peer(const std::filesystem::path& output) : m_output(output) {}

    bool Connect(uint16_t port, const std::string& source = "127.0.0.1")
    {
        return m_process.StartScript("SessionPeer.py", {"connect", std::to_string(port), m_output, source});
    }
    bool Listen() { return m_process.StartScript("SessionPeer.py", {"listen", m_output}); }
    uint16_t GetPort() const { return m_process.GetPort(); }
    // At most `chunk` bytes at a time. An empty stream, which a cut can leave, sends nothing: the peer would take the
    // chunk size for the bytes.
    void Send(const Bytes& bytes, size_t chunk = 0)
    {
        if (bytes.empty())
            return;
        m_process.WriteLine("send " + Hex(bytes) + (chunk ? " " + std::to_string(chunk) : ""));
    }
    void Command(const std::string& command) { m_process.WriteLine(command); }
    void Kill() { m_process.Stop(); }

    Bytes Received() const
    {
        std::ifstream file(m_output, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(file), {});
    }
    std::vector<Bytes> Frames() const { return SplitFrames(Received()); }

private:
    ServerProcess m_process;
    std::string m_output;
};

class QMBINSessionThreads : public GameFixture {
protected:
    static constexpr uint32_t kKey = 0x5E55;

    QMBINSessionThreads()
    {
        const Authoring::GameWriter file{.name = "Session", .applicationID = kKey};
        WriteText(home / file.GetPath(), file.Build());
        game->Stop();
        game = kernel.GetGameFactory()->CreateGame(file.name);
        manager.SetNetworkManager(&network);
        manager.InitGame(game, "");
        scene = &LoadScene("Level");
        game->SetCurrentUserScene(scene);
        network.Init(&kernel, &manager);
        session = network.GetQMBINManager();
        session->SetListenAddress(String("127.0.0.1"));
        sceneA = scene->GetID();
    }

    // Before the clock, which the worker reads, begins to go.
    void TearDown() override { network.Shutdown(); }

    // Updates the network, as frames do, until the condition holds or five seconds have passed.
    bool Pump(const std::function<bool()>& condition)
    {
        return Repeat([this] { network.Update(); }, condition);
    }
    // Waits, with no update, for the connection thread to bring the condition about, for five seconds at the most.
    static bool WaitFor(const std::function<bool()>& condition)
    {
        return Repeat([] {}, condition);
    }
    // Updates for a while, for what should not happen to have had its chance.
    void Settle()
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            network.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    std::unique_ptr<Peer> MakePeer()
    {
        return std::make_unique<Peer>(home.Path() / ("peer" + std::to_string(++m_peerCount)));
    }

    static ByteBuilder Hello(uint32_t key = kKey) { return ByteBuilder().U32(key); }
    static ByteBuilder Join() { return std::move(ByteBuilder().U32(kKey).Str("Default\0"sv)); }
    static Bytes SceneChanged(uint32_t user, uint32_t sceneID)
    {
        return Frame(kTag, 'S', user, 16, ByteBuilder().U32(sceneID));
    }

    // A client, from the address, that greets claiming the id and is welcomed under `user`, one of `userCount`.
    std::unique_ptr<Peer> GreetClient(uint32_t claimed, uint32_t user, uint32_t userCount,
                                      const std::string& address = "127.0.0.1")
    {
        std::unique_ptr<Peer> peer = MakePeer();
        EXPECT_TRUE(peer->Connect(session->GetListenPort(), address));
        peer->Send(Frame('S', claimed, 4, Hello()));
        EXPECT_TRUE(Pump([&] { return Holds(peer->Frames(), Welcome(user, userCount)); })) << "claiming " << claimed;
        return peer;
    }
    // A client that greets, joins and enters a scene, in pieces of `chunk` bytes, under the tag; it is given `user`.
    std::unique_ptr<Peer> JoinClient(uint32_t user, uint32_t userCount, uint32_t sceneID, std::string_view tag,
                                     size_t chunk)
    {
        std::unique_ptr<Peer> peer = MakePeer();
        EXPECT_TRUE(peer->Connect(session->GetListenPort()));
        peer->Send(ByteBuilder()
                       .Raw(Frame(tag, 'S', 0, 4, Hello()))
                       .Raw(Frame(tag, 'S', 0, 1, Join()))
                       .Raw(Frame(tag, 'S', 0, 16, ByteBuilder().U32(sceneID))),
                   chunk);
        EXPECT_TRUE(Pump([&] { return Holds(peer->Frames(), SceneChanged(user, sceneID)); })) << user;
        EXPECT_TRUE(Holds(peer->Frames(), Welcome(user, userCount))) << user;
        return peer;
    }

    // A game of its own, of this application, for another engine.
    EngineCore::Ref<EngineCore::Game> MakeGame(const std::string& name)
    {
        const Authoring::GameWriter file{.name = name, .applicationID = kKey};
        WriteText(home / file.GetPath(), file.Build());
        return kernel.GetGameFactory()->CreateGame(file.name);
    }

    // This engine as a client of a server that a peer plays: the name under which a script chooses it.
    static std::string NameOf(const Peer& server) { return "127.0.0.1:" + std::to_string(server.GetPort()); }
    // The server listens, and the client chooses it, as a script does, and greets it.
    testing::AssertionResult Choose(Peer& server)
    {
        if (!server.Listen())
            return testing::AssertionFailure() << "the server does not listen";
        kernel.GetNetworkInfos()->SelectServer(NameOf(server));
        if (!Pump([&] { return !server.Received().empty(); }))
            return testing::AssertionFailure() << "no greeting";
        return testing::AssertionSuccess();
    }
    // The same, and the server welcomes the greeting with the id 12.
    testing::AssertionResult Connect(Peer& server)
    {
        if (testing::AssertionResult greeted = Choose(server); !greeted)
            return greeted;
        server.Send(Welcome(12, 1));
        const EngineCore::NetworkInfos& chosen = *kernel.GetNetworkInfos();
        if (!Pump([&] { return chosen.currentServerStatus == ConnectionStatus::Connected; }))
            return testing::AssertionFailure() << "not connected after the welcome";
        return testing::AssertionSuccess();
    }
    // Sends what the connection thread reads, and the main thread, which does not update meanwhile, does not.
    static void SendUnread(Peer& server, const Bytes& bytes)
    {
        server.Send(bytes);
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The server drops the main link, and the clock moves past the retry once the failure is counted: the link closes
    // before that, and the wait for the retry begins with the count.
    testing::AssertionResult DropAndRetry(Peer& server)
    {
        const QMBINRequest& main = *session->GetMainRequest();
        server.Command("drop");
        if (!WaitFor([&] { return !main.IsLinked() && main.GetFailureCount() == 1; }))
            return testing::AssertionFailure() << "the lost link was not counted as one failure";
        GetClock().Advance(QMBINConnectionManager::kRetrySeconds + 0.1);
        return testing::AssertionSuccess();
    }
    // Waits for the connection thread to make the main link, then for it to say so, which the main thread hears of
    // at its next update.
    testing::AssertionResult LinkMade()
    {
        const QMBINRequest& main = *session->GetMainRequest();
        if (!WaitFor([&] { return main.IsLinked(); }))
            return testing::AssertionFailure() << "no link";
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        return testing::AssertionSuccess();
    }

    NetworkManager network;
    GameManager manager;
    QMBINConnectionManager* session = nullptr;
    uint32_t sceneA = 0;

private:
    int m_peerCount = 0;
};

// The host is user 0, so it gives 6, 7 and 8. Two clients share the host's scene, the third is in scene 9.
TEST_F(QMBINSessionThreads, ClientsInScenesFiveFiveAndNineHearWhatIsMeantForThem)
{
    AddUserAI(AIModelWriter("Main").Handler("onHit", "probe.trace('hit')").Handler("onObject(o)", "probe.trace(o)"));
    ASSERT_TRUE(kernel.GetNetworkInfos());
    RunScript("network.createServer(" + std::to_string(ServerProcess::FindFreePort()) + ")");
    ASSERT_TRUE(session->IsServing());
    EXPECT_EQ(kernel.GetNetworkInfos()->currentSessionStatus, ConnectionStatus::Connected);

    // Greetings split at every few bytes, under both tags.
    const std::unique_ptr<Peer> a = JoinClient(6, 1, sceneA, "SMS3", 5);
    const std::unique_ptr<Peer> b = JoinClient(7, 2, sceneA, "SMN3", 1);
    const std::unique_ptr<Peer> c = JoinClient(8, 3, 9, "SMS3", 0);
    EXPECT_TRUE(Holds(a->Frames(), SceneChanged(0, sceneA)));
    EXPECT_TRUE(Pump([&] { return Holds(a->Frames(), SceneChanged(8, 9)); }));
    EXPECT_EQ(manager.GetGameUserSceneID(7), sceneA);
    EXPECT_EQ(manager.GetGameUserSceneID(8), 9u);

    // A stranger that never greets is heard by nobody, whatever it claims to be.
    const std::unique_ptr<Peer> stranger = MakePeer();
    ASSERT_TRUE(stranger->Connect(session->GetListenPort()));
    const Bytes strangerScene = Frame('B', 7, sceneA, Record(kSceneEventKind, sceneA, "onHit", "Main"));
    stranger->Send(ByteBuilder()
                       .Raw(Frame('S', 9, 1, Join()))
                       .Raw(strangerScene)
                       .Raw(Frame('M', 7, 6, Record(kUserEventKind, 6, "onHit", "Main"))));

    // A scene event for scene 5, from a client that says it is someone else: the other client in that scene hears it
    // as from its true sender, and so does the host.
    a->Send(Frame("SMS3", 'B', 99, sceneA, Record(kSceneEventKind, sceneA, "onHit", "Main")), 7);
    const Bytes relayed = Frame("SMS3", 'B', 6, 7, Record(kSceneEventKind, sceneA, "onHit", "Main"));
    EXPECT_TRUE(Pump([&] { return Holds(b->Frames(), relayed); }));
    network.Update();
    EXPECT_EQ(Step(), "hit");

    // A user event from the third client to the first, and malformed ones that go nowhere.
    const Bytes direct = Frame('M', 8, 6, Record(kUserEventKind, 6, "onPoke"));
    c->Send(ByteBuilder()
                .Raw(Frame('M', 8, 6,
                           ByteBuilder().Raw(Record(kUserEventKind, 6, "a")).Raw(Record(kUserEventKind, 6, "b"))))
                .Raw(Frame('M', 8, 6, Record(kUserEventKind, 7, "misaddressed")))
                .Raw(Frame('S', 8, 64, ByteBuilder().U32(0, 100000, 6)))
                .Raw(Frame('S', 8, 16, ByteBuilder().U16(1)))
                .Raw(direct));
    EXPECT_TRUE(Pump([&] { return Holds(a->Frames(), direct); }));
    Settle();
    EXPECT_EQ(Step(), "");
    const std::vector<Bytes> toA = a->Frames();
    EXPECT_EQ(std::ranges::count_if(toA, [](const Bytes& f) { return f[4] == 'M'; }), 1);
    EXPECT_FALSE(std::ranges::any_of(toA, [](const Bytes& f) { return f[4] == 'B'; }));
    EXPECT_FALSE(std::ranges::any_of(c->Frames(), [](const Bytes& f) { return f[4] == 'B'; }));
    EXPECT_EQ(std::ranges::count_if(b->Frames(), [](const Bytes& f) { return f[4] == 'B' || f[4] == 'M'; }), 1);
    EXPECT_TRUE(stranger->Frames().empty());
    EXPECT_EQ(manager.GetGameUserSceneID(8), 9u);
    EXPECT_EQ(manager.GetGameUserCount(), 3u);

    // Sound goes to the users in its speaker's list; that of a speaker without one goes nowhere.
    const Bytes sound = Frame('N', 6, 0, ByteBuilder().U32(2).U32(8000 | 1 << 16).U8(7, 7));
    a->Send(ByteBuilder().Raw(Frame('S', 6, 64, ByteBuilder().U32(0, 2, 7, 0))).Raw(sound));
    c->Send(Frame('N', 8, 0, ByteBuilder().U32(1).U32(8000 | 1 << 16).U8(9)));
    EXPECT_TRUE(Pump([&] { return Holds(b->Frames(), sound); }));
    Settle();
    EXPECT_THAT(game->GetPlayer(6)->GetSoundDiffusionList(), testing::ElementsAre(7u, 0u));
    for (const Peer* peer : {a.get(), b.get(), c.get()})
        EXPECT_EQ(std::ranges::count_if(peer->Frames(), [](const Bytes& f) { return f[4] == 'N'; }),
                  peer == b.get() ? 1 : 0);

    // A second connection may carry the first client's sound only from that client's address.
    const std::unique_ptr<Peer> voice = MakePeer();
    const std::unique_ptr<Peer> impostor = MakePeer();
    ASSERT_TRUE(voice->Connect(session->GetListenPort()));
    ASSERT_TRUE(impostor->Connect(session->GetListenPort(), "127.0.0.2"));
    const Bytes spoken = Frame('N', 6, 0, ByteBuilder().U32(1).U32(8000 | 1 << 16).U8(5));
    impostor->Send(Frame('N', 6, 0, ByteBuilder().U32(1).U32(8000 | 1 << 16).U8(4)));
    voice->Send(spoken);
    EXPECT_TRUE(Pump([&] { return Holds(b->Frames(), spoken); }));
    Settle();
    EXPECT_EQ(std::ranges::count_if(b->Frames(), [](const Bytes& f) { return f[4] == 'N'; }), 2);

    // An object of another engine means nothing here, even when it names one of the host's.
    const uint32_t token = Spawn().IssueToken();
    ByteBuilder withObject;
    withObject.U8(kUserEventKind).U32(0).Str("Main\0"sv).U8(2).U8(9).Str("onObject\0"sv).U8(10).U32(token);
    c->Send(Frame('M', 8, 0, ByteBuilder().U16(withObject.Size()).Raw(withObject)));
    EXPECT_TRUE(Pump([&] { return Step() == "nil"; }));

    // The host's own events: one for a client reaches that client alone, one for its scene the clients in it and
    // the host itself.
    RunScript("user.sendEvent(application.getUser(8), 'Main', 'onPoke') "
              "scene.sendEventToAllUsers(application.getCurrentUserScene(), 'Main', 'onHit')");
    EXPECT_EQ(Step(), "hit");
    const Bytes poke = Frame(kTag, 'M', 0, 8, Record(kUserEventKind, 8, "onPoke", "Main"));
    EXPECT_TRUE(Pump([&] { return Holds(c->Frames(), poke); }));
    for (const auto& [peer, user] : {std::pair(a.get(), 6u), std::pair(b.get(), 7u)}) {
        const Bytes hit = Frame(kTag, 'B', 0, user, Record(kSceneEventKind, sceneA, "onHit", "Main"));
        EXPECT_TRUE(Pump([&] { return Holds(peer->Frames(), hit); })) << user;
    }
    EXPECT_FALSE(std::ranges::any_of(c->Frames(), [](const Bytes& f) { return f[4] == 'B'; }));

    // A client that dies is announced to the others, and leaves the host's game.
    c->Kill();
    const Bytes leave = Frame(kTag, 'S', 8, 2, {});
    EXPECT_TRUE(Pump([&] { return Holds(a->Frames(), leave) && Holds(b->Frames(), leave); }));
    EXPECT_EQ(manager.GetGameUser(8), nullptr);
    EXPECT_EQ(game->GetPlayer(8), nullptr);

    // One that hangs up right after its last words and its leave is heard to the end, and its leave told once.
    const Bytes lastWords = Frame('M', 7, 6, Record(kUserEventKind, 6, "onBye"));
    b->Send(ByteBuilder().Raw(lastWords).Raw(Frame('S', 7, 2, {})));
    b->Command("drop");
    const Bytes left = Frame(kTag, 'S', 7, 2, {});
    EXPECT_TRUE(Pump([&] { return Holds(a->Frames(), left) && manager.GetGameUser(7) == nullptr; }));
    Settle();
    EXPECT_TRUE(Holds(a->Frames(), lastWords));
    EXPECT_EQ(std::ranges::count(a->Frames(), left), 1);
}

// A greeting that claims the host's id, one that another live connection holds, from whatever address, or the id that
// means none, is given a fresh one; the id a client held before is kept when it comes back.
TEST_F(QMBINSessionThreads, AGreetingKeepsItsIdOnlyWhenNobodyElseHoldsIt)
{
    session->CreateServer(ServerProcess::FindFreePort());
    const std::unique_ptr<Peer> first = GreetClient(0, 6, 1);

    const std::unique_ptr<Peer> second = MakePeer();
    ASSERT_TRUE(second->Connect(session->GetListenPort()));
    second->Send(ByteBuilder().Raw(Frame('S', 0, 4, Hello(kKey + 1))).Raw(Frame('S', 0, 4, Hello())));
    EXPECT_TRUE(Pump([&] { return Holds(second->Frames(), Welcome(7, 2)); }));
    // Again: the same id, and no new user.
    second->Send(Frame('S', 3, 4, Hello()));
    EXPECT_TRUE(Pump([&] { return second->Frames().size() == 2; }));
    EXPECT_EQ(second->Frames().back(), Welcome(7, 2));

    // The first one's id, claimed from another address.
    const std::unique_ptr<Peer> elsewhere = GreetClient(6, 8, 3, "127.0.0.2");

    // The first one comes back, from its own address, once it is gone.
    first->Kill();
    EXPECT_TRUE(Pump([&] { return manager.GetGameUser(6) == nullptr; }));
    const std::unique_ptr<Peer> back = GreetClient(6, 6, 3);
    EXPECT_EQ(manager.GetGameUserCount(), 3u);

    // From the same address as its holder, a live id is not to be had either, nor is the id that means none.
    const std::unique_ptr<Peer> twin = GreetClient(6, 9, 4);
    const std::unique_ptr<Peer> none = GreetClient(0xFFFFFFFF, 10, 5);
    EXPECT_EQ(manager.GetGameUser(0xFFFFFFFF), nullptr);

    // After 20 s of silence the host pings each client.
    GetClock().Advance(QMBINConnectionManager::kPingSeconds + 0.1);
    EXPECT_TRUE(Pump([&] {
        return Holds(second->Frames(), Frame(kTag, 'S', 7, 256, {})) &&
               Holds(back->Frames(), Frame(kTag, 'S', 6, 256, {}));
    }));

    // Serving ends fully: the clients are let go, and the own connections are a client's again.
    session->CreateServer(QMBINRequest::kNoPort);
    network.Update();
    EXPECT_FALSE(session->IsServing());
    EXPECT_EQ(session->GetMainRequest()->GetRole(), QMBINRequest::Role::Client);
    EXPECT_EQ(session->GetRequestCount(), 2u);
    EXPECT_EQ(kernel.GetNetworkInfos()->currentSessionStatus, ConnectionStatus::None);
}

// This engine hosts another engine of its own, in the same process, that joins and speaks at once. Both update as fast
// as they can, so that the client's voice connection is made while its main one is being welcomed, again and again.
TEST_F(QMBINSessionThreads, AClientsVoiceConnectionSpeaksForItsUserAndMakesNoOther)
{
    using namespace std::chrono_literals;
    AddUserAI(AIModelWriter("Main").Handler("onHit", "probe.trace('hit')"));
    session->CreateServer(ServerProcess::FindFreePort());
    ASSERT_TRUE(session->IsServing());
    const uint32_t host = manager.GetLocalUserID();
    const uint32_t users = manager.GetGameUserCount();
    const EngineCore::Ref<EngineCore::Game> clientGame = kernel.GetGameFactory()->CreateGame("Session");
    ASSERT_TRUE(clientGame);

    for (int run = 0; run < 12; ++run) {
        SCOPED_TRACE(run);
        GameManager clientManager;
        NetworkManager clientNetwork;
        clientNetwork.Init(nullptr, &clientManager);
        clientManager.SetNetworkManager(&clientNetwork);
        clientManager.SetGame(clientGame.Get());
        QMBINConnectionManager& client = *clientNetwork.GetQMBINManager();
        const auto unpaced = [&](const std::function<bool()>& condition) {
            return Unpaced(
                [&] {
                    network.Update();
                    clientNetwork.Update();
                },
                condition);
        };

        client.SetHost(String("127.0.0.1"), session->GetListenPort());
        ASSERT_TRUE(unpaced([&] { return clientManager.GetLocalUserID() != 0; }));
        const uint32_t id = clientManager.GetLocalUserID();
        // The client lets the host hear it, sends it an event, and speaks on as a microphone does.
        client.GetMainRequest()->AppendMessage(
            ByteBuilder()
                .Raw(Frame(kTag, 'S', id, 64, ByteBuilder().U32(0, 1, host)))
                .Raw(Frame(kTag, 'M', id, host, Record(kUserEventKind, host, "onHit", "Main")))
                .Get());
        const Bytes spoken = Frame(kTag, 'N', id, 0, ByteBuilder().U32(2).U32(8000 | 1 << 16).U8(7, 7));
        EXPECT_TRUE(unpaced([&] {
            if (!client.GetVoiceRequest()->HasPendingSound())
                client.GetVoiceRequest()->AppendSoundMessage(spoken);
            const GameUser* speaker = manager.GetGameUser(id);
            return speaker && speaker->voice;
        }));
        for (int update = 0; update < 100; ++update) {
            network.Update();
            clientNetwork.Update();
            std::this_thread::sleep_for(2ms);
        }

        EXPECT_EQ(clientManager.GetLocalUserID(), id);
        EXPECT_EQ(client.GetMainRequest()->GetUserID(), id);
        EXPECT_EQ(client.GetVoiceRequest()->GetUserID(), id);
        EXPECT_EQ(manager.GetGameUserCount(), users + 1);
        EXPECT_EQ(session->GetRequestCount(), 4u);
        const QMBINRequest* voice = session->FindRequest(id);
        ASSERT_NE(voice, nullptr);
        EXPECT_TRUE(voice->IsVoice());
        EXPECT_NE(session->FindMessageRequest(id), nullptr);
        EXPECT_TRUE(Pump([&] { return Step() == "hit"; }));

        clientNetwork.Shutdown();
        EXPECT_TRUE(Pump([&] { return manager.GetGameUserCount() == users && session->GetRequestCount() == 2; }));
    }
}

// Another engine in this process, as a player on the same machine as the others: its own game, users and network. It
// may hold an id from a session before.
struct EngineClient {
    EngineClient(EngineCore::Ref<EngineCore::Game> own, uint32_t heldID) : game(std::move(own))
    {
        network.Init(nullptr, &manager);
        manager.SetNetworkManager(&network);
        manager.SetGame(game.Get());
        game->Start();
        if (heldID)
            manager.AdoptLocalUserID(heldID);
    }
    ~EngineClient() { network.Shutdown(); }
    QMBINConnectionManager& Session() { return *network.GetQMBINManager(); }
    GamePlayer& Player() { return *game->GetCurrentPlayer(); }

    EngineCore::Ref<EngineCore::Game> game;
    GameManager manager;
    NetworkManager network;
};

// The microphone's voice, as the sound device hands it to whichever user takes it next.
class SharedMicrophone {
public:
    explicit SharedMicrophone(EngineCore::SNDDevice& sound) : m_sound(sound)
    {
        m_sound.UseCaptureInput(MakeOwned<InjectedMicrophone>());
        m_sound.UseLoopbackOutput(kMixRate);
        EXPECT_TRUE(m_sound.Init());
    }
    // Again after a game starts, which stops it.
    void Start()
    {
        EXPECT_TRUE(m_sound.IsDiffusing() || (m_sound.EnableMicrophone(true) && m_sound.StartMicrophoneDiffusion()));
    }
    ~SharedMicrophone() { m_sound.StopRecording(); }
    // A frame of a client whose microphone has captured six bytes of `mark`.
    void Speak(EngineClient& client, uint8_t mark)
    {
        {
            const auto lock = m_sound.LockDiffusionBuffer();
            m_sound.GetDiffusionBuffer().AddData(Bytes(6, mark));
        }
        client.manager.Update();
    }

private:
    EngineCore::SNDDevice& m_sound;
};

// The sound frames among the frames, as (first id, the mark of their samples).
std::vector<std::pair<uint32_t, uint8_t>> Voices(const std::vector<Bytes>& frames)
{
    std::vector<std::pair<uint32_t, uint8_t>> voices;
    for (const Bytes& frame : frames) {
        QMBINFrame read;
        if (ReadFrame(frame, read) != FrameRead::Complete || read.header.kind != QMBINFrameKind::Sound)
            continue;
        const std::optional<SoundPayload> sound = ReadSound(read.payload);
        if (sound && !sound->samples.empty())
            voices.emplace_back(read.header.firstID, sound->samples[0]);
    }
    return voices;
}

// Two players behind one address, who held ids before, join this host one after the other with their microphones on
// from the start. A listener elsewhere, to whom both speak, hears each under the id that the host gave it; and what
// the listener says to one reaches that one alone. Nobody else takes their ids.
TEST_F(QMBINSessionThreads, TwoPlayersBehindOneAddressAreEachHeardAsThemselves)
{
    using namespace std::chrono_literals;
    SharedMicrophone microphone(*kernel.GetSNDDevice());
    session->CreateServer(ServerProcess::FindFreePort());
    ASSERT_TRUE(session->IsServing());
    constexpr uint32_t kListener = 50;
    const std::unique_ptr<Peer> listener = MakePeer();
    ASSERT_TRUE(listener->Connect(session->GetListenPort(), "127.0.0.2"));
    listener->Send(Frame('S', kListener, 4, Hello()));
    ASSERT_TRUE(Pump([&] { return Holds(listener->Frames(), Welcome(kListener, 1)); }));
    const uint32_t users = manager.GetGameUserCount();

    struct Case {
        uint32_t firstHeld, secondHeld; // the ids that the first and the second to join held before
    };
    // The first hosted the second, who was given 6; or both were given 6, each by a host of its own.
    for (const Case test : {Case{0, 6}, Case{6, 0}, Case{6, 6}}) {
        SCOPED_TRACE(testing::Message() << test.firstHeld << " then " << test.secondHeld);
        const size_t before = listener->Frames().size();
        const auto since = [&] {
            const std::vector<Bytes> frames = listener->Frames();
            return std::vector<Bytes>(frames.begin() + std::ptrdiff_t(before), frames.end());
        };
        EngineClient first(MakeGame("First"), test.firstHeld);
        EngineClient second(MakeGame("Second"), test.secondHeld);
        EngineClient* const clients[] = {&first, &second};
        microphone.Start();
        const uint8_t marks[] = {0x11, 0x22};
        for (EngineClient* client : clients) {
            client->Player().AddUserToSoundDiffusionList(kListener);
            client->manager.AddNewGameUser(kListener, 0);
        }
        size_t joined = 0;
        const auto frame = [&] {
            network.Update();
            for (size_t index = 0; index < joined; ++index) {
                microphone.Speak(*clients[index], marks[index]);
                clients[index]->network.Update();
            }
            std::this_thread::sleep_for(1ms);
        };
        const auto until = [&](const std::function<bool()>& condition) { return Unpaced(frame, condition); };
        for (EngineClient* client : clients) {
            client->Session().SetHost(String("127.0.0.1"), session->GetListenPort());
            ++joined;
            // Welcomed: each that has joined holds an id of its own that the host knows.
            ASSERT_TRUE(until([&] {
                const uint32_t firstID = first.manager.GetLocalUserID();
                const uint32_t secondID = second.manager.GetLocalUserID();
                return manager.GetGameUserCount() == users + joined && manager.GetGameUser(firstID) &&
                       (joined == 1 || (firstID != secondID && manager.GetGameUser(secondID)));
            }));
        }
        const uint32_t ids[] = {first.manager.GetLocalUserID(), second.manager.GetLocalUserID()};
        ASSERT_NE(ids[0], ids[1]);
        ASSERT_TRUE(until([&] {
            const auto voices = Voices(since());
            return std::ranges::count(voices, std::pair(ids[0], marks[0])) > 2 &&
                   std::ranges::count(voices, std::pair(ids[1], marks[1])) > 2;
        }));

        // Strangers: sound under the first one's id from elsewhere, and a greeting for the second one's id from the
        // players' own address.
        const std::unique_ptr<Peer> elsewhere = MakePeer();
        ASSERT_TRUE(elsewhere->Connect(session->GetListenPort(), "127.0.0.3"));
        elsewhere->Send(
            Frame('N', ids[0], 0, ByteBuilder().U32(6).U32(8000 | 1 << 16).U8(0x55, 0x55, 0x55, 0x55, 0x55, 0x55)));
        const std::unique_ptr<Peer> twin = MakePeer();
        ASSERT_TRUE(twin->Connect(session->GetListenPort()));
        twin->Send(Frame('S', ids[1], 4, Hello()));
        EXPECT_TRUE(until([&] { return !twin->Frames().empty(); }));
        for (int update = 0; update < 50; ++update)
            frame();
        for (const auto& [speaker, mark] : Voices(since())) {
            EXPECT_EQ(mark, speaker == ids[0] ? marks[0] : marks[1]) << speaker;
            EXPECT_TRUE(speaker == ids[0] || speaker == ids[1]) << speaker;
        }
        ASSERT_FALSE(twin->Frames().empty());
        QMBINFrame welcome;
        ASSERT_EQ(ReadFrame(twin->Frames()[0], welcome), FrameRead::Complete);
        EXPECT_EQ(Command(welcome.header.secondID), Command::Hello);
        EXPECT_NE(welcome.header.firstID, ids[0]);
        EXPECT_NE(welcome.header.firstID, ids[1]);

        // The listener answers each in turn.
        for (size_t index = 0; index < 2; ++index) {
            listener->Send(ByteBuilder()
                               .Raw(Frame('S', kListener, 64, ByteBuilder().U32(0, 1, ids[index])))
                               .Raw(Frame('N', kListener, 0, ByteBuilder().U32(2).U32(8000 | 1 << 16).U8(9, 9))));
            EXPECT_TRUE(until([&] { return clients[index]->manager.GetGameUser(kListener)->voice != nullptr; }));
            for (int update = 0; update < 50; ++update)
                frame();
            EXPECT_EQ(clients[1 - index]->manager.GetGameUser(kListener)->voice != nullptr, index == 1) << index;
        }

        joined = 0;
        first.network.Shutdown();
        second.network.Shutdown();
        twin->Kill();
        elsewhere->Kill();
        EXPECT_TRUE(Pump([&] { return manager.GetGameUserCount() == users; }));
    }
}

// A player whose voice connection spoke before its welcome, under an id that the host gave nobody, quits. The host
// lets it go once, and the others are told once.
TEST_F(QMBINSessionThreads, APlayerWhoSpokeOnlyBeforeItsWelcomeLeavesOnce)
{
    session->CreateServer(ServerProcess::FindFreePort());
    const std::unique_ptr<Peer> other = JoinClient(6, 1, sceneA, "SMS3", 0);
    const uint32_t users = manager.GetGameUserCount();
    const auto client = std::make_unique<EngineClient>(MakeGame("Player"), 0);
    const auto both = [&](const std::function<bool()>& condition) {
        return Pump([&] {
            client->network.Update();
            return condition();
        });
    };
    QMBINRequest& voice = *client->Session().GetVoiceRequest();
    const Bytes early = Frame(kTag, 'N', 40, 0, ByteBuilder().U32(2).U32(8000 | 1 << 16).U8(7, 7));
    client->Session().SetHost(String("127.0.0.1"), session->GetListenPort());
    ASSERT_TRUE(both([&] {
        if (!voice.IsLinked() && !voice.HasPendingSound())
            voice.AppendSoundMessage(early);
        return voice.IsLinked() && client->manager.GetLocalUserID() == 7 && session->GetRequestCount() == 5;
    }));
    ASSERT_NE(manager.GetGameUser(7), nullptr);
    EXPECT_EQ(session->FindRequest(7), session->FindMessageRequest(7)) << "the voice connection took no id";

    // As the player quits: its users go, then its connections.
    client->manager.Reset(false);
    client->network.Shutdown();
    bool back = false;
    EXPECT_TRUE(Pump([&] { return manager.GetGameUser(7) == nullptr && session->GetRequestCount() == 3; }));
    for (int update = 0; update < 200; ++update) {
        network.Update();
        back = back || manager.GetGameUser(7) != nullptr;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_FALSE(back);
    EXPECT_EQ(manager.GetGameUserCount(), users);
    const std::vector<Bytes> told = other->Frames();
    EXPECT_EQ(std::ranges::count(told, Frame(kTag, 'S', 7, 2, {}).Get()), 1);
    EXPECT_EQ(std::ranges::count_if(told, [](const Bytes& f) { return f[4] == 'S' && f[13] == 2; }), 1);
}

// A client of this engine's own that speaks through its microphone loses its main link, which the host's frame above
// 1 MiB cuts, and comes back five seconds later under its id: the voice connection that it left open holds no id of
// its own. The host, whose player for the user is a new one, hears it again once that connection too is made again;
// and so does another host that it is sent to next. Its game told whom it speaks to once, before the first link.
TEST_F(QMBINSessionThreads, AClientThatComesBackOrMovesOnAfterItSpokeIsHeardUnderItsId)
{
    auto& clock = GetClock();
    SharedMicrophone microphone(*kernel.GetSNDDevice());
    session->CreateServer(ServerProcess::FindFreePort());
    ASSERT_TRUE(session->IsServing());
    const uint32_t users = manager.GetGameUserCount();
    EngineClient client(MakeGame("Player"), 0);
    EngineClient elsewhere(MakeGame("Elsewhere"), 0);
    microphone.Start();
    // Both hosts are user 0, which is whom the player speaks to.
    ASSERT_EQ(manager.GetLocalUserID(), 0u);
    ASSERT_EQ(elsewhere.manager.GetLocalUserID(), 0u);
    client.Player().AddUserToSoundDiffusionList(0);
    const auto both = [&](const std::function<bool()>& condition) {
        return Repeat(
            [&] {
                network.Update();
                elsewhere.network.Update();
                microphone.Speak(client, 0x33);
                client.network.Update();
            },
            condition);
    };
    const auto heardBy = [](GameManager& host, uint32_t id) {
        return [&host, id] {
            const GameUser* speaker = host.GetGameUser(id);
            return speaker && speaker->voice;
        };
    };
    client.Session().SetHost(String("127.0.0.1"), session->GetListenPort());
    ASSERT_TRUE(both([&] { return client.manager.GetLocalUserID() != 0; }));
    const uint32_t id = client.manager.GetLocalUserID();
    ASSERT_TRUE(both(heardBy(manager, id)));

    QMBINRequest* served = session->FindMessageRequest(id);
    ASSERT_NE(served, nullptr);
    served->AppendMessage(ByteBuilder().Text("SMS3").U8('S').U32(kMaxFramePayload + 1, id, 4).Get());
    ASSERT_TRUE(both([&] { return manager.GetGameUser(id) == nullptr; }));
    clock.Advance(QMBINConnectionManager::kRetrySeconds + 0.1);
    ASSERT_TRUE(both([&] {
        return manager.GetGameUserCount() == users + 1 && manager.GetGameUser(client.manager.GetLocalUserID());
    }));
    ASSERT_EQ(client.manager.GetLocalUserID(), id);
    EXPECT_TRUE(both([&] {
        clock.Advance(0.5);
        return heardBy(manager, id)();
    }));

    EXPECT_EQ(client.manager.GetLocalUserID(), id);
    EXPECT_EQ(client.Session().GetMainRequest()->GetUserID(), id);
    EXPECT_EQ(manager.GetGameUserCount(), users + 1);
    EXPECT_EQ(session->GetRequestCount(), 4u);
    const QMBINRequest* voice = session->FindRequest(id);
    ASSERT_NE(voice, nullptr);
    EXPECT_TRUE(voice->IsVoice());

    // Another host, which this one's user may not follow: the player leaves it and is heard there.
    elsewhere.Session().SetListenAddress(String("127.0.0.1"));
    elsewhere.Session().CreateServer(ServerProcess::FindFreePort());
    ASSERT_TRUE(elsewhere.Session().IsServing());
    client.Session().SetHost(String("127.0.0.1"), elsewhere.Session().GetListenPort());
    EXPECT_TRUE(both([&] { return manager.GetGameUserCount() == users && session->GetRequestCount() == 2; }));
    EXPECT_TRUE(both(heardBy(elsewhere.manager, client.manager.GetLocalUserID())));
    EXPECT_EQ(client.Player().GetSoundDiffusionList().size(), 1u);
    EXPECT_EQ(elsewhere.Session().GetRequestCount(), 4u);
}

// Streams of frames with bytes changed at random, each from its own client, leave the host serving the next one.
TEST_F(QMBINSessionThreads, DamagedStreamsFromClientsCrashNothing)
{
    AddUserAI(AIModelWriter("Main").Handler("onHit", "probe.trace('hit')"));
    session->CreateServer(ServerProcess::FindFreePort());
    const Bytes stream = ByteBuilder()
                             .Raw(Frame('S', 0, 4, Hello()))
                             .Raw(Frame('S', 0, 1, Join()))
                             .Raw(Frame('S', 0, 16, ByteBuilder().U32(sceneA)))
                             .Raw(Frame('S', 0, 64, ByteBuilder().U32(0, 2, 0, 6)))
                             .Raw(Frame('B', 0, sceneA, Record(kSceneEventKind, sceneA, "onHit", "Main")))
                             .Raw(Frame('M', 0, 0, Record(kUserEventKind, 0, "onHit", "Main")))
                             .Raw(Frame('N', 0, 0, ByteBuilder().U32(4).U32(8000 | 1 << 16).U8(1, 2, 3, 4)))
                             .Raw(Frame('S', 0, 32, {}))
                             .Raw(Frame('S', 0, 256, {}));
    std::mt19937 random(7);
    for (int client = 0; client < 6; ++client) {
        const std::unique_ptr<Peer> peer = MakePeer();
        ASSERT_TRUE(peer->Connect(session->GetListenPort()));
        for (int variant = 0; variant < 4; ++variant) {
            Bytes damaged = stream;
            for (int change = 0; change < 1 + variant * 3; ++change)
                damaged[random() % damaged.size()] = uint8_t(random());
            peer->Send(damaged, 1 + random() % 40);
        }
        Settle();
        Step();
        peer->Command("drop");
    }
    Settle();
    // The host hands out the id after the one taken here.
    const uint32_t next = manager.NewUserID() + 1;
    const std::unique_ptr<Peer> clean = JoinClient(next, manager.GetGameUserCount() + 1, 9, "SMS3", 0);
    EXPECT_TRUE(session->IsServing());
}

// This engine as the client of a server that a Python peer plays.
TEST_F(QMBINSessionThreads, AClientGreetsJoinsAndComesBackAfterADroppedLink)
{
    auto& clock = GetClock();
    const std::unique_ptr<Peer> server = MakePeer();
    ASSERT_TRUE(Choose(*server));
    EngineCore::NetworkInfos& chosen = *kernel.GetNetworkInfos();
    const Bytes hello = Frame(kTag, 'S', 0, 4, Hello());
    EXPECT_TRUE(Pump([&] { return server->Received() == hello; }));

    // The welcome, split after its first byte, gives this user its id; one that counts more sessions than it holds
    // changes nothing.
    server->Send(ByteBuilder()
                     .Raw(Frame('S', 12, 4, ByteBuilder().U32(1).Str("Default\0"sv).U32(3).U8('U').U32(12)))
                     .Raw(Frame('S', 13, 4, ByteBuilder().U32(0xFFFFFFFF).Str("Default\0"sv).U32(3).U8('U').U32(13))),
                 1);
    EXPECT_TRUE(Pump([&] { return chosen.currentServerStatus == ConnectionStatus::Connected; }));
    EXPECT_EQ(manager.GetLocalUserID(), 12u);
    EXPECT_EQ(session->GetMainRequest()->GetUserID(), 12u);
    ASSERT_TRUE(chosen.SelectSession(chosen.currentServerId, "Default"));
    const Bytes join = ByteBuilder().Raw(Frame(kTag, 'S', 12, 1, Join())).Raw(Frame(kTag, 'S', 12, 4, Hello()));
    EXPECT_TRUE(Pump([&] { return server->Received() == ByteBuilder().Raw(hello).Raw(join).Get(); }));
    server->Send(Frame('S', 12, 1, Join()));
    EXPECT_TRUE(Pump([&] { return chosen.currentSessionStatus == ConnectionStatus::Connected; }));

    // An event for the server goes to it while the session is joined.
    RunScript("server.sendEvent(network.getCurrentServer(), 'Main', 'onPing')");
    Step();
    const uint32_t serverID = chosen.currentServerId;
    const Bytes event = Frame(kTag, 'M', 12, serverID, Record(kUserEventKind, serverID, "onPing", "Main"));
    EXPECT_TRUE(Pump([&] { return Holds(SplitFrames(server->Received()), event); }));

    // After 20 s of silence the client pings; the answer 0.2 s later times the round trip.
    ClientCore::ServerInfos& record = *network.GetNetworkInfos().sessionServers.Get(serverID);
    record.meanRoundTrip = 0.4f;
    const size_t before = server->Received().size();
    clock.Advance(QMBINConnectionManager::kPingSeconds + 0.1);
    const Bytes ping = Frame(kTag, 'S', 12, 256, {});
    EXPECT_TRUE(Pump([&] { return server->Received().size() == before + ping.size(); }));
    EXPECT_EQ(SplitFrames(server->Received()).back(), ping);
    clock.Advance(0.2);
    server->Send(Frame('S', 12, 512, {}));
    EXPECT_TRUE(Pump([&] { return record.lastRoundTrip > 0.0f; }));
    EXPECT_NEAR(record.lastRoundTrip, 0.2f, 1e-4f);
    EXPECT_NEAR(record.meanRoundTrip, 0.3f, 1e-4f);
    EXPECT_NEAR(chosen.averagePingDelay, 0.3f, 1e-4f);

    // The link drops: five seconds later the client is back, greets, joins and says where it is. The clock moves
    // only once the loss is counted, so that the wait for the retry has begun.
    const QMBINRequest& main = *session->GetMainRequest();
    server->Command("drop");
    EXPECT_TRUE(Pump([&] { return !main.IsLinked() && main.GetFailureCount() == 1; }));
    clock.Advance(QMBINConnectionManager::kRetrySeconds + 0.1);
    const Bytes again = ByteBuilder()
                            .Raw(Frame(kTag, 'S', 12, 4, Hello()))
                            .Raw(Frame(kTag, 'S', 12, 1, Join()))
                            .Raw(Frame(kTag, 'S', 12, 4, Hello()))
                            .Raw(SceneChanged(12, sceneA));
    EXPECT_TRUE(Pump([&] {
        const Bytes received = server->Received();
        return received.size() >= again.size() && Bytes(received.end() - again.size(), received.end()) == again;
    }));
    EXPECT_EQ(chosen.currentSessionStatus, ConnectionStatus::Connected);

    // With the server gone for good, two more tries fail and the client gives up.
    server->Command("unlisten");
    server->Command("drop");
    for (uint32_t attempt = 1; attempt <= 3; ++attempt) {
        EXPECT_TRUE(Pump([&] { return !main.IsLinked() && main.GetFailureCount() == attempt; })) << attempt;
        clock.Advance(QMBINConnectionManager::kRetrySeconds + 0.1);
    }
    EXPECT_TRUE(Pump([&] { return chosen.currentServerStatus == ConnectionStatus::None; }));
    EXPECT_TRUE(session->GetMainRequest()->HasGivenUp());
}

// A server sends one bad frame, then behaves. The link is lost, cut by the client or by the server, and five seconds
// later the client is back, greeting and joining again for its own user on its main connection.
TEST_F(QMBINSessionThreads, AClientComesBackFiveSecondsAfterAServersBadFrame)
{
    struct Case {
        const char* name;
        Bytes bad;
        bool serverDrops; // else the client drops the link itself
        uint32_t user;    // whom the client speaks for afterwards
    };
    const Bytes voice = Frame('N', 5, 0, ByteBuilder().U32(4).U32(8000 | 1 << 16).U8(1, 2, 3, 4));
    const Case cases[] = {
        {"a frame above 1 MiB", ByteBuilder().Text("SMS3").U8('S').U32(kMaxFramePayload + 1, 12, 4).Get(), false, 12},
        // A welcome whose id was changed to 0, then another user's voice, which the main connection must not take as
        // its own.
        {"a welcome giving 0, then a voice",
         ByteBuilder()
             .Raw(Frame('S', 0, 4, ByteBuilder().U32(1).Str("Default\0"sv).U32(2).U8('U').U32(12)))
             .Raw(voice)
             .Get(),
         true, 0},
    };
    auto& clock = GetClock();
    EngineCore::NetworkInfos& chosen = *kernel.GetNetworkInfos();
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::unique_ptr<Peer> server = MakePeer();
        ASSERT_TRUE(Connect(*server));
        ASSERT_TRUE(chosen.SelectSession(chosen.currentServerId, "Default"));
        ASSERT_TRUE(Pump([&] { return Holds(server->Frames(), Frame(kTag, 'S', 12, 1, Join())); }));
        server->Send(Frame('S', 12, 1, Join()));
        ASSERT_TRUE(Pump([&] { return chosen.currentSessionStatus == ConnectionStatus::Connected; }));

        const QMBINRequest& main = *session->GetMainRequest();
        server->Send(test.bad);
        Settle();
        if (test.serverDrops)
            server->Command("drop");
        ASSERT_TRUE(Pump([&] { return !main.IsLinked() && main.GetFailureCount() == 1; }));
        const size_t heard = server->Received().size();
        clock.Advance(QMBINConnectionManager::kRetrySeconds - 0.5);
        Settle();
        EXPECT_EQ(server->Received().size(), heard) << "back before five seconds";

        clock.Advance(0.6);
        const auto since = [&] {
            const Bytes received = server->Received();
            return SplitFrames(Bytes(received.begin() + std::ptrdiff_t(heard), received.end()));
        };
        EXPECT_TRUE(Pump([&] { return since().size() >= 2; }));
        const std::vector<Bytes> again = since();
        ASSERT_GE(again.size(), 2u);
        EXPECT_EQ(again[0], Frame(kTag, 'S', test.user, 4, Hello()).Get());
        QMBINFrame join;
        ASSERT_EQ(ReadFrame(again[1], join), FrameRead::Complete);
        EXPECT_EQ(join.header.kind, QMBINFrameKind::System);
        EXPECT_EQ(join.header.firstID, test.user);
        EXPECT_EQ(Command(join.header.secondID), Command::JoinSession);
        EXPECT_FALSE(session->GetMainRequest()->IsVoice());

        server->Send(Welcome(12, 1));
        EXPECT_TRUE(Pump([&] { return manager.GetLocalUserID() == 12; }));
        EXPECT_EQ(session->GetMainRequest()->GetUserID(), 12u);
        EXPECT_TRUE(session->GetMainRequest()->IsLinked());
        EXPECT_EQ(chosen.currentSessionStatus, ConnectionStatus::Connected);
        RunScript("network.disconnect()");
        network.Update();
    }
}

// A welcome that lists the sessions but gives no id connects all the same, and scripts see its sessions.
TEST_F(QMBINSessionThreads, AWelcomeWithoutAnIdConnectsAndListsItsSessions)
{
    const std::unique_ptr<Peer> server = MakePeer();
    ASSERT_TRUE(Choose(*server));
    EngineCore::NetworkInfos& chosen = *kernel.GetNetworkInfos();
    const uint32_t localID = manager.GetLocalUserID();
    server->Send(Frame('S', 12, 4, ByteBuilder().U32(1).Str("Lobby\0"sv).U32(3)));
    EXPECT_TRUE(Pump([&] { return chosen.currentServerStatus == ConnectionStatus::Connected; }));
    const EngineCore::ServerInfos* listed = chosen.servers.Get(chosen.currentServerId);
    ASSERT_NE(listed, nullptr);
    ASSERT_NE(listed->sessions.Get(Crc32::Compute("Lobby")), nullptr);
    EXPECT_EQ(listed->sessions.Get(Crc32::Compute("Lobby"))->userCount, 3u);
    EXPECT_EQ(manager.GetLocalUserID(), localID);
    EXPECT_EQ(session->GetMainRequest()->GetUserID(), localID);
}

// A client sent to another server before it has read the first one's welcome waits for the second one's: it takes
// neither the first one's id nor its word that it may speak.
TEST_F(QMBINSessionThreads, AClientSentElsewhereWaitsForTheNewServersWelcome)
{
    const std::unique_ptr<Peer> first = MakePeer();
    const std::unique_ptr<Peer> second = MakePeer();
    ASSERT_TRUE(second->Listen());
    ASSERT_TRUE(Choose(*first));
    const uint32_t held = manager.GetLocalUserID();
    // Read by the connection, and not yet by the main thread.
    SendUnread(*first, Welcome(12, 1));
    session->SetHost(String("127.0.0.1"), second->GetPort());
    ASSERT_TRUE(Pump([&] { return !second->Received().empty(); }));
    Settle();
    EXPECT_FALSE(session->CanSpeak());
    EXPECT_EQ(manager.GetLocalUserID(), held);
    EXPECT_EQ(second->Frames().at(0), Frame(kTag, 'S', held, 4, Hello()).Get());

    second->Send(Welcome(20, 1));
    EXPECT_TRUE(Pump([&] { return manager.GetLocalUserID() == 20; }));
    EXPECT_TRUE(session->CanSpeak());
}

// A player of this engine's own who speaks all along, as a microphone does, and lets user 3 hear it: the client of a
// server that a peer plays, which is told whom the player speaks to.
class SpeakingPlayer {
public:
    static constexpr uint32_t kListener = 3;

    SpeakingPlayer(EngineCore::SNDDevice& sound, EngineCore::Ref<EngineCore::Game> game, Peer& server)
        : m_microphone(sound), m_client(std::move(game), 0), m_server(server)
    {
        m_microphone.Start();
        m_client.Player().AddUserToSoundDiffusionList(kListener);
        m_list = Frame(m_client.Session().GetWriterTag(), 'S', 12, 64, ByteBuilder().U32(0, 1, kListener));
    }
    // Updates the client, which speaks each time, until the condition holds or five seconds have passed.
    bool Speaking(const std::function<bool()>& condition)
    {
        return Repeat(
            [this] {
                m_microphone.Speak(m_client, 0x44);
                m_client.network.Update();
            },
            condition);
    }
    // Points the client at the server, which welcomes its greeting with the id 12: the server is told the list once.
    testing::AssertionResult Welcomed()
    {
        m_client.Session().SetHost(String("127.0.0.1"), m_server.GetPort());
        if (!Speaking([&] { return !m_server.Received().empty(); }))
            return testing::AssertionFailure() << "no greeting";
        m_server.Send(Welcome(12, 1));
        if (!Speaking([&] { return Lists() == 1u; }))
            return testing::AssertionFailure() << "the list was sent " << Lists() << " times after the welcome";
        return testing::AssertionSuccess();
    }
    // How many times the server was told whom user 12 speaks to.
    size_t Lists() const { return size_t(std::ranges::count(m_server.Frames(), m_list)); }

private:
    SharedMicrophone m_microphone;
    EngineClient m_client;
    Peer& m_server;
    Bytes m_list;
};

// A server that makes its player for a user when the user joins, not when it greets, hears the list of a player who
// speaks all along: the list goes again after the welcome and after the join, once each, and not with every frame.
TEST_F(QMBINSessionThreads, AServerHearsTheListOfWhoHearsAClientAfterItsWelcomeAndItsJoin)
{
    const std::unique_ptr<Peer> server = MakePeer();
    ASSERT_TRUE(server->Listen());
    SpeakingPlayer player(*kernel.GetSNDDevice(), MakeGame("Player"), *server);
    ASSERT_TRUE(player.Welcomed());
    server->Send(Frame('S', 12, 1, Join()));
    EXPECT_TRUE(player.Speaking([&] { return player.Lists() == 2u; }));
    for (int frame = 0; frame < 100; ++frame)
        player.Speaking([] { return true; });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(player.Lists(), 2u);
}

// A server that makes its player for a user who greets with an id of its own only when the user enters a scene, and
// tells the user so, hears the list then: the client that greets under the id held from before joins no session.
TEST_F(QMBINSessionThreads, AServerHearsTheListOfWhoHearsAClientOnceItTellsItTheClientsScene)
{
    const std::unique_ptr<Peer> server = MakePeer();
    ASSERT_TRUE(server->Listen());
    SpeakingPlayer player(*kernel.GetSNDDevice(), MakeGame("Player"), *server);
    ASSERT_TRUE(player.Welcomed());
    server->Send(Frame('S', 12, 16, ByteBuilder().U32(9)));
    EXPECT_TRUE(player.Speaking([&] { return player.Lists() == 2u; }));
}

// A welcome that the main thread had not read yet when the link dropped came on the old link: the greeting on the new
// one asks for the id that it gave, and the client speaks only once the new link's welcome has come.
TEST_F(QMBINSessionThreads, AWelcomeLeftUnreadOnALostLinkIsReadBeforeTheNextGreeting)
{
    const std::unique_ptr<Peer> server = MakePeer();
    ASSERT_TRUE(Choose(*server));
    const Bytes hello = Frame(kTag, 'S', 0, 4, Hello());
    ASSERT_TRUE(Pump([&] { return server->Received() == hello; }));

    // Read by the connection, and not by the main thread, which only runs again once the link is made anew.
    SendUnread(*server, Welcome(12, 1));
    ASSERT_TRUE(DropAndRetry(*server));
    ASSERT_TRUE(WaitFor([&] { return session->GetMainRequest()->IsLinked(); }));
    ASSERT_TRUE(Pump([&] { return server->Frames().size() >= 2; }));
    EXPECT_EQ(server->Frames().at(1), Frame(kTag, 'S', 12, 4, Hello()).Get());
    Settle();
    EXPECT_FALSE(session->CanSpeak());
    EXPECT_EQ(manager.GetLocalUserID(), 12u);

    server->Send(Welcome(12, 1));
    EXPECT_TRUE(Pump([&] { return session->CanSpeak(); }));
    EXPECT_EQ(manager.GetLocalUserID(), 12u);
}

// What the new link brings before the client has greeted on it is the new server's word, heard after the greeting:
// the greeting asks for the id of the welcome that the old link left unread, and the new one's welcome counts.
TEST_F(QMBINSessionThreads, WhatANewLinkBringsBeforeTheGreetingIsReadAfterIt)
{
    const std::unique_ptr<Peer> server = MakePeer();
    ASSERT_TRUE(Choose(*server));
    ASSERT_TRUE(Pump([&] { return server->Received() == Frame(kTag, 'S', 0, 4, Hello()).Get(); }));

    // Neither welcome is read by the main thread until the link is made anew.
    SendUnread(*server, Welcome(12, 1));
    ASSERT_TRUE(DropAndRetry(*server));
    ASSERT_TRUE(LinkMade());
    SendUnread(*server, Welcome(20, 2));

    ASSERT_TRUE(Pump([&] { return server->Frames().size() >= 2; }));
    EXPECT_EQ(server->Frames().at(1), Frame(kTag, 'S', 12, 4, Hello()).Get());
    EXPECT_TRUE(Pump([&] { return session->CanSpeak(); }));
    EXPECT_EQ(manager.GetLocalUserID(), 20u);
}

uint32_t LoopbackAddress(void*)
{
    return htonl(INADDR_LOOPBACK);
}

// The connection thread has made a new link and said so, and before the main thread has heard of it, the main thread
// stops that thread for something that keeps the link. Once the thread runs again, the client greets on the link,
// once, and is welcomed.
TEST_F(QMBINSessionThreads, AClientGreetsOnceOnALinkThatItKeepsWhileTheConnectionThreadStops)
{
    struct Case {
        const char* name;
        std::function<void(Peer&)> keep;
    };
    const Case cases[] = {
        {"the same server named again", [&](Peer& server) { session->SetHost(String("127.0.0.1"), server.GetPort()); }},
        {"a server asked for on a port that is taken",
         [&](Peer& server) {
             session->CreateServer(server.GetPort());
             EXPECT_FALSE(session->IsServing());
         }},
        {"a search among the host's peers, which it has not",
         [&](Peer&) {
             session->SetDiscoveryAddressSource({&LoopbackAddress, nullptr});
             session->SearchServers(QMBINRequest::kPeerPort);
         }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const uint32_t held = manager.GetLocalUserID();
        const std::unique_ptr<Peer> server = MakePeer();
        ASSERT_TRUE(server->Listen());
        session->SetHost(String("127.0.0.1"), server->GetPort());
        ASSERT_TRUE(LinkMade());
        test.keep(*server);
        EXPECT_TRUE(Pump([&] { return !server->Received().empty(); }));
        Settle();
        EXPECT_EQ(server->Frames(), std::vector<Bytes>{Frame(kTag, 'S', held, 4, Hello()).Get()});
        server->Send(Welcome(12, 1));
        EXPECT_TRUE(Pump([&] { return session->CanSpeak(); }));
        EXPECT_EQ(manager.GetLocalUserID(), 12u);
    }
}

// On a link made again after a drop the client greets and says where it is, once, also when the same server is named
// again before the main thread has heard of the link. A link that it leaves before it heard of it is not greeted for:
// the next server hears the client's first greeting alone, once.
TEST_F(QMBINSessionThreads, AClientGreetsOnceOnALinkMadeAgainAndNeverForALinkItLeft)
{
    const std::unique_ptr<Peer> server = MakePeer();
    const std::unique_ptr<Peer> next = MakePeer();
    ASSERT_TRUE(server->Listen());
    ASSERT_TRUE(next->Listen());
    session->SetHost(String("127.0.0.1"), server->GetPort());
    ASSERT_TRUE(Pump([&] { return !server->Received().empty(); }));
    server->Send(Welcome(12, 1));
    ASSERT_TRUE(Pump([&] { return session->CanSpeak(); }));

    const Bytes hello = Frame(kTag, 'S', 12, 4, Hello());
    ASSERT_TRUE(DropAndRetry(*server));
    ASSERT_TRUE(LinkMade());
    session->SetHost(String("127.0.0.1"), server->GetPort());
    EXPECT_TRUE(Pump([&] { return server->Frames().size() >= 3; }));
    Settle();
    EXPECT_EQ(server->Frames(),
              (std::vector<Bytes>{Frame(kTag, 'S', 0, 4, Hello()).Get(), hello, SceneChanged(12, sceneA)}));

    ASSERT_TRUE(DropAndRetry(*server));
    ASSERT_TRUE(LinkMade());
    session->SetHost(String("127.0.0.1"), next->GetPort());
    ASSERT_TRUE(LinkMade());
    EXPECT_TRUE(Pump([&] { return !next->Received().empty(); }));
    Settle();
    EXPECT_EQ(next->Frames(), std::vector<Bytes>{hello});
    EXPECT_EQ(server->Frames().size(), 3u);
}

// A client gives up on its server, and before the main thread has heard of it a server cannot be made: the client
// shows no server all the same.
TEST_F(QMBINSessionThreads, AClientThatGaveUpShowsNoServerAlsoWhenAServerCouldNotBeMadeMeanwhile)
{
    const std::unique_ptr<Peer> server = MakePeer();
    const std::unique_ptr<Peer> taken = MakePeer();
    ASSERT_TRUE(taken->Listen());
    ASSERT_TRUE(Connect(*server));

    QMBINRequest& main = *session->GetMainRequest();
    server->Command("unlisten");
    server->Command("drop");
    // Each failure counted before the clock moves past its retry.
    for (uint32_t failures = 1; failures <= QMBINConnectionManager::kMaxReconnects + 1; ++failures) {
        ASSERT_TRUE(WaitFor([&] { return main.GetFailureCount() == failures; })) << failures;
        GetClock().Advance(QMBINConnectionManager::kRetrySeconds + 0.1);
    }
    ASSERT_TRUE(WaitFor([&] { return main.HasGivenUp() && !session->IsRunning(); }));
    session->CreateServer(taken->GetPort());
    EXPECT_FALSE(session->IsServing());
    EXPECT_TRUE(Pump([&] { return kernel.GetNetworkInfos()->currentServerStatus == ConnectionStatus::None; }));
}

// A server's frames, each round damaged as the pack's files are: its welcome, another user's arrival, a message, a
// scene event, that user's voice, a pong and the user's leaving. After each round the link drops, and the client,
// standing, comes back or is sent back.
TEST_F(QMBINSessionThreads, DamagedStreamsFromAServerCrashNothing)
{
    AddUserAI(AIModelWriter("Main").Handler("onHit", "probe.trace('hit')"));
    std::vector<int16_t> tone(1600);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = int16_t(8000 * std::sin(0.2 * double(i)));
    EngineCore::Buffer voice;
    EngineCore::VoiceCodec::State state;
    ASSERT_TRUE(EngineCore::VoiceCodec::Encode(
        state, {reinterpret_cast<const uint8_t*>(tone.data()), tone.size() * sizeof(int16_t)}, voice));
    const Bytes stream =
        ByteBuilder()
            .Raw(Frame('S', 12, 4, ByteBuilder().U32(1).Str("Default\0"sv).U32(2).U8('U').U32(12)))
            .Raw(Frame('S', 5, 16, ByteBuilder().U32(sceneA)))
            .Raw(Frame('M', 5, 12, Record(kUserEventKind, 12, "onHit", "Main")))
            .Raw(Frame('B', 5, sceneA, Record(kSceneEventKind, sceneA, "onHit", "Main")))
            .Raw(Frame('N', 5, 12, ByteBuilder().U32(voice.GetSize()).U32(8000 | 1 << 16).Raw(Of(voice))))
            .Raw(Frame('S', 12, 512, {}))
            .Raw(Frame('S', 5, 2, {}));

    const std::unique_ptr<Peer> server = MakePeer();
    ASSERT_TRUE(Choose(*server));
    EngineCore::NetworkInfos& chosen = *kernel.GetNetworkInfos();
    const std::string name = NameOf(*server);
    auto& clock = GetClock();
    const uint32_t first = Damage::FirstRound();
    for (uint32_t round = first; round - first < Damage::RoundCount(); ++round) {
        std::mt19937 random(round);
        Bytes damaged = stream;
        Damage::Apply(round, damaged, random);
        server->Send(damaged, 64 + random() % 512);
        Settle();
        Step();

        const size_t heard = server->Received().size();
        server->Command("drop");
        Settle();
        clock.Advance(QMBINConnectionManager::kRetrySeconds + 0.1);
        // The retries run on the engine's clock. A client that the frames sent away is sent back, as a script would.
        const auto back = [&] {
            return Pump([&] {
                clock.Advance(0.05);
                return server->Received().size() > heard;
            });
        };
        if (!back()) {
            // Only a server that said this user left keeps it away.
            ASSERT_FALSE(session->GetMainRequest()->HasRemoteHost()) << "round " << round << " lost the link";
            chosen.SelectServer(name);
            ASSERT_TRUE(back()) << "round " << round << " lost the link";
        }
    }
}

// A server that says this user left lets it go; another user who leaves only leaves the game.
TEST_F(QMBINSessionThreads, AClientToldThatItLeftDisconnects)
{
    const std::unique_ptr<Peer> server = MakePeer();
    ASSERT_TRUE(Choose(*server));
    EngineCore::NetworkInfos& chosen = *kernel.GetNetworkInfos();
    server->Send(ByteBuilder()
                     .Raw(Frame('S', 12, 4, ByteBuilder().U32(1).Str("Default\0"sv).U32(2).U8('U').U32(12)))
                     .Raw(Frame('S', 5, 16, ByteBuilder().U32(9))));
    EXPECT_TRUE(Pump([&] { return manager.GetGameUserSceneID(5) == 9; }));
    EXPECT_NE(game->GetPlayer(5), nullptr);
    server->Send(Frame('S', 5, 2, {}));
    EXPECT_TRUE(Pump([&] { return manager.GetGameUser(5) == nullptr; }));
    EXPECT_EQ(game->GetPlayer(5), nullptr);
    EXPECT_TRUE(session->GetMainRequest()->IsLinked());

    server->Send(Frame('S', 12, 2, {}));
    EXPECT_TRUE(Pump([&] { return !session->GetMainRequest()->IsLinked(); }));
    EXPECT_FALSE(session->GetMainRequest()->HasRemoteHost());
    EXPECT_EQ(chosen.currentServerStatus, ConnectionStatus::None);
}

} // namespace
} // namespace Corvane::Testing
