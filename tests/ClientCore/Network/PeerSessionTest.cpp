// Sessions of the binary protocol that this engine hosts or joins over the host's peer sessions, with devices of an
// in-process session bus stepped by the test; and the local-network search reached through the kernel.
#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Messaging/QMBINFrame.h"
#include "ClientCore/Network/NetworkManager.h"
#include "ClientCore/Network/Peer/BluetoothController.h"
#include "ClientCore/Network/Peer/PeerTransport.h"
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Sound/SNDConverterThread.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "QMBINTesting.h"
#include "support/GameFixture.h"
#include "support/InjectedMicrophone.h"
#include "support/PeerSessionBus.h"
#include "support/ServerProcess.h"

#include <arpa/inet.h>
#include <chrono>
#include <list>
#include <thread>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;
using Role = QMBINRequest::Role;
using Command = QMBINCommand;

constexpr uint32_t kKey = 0x9EE4;
constexpr uint32_t kWelcomed = 12;
constexpr uint16_t kVoiceRate = 8000;
const std::vector<int16_t> kTone(kVoiceRate, 3000);

struct SystemFrame {
    uint32_t user = 0;
    uint32_t command = 0;
};

std::vector<SystemFrame> SystemFrames(const Buffer& stream)
{
    std::vector<SystemFrame> frames;
    for (uint32_t at = 0; const std::optional<uint32_t> start = FindFrame(stream, at);) {
        QMBINFrame frame;
        if (ReadFrame(stream.GetBytes().subspan(*start), frame) != FrameRead::Complete)
            break;
        if (frame.header.kind == QMBINFrameKind::System)
            frames.push_back({frame.header.firstID, frame.header.secondID});
        at = *start + kFrameHeaderSize + frame.header.length;
    }
    return frames;
}

// A device that is not this engine: its controller, and a request that the test steps.
struct Guest final : PeerTransportOwner, QMBINEndpoint {
    ClientCore::NetworkInfos* GetPeerNetworkInfos() override { return &infos; }
    const MessageBuilder_QMBIN::FrameContext& GetFrameContext() const override { return context; }
    bool AcceptsApplicationKey(uint32_t) const override { return true; }
    Owned<Transport> MakeTransport(TransportMode, const String& host, uint16_t) override
    {
        return PeerTransportConnect(controller.get(), host);
    }
    Owned<Transport> MakeListener(TransportMode, uint16_t port) override
    {
        return PeerTransportListen(controller.get(), port);
    }

    ClientCore::NetworkInfos infos;
    MessageBuilder_QMBIN::FrameContext context;
    Owned<BluetoothController> controller;
    Owned<QMBINRequest> request;
    Buffer received; // system frames
    Buffer sound;    // sound frames
};

class PeerSessionThreads : public GameFixture {
protected:
    PeerSessionThreads()
    {
        const Authoring::GameWriter file{.name = "Peers", .applicationID = kKey};
        WriteText(home / file.GetPath(), file.Build());
        game->Stop();
        game = kernel.GetGameFactory()->CreateGame(file.name);
        manager.SetNetworkManager(&network);
        manager.InitGame(game, "");
        network.Init(&kernel, &manager);
        session = network.GetQMBINManager();
    }
    void TearDown() override { network.Shutdown(); }

    Guest& AddGuest(const std::string& name)
    {
        Guest& guest = guests.emplace_back();
        EXPECT_TRUE(PeerTransportAvailable(guest.controller, guest, &bus.AddDevice(name)));
        return guest;
    }

