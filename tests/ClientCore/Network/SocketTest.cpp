// Plain sockets on 127.0.0.1: a listener, a connection to it, and the ends of both.
#include "ClientCore/Network/Socket.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "support/LogCapture.h"
#include "support/ServerProcess.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <chrono>
#include <thread>

namespace Corvane::Testing {

using namespace ClientCore;

namespace {

// Receives until something arrives or a second has passed.
int32_t ReceiveSoon(Socket& socket, Buffer& buffer)
{
    for (int attempt = 0; attempt < 1000; ++attempt) {
        if (const int32_t count = socket.Receive(buffer); count != 0)
            return count;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return 0;
}

Socket::Settings At(const char* host, int32_t port)
{
    Socket::Settings settings;
    settings.host = host;
    settings.port = port;
    return settings;
}

std::span<const uint8_t> Bytes(std::string_view text)
{
    return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

} // namespace

TEST(SocketTest, AListenerAcceptsAConnectionAndBothSeeTheOtherEnd)
{
    LogCapture log;
    Socket listener;
    EXPECT_FALSE(listener.Listen(0));
    EXPECT_TRUE(log.Contains("Cannot create listener  : invalid port."));
    const uint16_t port = ServerProcess::FindFreePort();
    ASSERT_TRUE(listener.Listen(port));
    EXPECT_TRUE(log.Contains("Server created on port " + std::to_string(port) + "."));

    Socket client;
    client.Configure(At("127.0.0.1", port));
    ASSERT_TRUE(client.Connect());
    Socket accepted;
    for (int attempt = 0; attempt < 1000 && !listener.Accept(accepted); ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_TRUE(accepted.IsConnected());
    EXPECT_EQ(accepted.GetPeerAddress(), htonl(INADDR_LOOPBACK));

    EXPECT_EQ(accepted.Send(Bytes("ping")), 4);
    Buffer received;
    EXPECT_EQ(ReceiveSoon(client, received), 4);
    EXPECT_EQ(received.GetText(), "ping");

    client.Close();
    EXPECT_EQ(ReceiveSoon(accepted, received), Transport::kEndOfStream);
    EXPECT_EQ(client.Send(Bytes("late")), Transport::kFailed);
    EXPECT_TRUE(client.HasIOError());
    // Connecting again clears it.
    ASSERT_TRUE(client.Connect());
    EXPECT_FALSE(client.HasIOError());
}

TEST(SocketTest, AnInvalidAddressFailsAtOnce)
{
    for (const auto& [host, port] :
         {std::pair("127.0.0.1", 0), std::pair("127.0.0.1", -1), std::pair("127.0.0.1", 70000), std::pair("", 80)}) {
        Socket socket;
        socket.Configure(At(host, port));
        EXPECT_FALSE(socket.Connect());
        EXPECT_TRUE(socket.HasConnectFailed());
    }
    // A refused connection without a way to wake the network up is as definite.
    Socket refused;
    refused.Configure(At("127.0.0.1", ServerProcess::FindFreePort()));
    EXPECT_FALSE(refused.Connect());
    EXPECT_TRUE(refused.HasConnectFailed());
}

} // namespace Corvane::Testing
