// How the client's tables of session servers and the kernel's record, which scripts read and write, follow each other.
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "support/KernelFixture.h"

namespace Corvane::Testing {
namespace {

using namespace ClientCore;
using ClientInfos = ClientCore::NetworkInfos;
using ClientServer = ClientCore::ServerInfos;
using EngineCore::ConnectionStatus;

uint32_t Id(std::string_view name)
{
    return Crc32::Compute(name);
}

class NetworkSyncTest : public KernelFixture {
protected:
    NetworkSyncTest() { network.Init(&kernel, nullptr); }
    ~NetworkSyncTest() override { network.Shutdown(); }

    NetworkManager network;
    ClientInfos& infos = network.GetNetworkInfos();
    EngineCore::NetworkInfos& kernelInfos = *kernel.GetNetworkInfos();
};

TEST_F(NetworkSyncTest, AServerThatOnlyOneSideKnowsReachesTheOtherAndOnlyTheKernelsIsAskedFor)
{
    ClientServer* found = infos.GetOrAddSessionServer(Id("found"));
    ASSERT_NE(found, nullptr);
    found->displayName = "found";
    network.SyncWithKernelNetworkInfos();
    ASSERT_NE(kernelInfos.servers.Get(Id("found")), nullptr);
    EXPECT_EQ(kernelInfos.servers.Get(Id("found"))->name.View(), "found");
    EXPECT_EQ(infos.sessionServerStatus, LinkStatus::None);
    EXPECT_EQ(kernelInfos.currentServerStatus, ConnectionStatus::None);

    kernelInfos.servers.Add(Id("10.1.2.3:7000"), {String("10.1.2.3:7000"), {}});
    kernelInfos.servers.Add(Id("lan-host"), {String("lan-host"), {}});
    network.SyncWithKernelNetworkInfos();
    const ClientServer* withPort = infos.sessionServers.Get(Id("10.1.2.3:7000"));
    const ClientServer* withoutPort = infos.sessionServers.Get(Id("lan-host"));
    ASSERT_NE(withPort, nullptr);
    ASSERT_NE(withoutPort, nullptr);
    EXPECT_EQ(withPort->displayName.View(), "10.1.2.3:7000");
    EXPECT_EQ(withPort->address.View(), "10.1.2.3");
    EXPECT_EQ(withPort->port, 7000);
    EXPECT_EQ(withoutPort->address.View(), "lan-host");
    EXPECT_EQ(withoutPort->port, NetworkManager::kDefaultSessionPort);
    EXPECT_TRUE(log.Contains("----- BuildHostName 10.1.2.3:7000 - "));
    EXPECT_EQ(infos.sessionServerStatus, LinkStatus::Pending);
    EXPECT_EQ(kernelInfos.currentServerStatus, ConnectionStatus::Pending);
}

// Until the session is joined, the kernel lists what the server said, and keeps the session that scripts asked for.
TEST_F(NetworkSyncTest, TheKernelListsTheConnectedServersSessionsAndKeepsTheChosenOne)
{
    const uint32_t server = Id("host:7000");
    infos.sessionServerID = server;
    infos.sessionServerStatus = LinkStatus::Connected;
    ClientServer* record = infos.GetOrAddSessionServer(server);
    ASSERT_NE(record, nullptr);
    record->displayName = "host:7000";
    record->sessions.Add(Id("Default"), {String("Default"), 3});
    record->lastRoundTrip = 0.25f;
    record->meanRoundTrip = 0.5f;

    kernelInfos.servers.Add(server, {String("host:7000"), {}});
    EngineCore::ServerInfos& kernelServer = *kernelInfos.servers.Get(server);
    kernelServer.sessions.Add(Id("Default"), {String("Default"), 1});
    kernelServer.sessions.Add(Id("Gone"), {String("Gone"), 2});
    kernelServer.sessions.Add(Id("Mine"), {String("Mine"), 0});
    kernelInfos.currentServerId = server;
    kernelInfos.currentServerStatus = ConnectionStatus::Connected;
    kernelInfos.currentSessionId = Id("Mine");
    kernelInfos.currentSessionStatus = ConnectionStatus::Pending;

    network.SyncWithKernelNetworkInfos();
    EXPECT_EQ(infos.sessionID, Id("Mine"));
    EXPECT_EQ(infos.sessionStatus, LinkStatus::Pending);
    ASSERT_EQ(kernelServer.sessions.GetCount(), 2u);
    ASSERT_NE(kernelServer.sessions.Get(Id("Default")), nullptr);
    EXPECT_EQ(kernelServer.sessions.Get(Id("Default"))->userCount, 3u);
    EXPECT_EQ(kernelServer.sessions.Get(Id("Gone")), nullptr);
    ASSERT_NE(kernelServer.sessions.Get(Id("Mine")), nullptr);
    ASSERT_NE(record->sessions.Get(Id("Mine")), nullptr);
    EXPECT_EQ(record->sessions.Get(Id("Mine"))->name.View(), "Mine");
    EXPECT_FLOAT_EQ(kernelInfos.currentPingDelay, 0.25f);
    EXPECT_FLOAT_EQ(kernelInfos.averagePingDelay, 0.5f);

    // Once joined, the list stands as it is.
    infos.sessionStatus = LinkStatus::Connected;
    record->sessions.Remove(Id("Default"));
    network.SyncWithKernelNetworkInfos();
    EXPECT_NE(kernelServer.sessions.Get(Id("Default")), nullptr);
}

} // namespace
} // namespace Corvane::Testing