    // Frames of the engine and pumps of the bus, with the guests' requests stepped, until the condition holds or
    // five seconds have passed.
    bool Run(const std::function<bool()>& condition)
    {
        for (int attempt = 0; attempt < 2500; ++attempt) {
            bus.Pump();
            network.Update();
            manager.Update();
            kernel.GetSNDDevice()->Update({});
            for (Guest& guest : guests) {
                if (guest.request && guest.request->IsLinked() && guest.request->ReceiveStep()) {
                    guest.received.AddData(guest.request->Fetch().system.GetBytes());
                    guest.sound.AddData(guest.request->Fetch().sound.GetBytes());
                    guest.request->Fetch().Empty();
                    guest.request->SendStep();
                }
            }
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // The guest finds the host, connects and greets it.
    void Join(Guest& guest)
    {
        guest.infos.networkStatus = ClientCore::NetworkStatus::Pending;
        PeerTransportSearch(guest.controller.get(), 0);
        ASSERT_TRUE(Run([&] { return guest.infos.networkStatus == ClientCore::NetworkStatus::SearchFinished; }));
        const ClientCore::ServerInfos* server = guest.infos.sessionServers.Get(Crc32::Compute("Host"));
        ASSERT_NE(server, nullptr);
        EXPECT_EQ(server->port, 0);
        guest.request = MakeOwned<QMBINRequest>({}, guest, Role::Client, TransportMode::PeerSession);
        guest.request->SetHost(server->address, 0);
        ASSERT_TRUE(guest.request->SendStep());
        guest.request->QueueGreeting(Frame("SMN3", 'S', 0, uint32_t(Command::Hello), ByteBuilder().U32(kKey)).Get());
        ASSERT_TRUE(guest.request->SendStep());
    }

    // A device that the engine finds by a search through the kernel, joins over the peer session, and is welcomed by
    // as kWelcomed. Its listener stays in `listener`.
    Guest& JoinBareHost()
    {
        session->SetPeerSessionProvider(&bus.AddDevice("Guest"));
        Guest& host = AddGuest("Host");
        listener = MakeOwned<QMBINRequest>({}, host, Role::Listener, TransportMode::PeerSession);
        EXPECT_TRUE(listener->Listen(0));

        kernel.SearchForServers(0);
        EXPECT_TRUE(
            Run([&] { return network.GetNetworkInfos().networkStatus == ClientCore::NetworkStatus::SearchFinished; }));
        const uint32_t id = Crc32::Compute("Host");
        const ClientCore::ServerInfos* server = network.GetNetworkInfos().sessionServers.Get(id);
        if (!server) {
            ADD_FAILURE() << "no server found";
            return host;
        }
        EXPECT_EQ(server->port, 0);
        EXPECT_EQ(server->address, bus.FindPeer("Host"));
        EXPECT_NE(kernel.GetNetworkInfos()->servers.Get(id), nullptr);

        session->SetHost(server->address, 0);
        Owned<Transport> accepted;
        uint32_t address = 0;
        EXPECT_TRUE(Run([&] { return (accepted = listener->Accept(address)) != nullptr; }));
        host.request = MakeOwned<QMBINRequest>({}, host, Role::ServedClient, TransportMode::PeerSession);
        host.request->Adopt(std::move(accepted), address);
        EXPECT_TRUE(Run([&] { return !SystemFrames(host.received).empty(); }));

        using namespace std::string_view_literals;
        host.request->Bind(kWelcomed);
        host.request->AppendMessage(Frame('S', kWelcomed, uint32_t(Command::Hello),
                                          ByteBuilder().U32(1).Str("Default\0"sv).U32(2).U8('U').U32(kWelcomed))
                                        .Get());
        EXPECT_TRUE(Run([&] { return manager.GetLocalUserID() == kWelcomed; }));
        return host;
    }

    // The local user's microphone, diffused at 8000 Hz.
    InjectedMicrophone& StartDiffusion()
    {
        SNDDevice& sound = *kernel.GetSNDDevice();
        Owned<InjectedMicrophone> input = MakeOwned<InjectedMicrophone>();
        InjectedMicrophone& microphone = *input;
        sound.UseCaptureInput(std::move(input));
        sound.UseLoopbackOutput(22050);
        EXPECT_TRUE(sound.Init());
        sound.SetMicrophoneRate(kVoiceRate);
        EXPECT_TRUE(sound.EnableMicrophone(true));
        sound.SetRecordingQuality(0.5f);
        EXPECT_TRUE(sound.StartMicrophoneDiffusion());
        return microphone;
    }

    // The user id of the host's welcome, or 0 while there is none.
    static uint32_t WelcomedAs(const Guest& guest)
    {
        for (const SystemFrame& frame : SystemFrames(guest.received)) {
            if (frame.command == uint32_t(Command::Hello) && frame.user != 0)
                return frame.user;
        }
        return 0;
    }

    PeerSessionBus bus;
    std::list<Guest> guests;
    NetworkManager network;
    GameManager manager;
    QMBINConnectionManager* session = nullptr;
    Owned<QMBINRequest> listener;
};

TEST_F(PeerSessionThreads, WithoutThePlayersPeerSessionsAServerOnPort0StopsServing)
{
    EXPECT_TRUE(log.Contains("===== BluetoothController not available ====="));
    session->CreateServer(0);
    EXPECT_FALSE(session->IsServing());
    EXPECT_EQ(session->GetTransportMode(), TransportMode::Sockets);
}

TEST_F(PeerSessionThreads, AHostTakesEachPeerAndTellsTheOthersWhenOneLeaves)
{
    session->SetPeerSessionProvider(&bus.AddDevice("Host"));
    session->CreateServer(0);
    ASSERT_TRUE(session->IsServing());
    EXPECT_EQ(session->GetTransportMode(), TransportMode::PeerSession);

    Guest& first = AddGuest("First");
    Guest& second = AddGuest("Second");
    Join(first);
    Join(second);
    ASSERT_TRUE(Run([&] { return WelcomedAs(first) && WelcomedAs(second); }));
    const uint32_t leaving = WelcomedAs(second);
    EXPECT_NE(WelcomedAs(first), leaving);
    EXPECT_EQ(manager.GetGameUserSceneID(leaving), 0u);
    const uint32_t users = manager.GetGameUserCount();

    second.request->SetHost(String(), QMBINRequest::kNoPort);
    const auto told = [&] {
        return std::ranges::any_of(SystemFrames(first.received), [&](const SystemFrame& frame) {
            return frame.command == uint32_t(Command::LeaveSession) && frame.user == leaving;
        });
    };
    EXPECT_TRUE(Run(told));
    EXPECT_EQ(manager.GetGameUserCount(), users - 1);
    first.request.reset();
    second.request.reset();
}

TEST_F(PeerSessionThreads, AClientFindsAServerPeerThroughTheKernelGreetsItInPeerModeAndHearsItsUsers)
{
    Guest& host = JoinBareHost();
    EXPECT_EQ(SystemFrames(host.received)[0].command, uint32_t(Command::Hello));
    EXPECT_EQ(session->GetMainRequest()->GetTransportMode(), TransportMode::PeerSession);

    // The host tells the client of user 9 in scene 3, and passes on 9's voice.
    host.request->AppendMessage(Frame('S', 9, uint32_t(Command::SceneChanged), ByteBuilder().U32(3)).Get());
    host.request->AppendSoundMessage(
        Frame('N', 9, 0, ByteBuilder().U32(4).U32(8000 | 1 << 16).U8(0x55, 0, 0, 0)).Get());
    ASSERT_TRUE(Run([&] {
        const GameUser* speaker = manager.GetGameUser(9);
        return speaker && speaker->voice;
    }));
    EXPECT_EQ(manager.GetGameUserSceneID(9), 3u);
    EXPECT_EQ(manager.GetGameUser(9)->voice->GetSampleRate(), 8000);

    // The local user's record going is that user leaving.
    manager.RemoveGameUserByID(kWelcomed);
    const auto left = [&] {
        return std::ranges::any_of(SystemFrames(host.received), [](const SystemFrame& frame) {
            return frame.command == uint32_t(Command::LeaveSession) && frame.user == kWelcomed;
        });
    };
    EXPECT_TRUE(Run(left));
    host.request.reset();
    listener.reset();
}

TEST_F(PeerSessionThreads, AClientSendsTheMicrophonesVoiceToItsServerOnlyWhileSomeoneIsToHearIt)
{
    SNDDevice& sound = *kernel.GetSNDDevice();
    InjectedMicrophone& microphone = StartDiffusion();
    Guest& host = JoinBareHost();

    // Nobody is to hear it: what the microphone says goes nowhere, and is not kept.
    ASSERT_TRUE(microphone.Inject(kTone));
    int frames = 0;
    Run([&] { return ++frames == 200; });
    EXPECT_TRUE(host.sound.IsEmpty());
    {
        const auto lock = sound.LockDiffusionBuffer();
        EXPECT_TRUE(sound.GetDiffusionBuffer().IsEmpty());
    }

    GetUser().AddUserToSoundDiffusionList(9);
    ASSERT_TRUE(microphone.Inject(kTone));
    ASSERT_TRUE(Run([&] { return host.sound.GetSize() > 2000; }));
    const std::vector<SystemFrame> told = SystemFrames(host.received);
    EXPECT_TRUE(std::ranges::any_of(told, [](const SystemFrame& frame) {
        return frame.command == uint32_t(Command::SoundDiffusionList) && frame.user == kWelcomed;
    }));
    QMBINFrame frame;
    ASSERT_EQ(ReadFrame(host.sound.GetBytes(), frame), FrameRead::Complete);
    EXPECT_EQ(frame.header.kind, QMBINFrameKind::Sound);
    EXPECT_EQ(frame.header.firstID, kWelcomed);
    const std::optional<SoundPayload> voice = ReadSound(frame.payload);
    ASSERT_TRUE(voice);
    EXPECT_EQ(voice->rate, kVoiceRate);
    EXPECT_EQ(voice->channels, 1);
    EXPECT_FALSE(voice->samples.empty());
    EXPECT_FALSE(GetUser().IsSoundDiffusionListModified());
    sound.StopRecording();
    host.request.reset();
    listener.reset();
}

TEST_F(PeerSessionThreads, AHostSendsItsVoiceToThePeersInItsListAndPlaysThoseThatListIt)
{
    InjectedMicrophone& microphone = StartDiffusion();
    session->SetPeerSessionProvider(&bus.AddDevice("Host"));
    session->CreateServer(0);
    Guest& first = AddGuest("First");
    Guest& second = AddGuest("Second");
    Join(first);
    Join(second);
    ASSERT_TRUE(Run([&] { return WelcomedAs(first) && WelcomedAs(second); }));
    const uint32_t hearer = WelcomedAs(first);

    GetUser().AddUserToSoundDiffusionList(hearer);
    ASSERT_TRUE(microphone.Inject(kTone));
    ASSERT_TRUE(Run([&] { return first.sound.GetSize() > 1000; }));
    QMBINFrame frame;
    ASSERT_EQ(ReadFrame(first.sound.GetBytes(), frame), FrameRead::Complete);
    EXPECT_EQ(frame.header.firstID, manager.GetLocalUserID());
    ASSERT_TRUE(ReadSound(frame.payload));
    EXPECT_EQ(ReadSound(frame.payload)->rate, kVoiceRate);
    EXPECT_TRUE(second.sound.IsEmpty());

    // The first peer lets the host hear it, and speaks.
    const uint32_t host = manager.GetLocalUserID();
    first.request->AppendMessage(
        Frame("SMN3", 'S', hearer, uint32_t(Command::SoundDiffusionList), ByteBuilder().U32(0, 1, host)).Get());
    first.request->AppendSoundMessage(
        Frame("SMN3", 'N', hearer, 0, ByteBuilder().U32(4).U32(11025 | 1 << 16).U8(0x55, 0, 0, 0)).Get());
    ASSERT_TRUE(Run([&] {
        const GameUser* speaker = manager.GetGameUser(hearer);
        return speaker && speaker->voice;
    }));
    EXPECT_EQ(manager.GetGameUser(hearer)->voice->GetSampleRate(), 11025);
    kernel.GetSNDDevice()->StopRecording();
    first.request.reset();
    second.request.reset();
}

uint32_t Loopback(void*)
{
    return htonl(INADDR_LOOPBACK);
}

// A second engine hosts on 127.0.0.1, and an HTTP server answers on another port.
TEST_F(PeerSessionThreads, ASearchThroughTheKernelListsAnEngineThatHostsAndNotAnHTTPServer)
{
    GameManager hostManager;
    NetworkManager hostNetwork;
    hostNetwork.Init(nullptr, &hostManager);
    hostManager.SetNetworkManager(&hostNetwork);
    QMBINConnectionManager& host = *hostNetwork.GetQMBINManager();
    host.SetListenAddress(String("127.0.0.1"));
    const uint16_t port = ServerProcess::FindFreePort();
    host.CreateServer(port);
    ASSERT_TRUE(host.IsServing());
    ServerProcess http;
    ASSERT_TRUE(http.StartScript("LANPeers.py", {"http@127.0.0.1"}));

    session->SetDiscoveryAddressSource({&Loopback, nullptr});
    const auto search = [&](uint16_t on) {
        kernel.SearchForServers(on);
        return Run([&] {
            hostNetwork.Update();
            return network.GetNetworkInfos().networkStatus == ClientCore::NetworkStatus::SearchFinished;
        });
    };
    ASSERT_TRUE(search(port));
    const ClientCore::ServerInfos* server = network.GetNetworkInfos().sessionServers.Get(Crc32::Compute("127.0.0.1"));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->port, port);
    EXPECT_NE(kernel.GetNetworkInfos()->servers.Get(server->id), nullptr);
    EXPECT_FALSE(session->IsSearching());

    ASSERT_TRUE(search(http.GetPort()));
    EXPECT_EQ(network.GetNetworkInfos().sessionServers.GetCount(), 0u);
    hostNetwork.Shutdown();
}

TEST_F(PeerSessionThreads, ASearchOnAPortAfterOneAmongThePeersSearchesTheLocalNetwork)
{
    GameManager hostManager;
    NetworkManager hostNetwork;
    hostNetwork.Init(nullptr, &hostManager);
    hostManager.SetNetworkManager(&hostNetwork);
    QMBINConnectionManager& host = *hostNetwork.GetQMBINManager();
    host.SetListenAddress(String("127.0.0.1"));
    const uint16_t port = ServerProcess::FindFreePort();
    host.CreateServer(port);
    ASSERT_TRUE(host.IsServing());

    session->SetPeerSessionProvider(&bus.AddDevice("Seeker"));
    kernel.SearchForServers(0);
    EXPECT_EQ(session->GetTransportMode(), TransportMode::PeerSession);

    session->SetDiscoveryAddressSource({&Loopback, nullptr});
    kernel.SearchForServers(port);
    EXPECT_EQ(session->GetTransportMode(), TransportMode::Sockets);
    ASSERT_TRUE(Run([&] {
        hostNetwork.Update();
        return network.GetNetworkInfos().networkStatus == ClientCore::NetworkStatus::SearchFinished;
    }));
    EXPECT_NE(network.GetNetworkInfos().sessionServers.Get(Crc32::Compute("127.0.0.1")), nullptr);
    hostNetwork.Shutdown();
}

} // namespace
} // namespace Corvane::Testing
