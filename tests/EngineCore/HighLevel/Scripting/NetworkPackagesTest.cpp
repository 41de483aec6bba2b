// The `server` and `session` packages read the kernel's network record, which the client keeps; here the test plays
// the client and writes the record itself.
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "ScriptFixture.h"

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

class ServerPackage : public ScriptFixture {
protected:
    NetworkInfos& Infos() { return *kernel.GetNetworkInfos(); }
};

// Handles last as long as the handler that made them, so each run makes its own.
constexpr std::string_view kCurrent = "local h = network.getCurrentServer() ";

TEST_F(ServerPackage, AHandleSeesOnlyTheServerThatIsCurrent)
{
    EXPECT_EQ(Run("probe.trace(network.getCurrentServer()) network.setCurrentServer('arena:5354')"), "nil");
    const uint32_t arena = Crc32::Compute("arena:5354");
    Infos().currentServerStatus = ConnectionStatus::Connected;
    Infos().currentPingDelay = 0.25f;
    Infos().averagePingDelay = 0.5f;
    Infos().servers.Get(arena)->sessions.Add(Crc32::Compute("lobby"), {String("lobby"), 3});
    EXPECT_EQ(Run(std::string(kCurrent) +
                  "probe.trace(network.getServerCount(), server.getStatus(h), server.getName(h)) "
                  "probe.trace(server.getCurrentPingDelay(h), server.getAveragePingDelay(h)) "
                  "probe.trace(server.getSessionCount(h), server.getSessionNameAt(h, 0), "
                  "            server.getSessionUserCountAt(h, 0), server.getSessionNameAt(h, 1), "
                  "            server.getSessionUserCountAt(h, 1), server.getCurrentSession(h))"),
              "1,2,arena:5354 0.25,0.5 1,lobby,3,,0,nil");

    // The same name adds nothing; another server becomes the current one, and the old handle reads as nothing.
    EXPECT_EQ(Run(std::string(kCurrent) +
                  "network.setCurrentServer('arena:5354') network.setCurrentServer('other') "
                  "probe.trace(network.getServerCount(), server.getStatus(h), server.getName(h), "
                  "            server.getSessionCount(h), server.getCurrentPingDelay(h), server.getCurrentSession(h))"),
              "2,0,,0,0,nil");
}

TEST_F(ServerPackage, ASessionIsChosenOnlyThroughTheCurrentServersHandle)
{
    // With no server at all, a missing handle is no handle of the current server.
    Run("server.setCurrentSession(nil, 'lobby')");
    EXPECT_EQ(Infos().currentSessionStatus, ConnectionStatus::None);
    EXPECT_EQ(Infos().currentSessionId, 0u);

    EXPECT_EQ(Run("network.setCurrentServer('arena') " + std::string(kCurrent) +
                  "server.setCurrentSession(h, 'lobby') local here = server.getCurrentSession(h) "
                  "server.setCurrentSession(here, 'other') server.setCurrentSession(42, 'other') "
                  "probe.trace(session.getName(here), session.getStatus(here), server.getSessionCount(h), "
                  "            server.getSessionUserCountAt(h, 0), session.getName(h)) "
                  "server.setCurrentSession(h) "
                  "probe.trace(server.getCurrentSession(h), server.getSessionCount(h), session.getStatus(here))"),
              "lobby,1,1,0, nil,1,0");
    EXPECT_EQ(
        std::ranges::count(log.Problems(), "You must connect to a server in order to create or connect to a session"),
        3);
    EXPECT_EQ(Infos().currentSessionStatus, ConnectionStatus::Pending);
    EXPECT_EQ(Infos().currentSessionId, 0u);
}

// `server` and `session` name their status constants alike; each package has its own, whichever a script uses first.
TEST_F(ServerPackage, EachPackageHasItsOwnStatusConstants)
{
    EXPECT_EQ(Run("probe.trace(session.kStatusConnected, session.kStatusPending, session.kStatusNone)"), "2,1,0");
    EXPECT_EQ(Run("probe.trace(server.kStatusConnected, session.kStatusConnected, session.kStatusPending, "
                  "            server.kStatusNone, session.kStatusNone)"),
              "2,2,1,0,0");
}

} // namespace
} // namespace Corvane::Testing
