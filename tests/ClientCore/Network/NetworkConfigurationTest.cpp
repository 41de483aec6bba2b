// What a network configuration document sets, read as the login's answer would be.
#include "ClientCore/Network/NetworkConfiguration.h"
#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

namespace Corvane::Testing {

using namespace ClientCore;
using ClientCore::NetworkStatus;
using ClientCore::ServerInfos;

class NetworkConfigurationTest : public testing::Test {
protected:
    NetworkConfigurationTest()
    {
        network.Init(nullptr, &gameManager);
        gameManager.SetNetworkManager(&network);
    }

    // The reader's result for a complete answer.
    int32_t Read(std::string_view document, bool pending = true)
    {
        infos.networkStatus = pending ? NetworkStatus::Pending : NetworkStatus::None;
        return ReadNetworkConfiguration(reinterpret_cast<const uint8_t*>(document.data()), int32_t(document.size()),
                                        uint32_t(document.size()), true, {}, &network, nullptr);
    }

    GameManager gameManager;
    NetworkManager network;
    ClientCore::NetworkInfos& infos = network.GetNetworkInfos();
    LogCapture log;
};

TEST_F(NetworkConfigurationTest, SessionServersTakeTheirAddressPortAndSession)
{
    EXPECT_EQ(Read("<C><N><SS n=\"Arena\" u=\"game.host:7000\" s=\"Main\"/><S name=\"Plain\" url=\"other\"/>"
                   "<SS n=\"NoAddress\"/></N></C>"),
              0);
    ASSERT_EQ(infos.sessionServers.GetCount(), 2u);
    const ServerInfos& arena = *infos.sessionServers.Get(Crc32::Compute("Arena"));
    EXPECT_EQ(arena.address.View(), "game.host");
    EXPECT_EQ(arena.port, 7000);
    EXPECT_EQ(arena.displayName.View(), "Arena");
    ASSERT_EQ(arena.sessions.GetCount(), 1u);
    EXPECT_EQ(arena.sessions.GetAt(0).name.View(), "Main");
    EXPECT_EQ(infos.sessionServers.Get(Crc32::Compute("Plain"))->port, 5354);
    // No Users section: a pending login ends all the same.
    EXPECT_EQ(infos.networkStatus, NetworkStatus::LoggedIn);
}

TEST_F(NetworkConfigurationTest, RolesOfHTTPServersAndTheirMethod)
{
    EXPECT_EQ(Read("<C><N><EnvServer u=\"LOCAL\" m=\"post\"/><AS u=\"http://a/login\" s=\"sid=1\"/>"
                   "<DS u=\"http://d/\"/></N></C>"),
              0);
    EXPECT_EQ(infos.currentServerID, 0u);
    EXPECT_TRUE(gameManager.UsesEnvironmentPOST());
    EXPECT_EQ(infos.GetAuthServerInfos()->address.View(), "http://a/login");
    EXPECT_EQ(infos.GetAuthServerInfos()->session.View(), "sid=1");
    EXPECT_EQ(infos.GetDataServerInfos()->address.View(), "http://d/");

    EXPECT_EQ(Read("<C><N><ES u=\"http://e/\"/><ES/><AS/><DS/></N></C>"), 0);
    EXPECT_EQ(infos.GetCurrentServerInfos()->address.View(), "http://e/");
    EXPECT_FALSE(gameManager.UsesEnvironmentPOST());
    EXPECT_TRUE(log.Contains("Malformed network configuration (Environnement Server address missing)."));
    EXPECT_TRUE(log.Contains("Malformed network configuration (Authenticate Server address missing)."));
    EXPECT_TRUE(log.Contains("Malformed network configuration (Data Server address missing)."));
}

TEST_F(NetworkConfigurationTest, TheLocalUserEndsTheLoginOneWayOrTheOther)
{
    EXPECT_EQ(Read("<C><U><L idu=\"INVALID\"/></U></C>"), 0);
    EXPECT_EQ(infos.networkStatus, NetworkStatus::None);
    EXPECT_EQ(Read("<C><U><Local userId=\"4294967295\"/></U></C>"), 0);
    EXPECT_EQ(infos.networkStatus, NetworkStatus::None);

    EXPECT_EQ(Read("<C><U><L idu=\"42\"/><A idu=\"43\"/><A/></U></C>"), 0);
    EXPECT_EQ(infos.networkStatus, NetworkStatus::LoggedIn);
    EXPECT_EQ(gameManager.GetLocalUserID(), 42u);
    EXPECT_TRUE(log.Contains("Malformed network configuration (additionnal User id missing)."));
}

TEST_F(NetworkConfigurationTest, AnswersThatCannotBeReadLeaveNoLoginPending)
{
    infos.networkStatus = NetworkStatus::Pending;
    EXPECT_EQ(ReadNetworkConfiguration(nullptr, 0, 0, false, {}, &network, nullptr), -16);
    EXPECT_EQ(infos.networkStatus, NetworkStatus::Pending);
    EXPECT_EQ(ReadNetworkConfiguration(nullptr, -2, 0, true, {}, &network, nullptr), -2);
    EXPECT_EQ(infos.networkStatus, NetworkStatus::None);
    for (const char* answer : {"", "<C><N>", "not a document"}) {
        EXPECT_EQ(Read(answer), 0) << answer;
        EXPECT_EQ(infos.networkStatus, NetworkStatus::None) << answer;
    }
    EXPECT_TRUE(log.Contains("incomplete XML"));
}

TEST_F(NetworkConfigurationTest, SessionTextsStayOutOfTheLog)
{
    EXPECT_EQ(MaskSessionTexts(R"(<ES u="x" s="sid=1"/><AS session='k'/><SS ids="a" ns="kept"/>)").View(),
              R"(<ES u="x" s="*"/><AS session='*'/><SS ids="*" ns="kept"/>)");
    Read("%3CC%3E%3CN%3E%3CES+u%3D%22http%3A%2F%2Fe%2F%22+s%3D%22sid%3Dsecret%22%2F%3E%3C%2FN%3E%3C%2FC%3E");
    EXPECT_EQ(infos.GetCurrentServerInfos()->session.View(), "sid=secret");
    EXPECT_FALSE(log.Contains("secret"));
}

TEST(NetworkManagerTest, AfterShutdownTheKernelHasNoNetworkingHooks)
{
    Kernel& kernel = Kernel::GetInstance();
    LogCapture log;
    {
        NetworkManager network;
        network.Init(&kernel, nullptr);
        network.Shutdown();
    }
    kernel.Authenticate("http://127.0.0.1:1/", "a", "b");
    kernel.Disconnect();
    EXPECT_EQ(log.Problems(),
              (LogCapture::Lines{"Networking system not available...", "Networking system not available..."}));
}

} // namespace Corvane::Testing
