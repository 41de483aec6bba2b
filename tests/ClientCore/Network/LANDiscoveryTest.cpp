// The search for session servers on the local network, against listeners of LANPeers.py on 127.0.0.1. The search is
// always given a loopback address here: a probe of the machine's own network would reach other hosts.
#include "ClientCore/Network/Discovery/LANDiscovery.h"

#include "ClientCore/Messaging/QMBINFrame.h"
#include "ClientCore/Network/NetworkInfos.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "support/ServerProcess.h"

#include <gmock/gmock.h>

#include <arpa/inet.h>
#include <chrono>
#include <thread>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;

uint32_t Address(const char* dotted)
{
    in_addr address{};
    inet_pton(AF_INET, dotted, &address);
    return address.s_addr;
}

std::string Dotted(std::optional<uint32_t> address)
{
    if (!address)
        return "none";
    char text[INET_ADDRSTRLEN] = {};
    in_addr value{.s_addr = *address};
    return inet_ntop(AF_INET, &value, text, sizeof text);
}

TEST(LANDiscoveryTest, CandidatesWalkThePrivateNetworkAndProbeOnlyLoopbackWithoutOne)
{
    struct Case {
        const char* local;
        uint32_t host;
        const char* candidate;
    };
    const Case cases[] = {
        {"192.168.1.20", 1, "192.168.1.1"},
        {"192.168.1.20", 126, "192.168.1.126"},
        {"192.168.1.20", 127, "none"},
        {"192.168.1.20", 128, "192.168.1.128"},
        {"192.168.1.20", 246, "192.168.1.246"},
        {"192.168.1.20", 247, "none"},
        {"192.168.1.20", 0, "none"},
        {"10.1.2.3", 5, "10.1.2.5"},
        {"172.31.9.9", 7, "172.31.9.7"},
        {"172.32.0.1", 7, "none"},
        {"8.8.8.8", 1, "none"},
        {"127.0.0.1", 1, "127.0.0.1"},
        {"127.0.0.1", 2, "none"},
        {"127.5.6.7", 1, "127.0.0.1"},
    };
    for (const Case& test : cases)
        EXPECT_EQ(Dotted(LANDiscovery::GetCandidate(Address(test.local), test.host)), test.candidate)
            << test.local << " host " << test.host;
    EXPECT_EQ(Dotted(LANDiscovery::GetCandidate(kNoIPv4Address, 1)), "127.0.0.1");
    EXPECT_EQ(Dotted(LANDiscovery::GetCandidate(kNoIPv4Address, 2)), "none");

    uint32_t probed = 0;
    for (uint32_t host = 0; host < 256; ++host)
        probed += LANDiscovery::GetCandidate(Address("192.168.1.20"), host).has_value();
    EXPECT_EQ(probed, 245u);
}

// Linux lists the loopback interface first.
TEST(LANDiscoveryTest, TheDevicesAddressIsNeverTheLoopback)
{
    const uint32_t local = GetLocalIPv4Address();
    if (local != kNoIPv4Address) {
        EXPECT_NE(ntohl(local) >> 24, 127u) << Dotted(local);
    }
}

uint32_t Loopback(void*)
{
    return Address("127.0.0.1");
}

// The search runs on a thread of its own, as on the connection thread, while this one delivers as the main thread.
class LANDiscoveryThreads : public ::testing::Test {
protected:
    LANDiscoveryThreads() { discovery.SetAddressSource({&Loopback, nullptr}); }

    uint16_t StartPeer(const char* kind)
    {
        peers.emplace_back(std::make_unique<ServerProcess>());
        EXPECT_TRUE(peers.back()->StartScript("LANPeers.py", {std::string(kind) + "@127.0.0.1"}));
        return peers.back()->GetPort();
    }

    void Search(uint16_t port)
    {
        infos.networkStatus = NetworkStatus::Pending;
        discovery.Start(port, kClientTag);
        std::thread worker([&] {
            while (discovery.IsSearching())
                discovery.Step();
        });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (infos.networkStatus == NetworkStatus::Pending && std::chrono::steady_clock::now() < deadline) {
            discovery.Deliver(infos);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        worker.join();
    }

    std::vector<std::unique_ptr<ServerProcess>> peers;
    LANDiscovery discovery;
    NetworkInfos infos;
};

TEST_F(LANDiscoveryThreads, ALoopbackSearchListsTheHostAndIgnoresAnHTTPServerAndASilentOne)
{
    const uint16_t host = StartPeer("qmbin");
    Search(host);
    EXPECT_EQ(infos.networkStatus, NetworkStatus::SearchFinished);
    ASSERT_EQ(infos.sessionServers.GetCount(), 1u);
    const ServerInfos* server = infos.sessionServers.Get(Crc32::Compute("127.0.0.1"));
    ASSERT_NE(server, nullptr);
    EXPECT_EQ(server->address, "127.0.0.1");
    EXPECT_EQ(server->displayName, "127.0.0.1");
    EXPECT_EQ(server->session, "Default");
    EXPECT_EQ(server->port, host);

    for (const char* kind : {"http", "silent"}) {
        infos.sessionServers.RemoveAll();
        Search(StartPeer(kind));
        EXPECT_EQ(infos.networkStatus, NetworkStatus::SearchFinished) << kind;
        EXPECT_EQ(infos.sessionServers.GetCount(), 0u) << kind;
    }

    // Nothing listens on a port that was just free.
    Search(ServerProcess::FindFreePort());
    EXPECT_EQ(infos.networkStatus, NetworkStatus::SearchFinished);
    EXPECT_EQ(infos.sessionServers.GetCount(), 0u);
}

TEST_F(LANDiscoveryThreads, ALoginDuringTheSearchEndsItWithoutFinishingOrListing)
{
    infos.networkStatus = NetworkStatus::Pending;
    discovery.Start(StartPeer("qmbin"), kServerTag);
    std::thread worker([&] { discovery.Step(); });
    worker.join();
    infos.networkStatus = NetworkStatus::LoggedIn;
    discovery.Deliver(infos);
    EXPECT_FALSE(discovery.IsSearching());
    EXPECT_EQ(infos.networkStatus, NetworkStatus::LoggedIn);
    EXPECT_EQ(infos.sessionServers.GetCount(), 0u);

    // A later search starts afresh.
    discovery.Step();
    infos.networkStatus = NetworkStatus::Pending;
    discovery.Deliver(infos);
    EXPECT_EQ(infos.sessionServers.GetCount(), 0u);
    EXPECT_EQ(infos.networkStatus, NetworkStatus::Pending);
}

} // namespace
} // namespace Corvane::Testing
