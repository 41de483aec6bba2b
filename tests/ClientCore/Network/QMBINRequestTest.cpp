// One connection of the binary session protocol against a peer on 127.0.0.1 that the test drives byte by byte.
#include "ClientCore/Network/QMBIN/QMBINRequest.h"

#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "ClientCore/Network/Socket.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "authoring/GameWriter.h"
#include "support/ByteBuilder.h"
#include "support/KernelFixture.h"
#include "support/ServerProcess.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;
using namespace std::string_view_literals;

constexpr uint32_t kKey = 0xBEEF;

ByteBuilder Frame(char kind, uint32_t first, uint32_t second, const ByteBuilder& payload)
{
    return std::move(ByteBuilder().Text("SMS3").U8(kind).U32(payload.Size(), first, second).Raw(payload));
}

Bytes Of(const Buffer& buffer)
{
    return {buffer.GetBytes().begin(), buffer.GetBytes().end()};
}

class QMBINRequestTest : public KernelFixture, public QMBINEndpoint {
protected:
    QMBINRequestTest()
    {
        const Authoring::GameWriter writer{.name = "Test", .applicationID = kKey};
        WriteText(home / writer.GetPath(), writer.Build());
        game = kernel.GetGameFactory()->CreateGame("Test");
        manager.SetNetworkManager(&network);
        manager.InitGame(game, "");
        context.game = &manager;
        port = ServerProcess::FindFreePort();
        EXPECT_TRUE(listener.Listen(port));
    }

    const MessageBuilder_QMBIN::FrameContext& GetFrameContext() const override { return context; }
    bool AcceptsApplicationKey(uint32_t key) const override { return key == kKey; }
    Owned<Transport> MakeTransport(const String& host, uint16_t to) override
    {
        Owned<Socket> socket = MakeOwned<Socket>();
        Socket::Settings settings;
        settings.host = host;
        settings.port = to;
        socket->Configure(std::move(settings));
        return socket;
    }

    bool AcceptPeer(Socket& peer)
    {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            if (listener.Accept(peer))
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    // Receive steps until the inbox holds `count` bytes or a second has passed.
    static QMBINRequest::Inbox& Await(QMBINRequest& request, size_t count)
    {
        for (int attempt = 0; attempt < 1000; ++attempt) {
            EXPECT_TRUE(request.ReceiveStep());
            QMBINRequest::Inbox& inbox = request.Fetch();
            if (inbox.system.GetSize() + inbox.messages.GetSize() + inbox.sound.GetSize() >= count)
                return inbox;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return request.Fetch();
    }

    Ref<Game> game;
    NetworkManager network;
    GameManager manager;
    MessageBuilder_QMBIN::FrameContext context{.tag = kClientTag};
    uint16_t port = 0;
    Socket listener;
};

TEST_F(QMBINRequestTest, AClientGreetsAndSortsFramesSplitAtAnyOffset)
{
    QMBINRequest request(*this, QMBINRequest::Role::Client);
    request.SetHost(String("127.0.0.1"), port);
    ASSERT_TRUE(request.SendMessage(uint32_t(QMBINCommand::Hello)));
    ASSERT_TRUE(request.SendStep());
    ASSERT_TRUE(request.IsLinked());
    Socket peer;
    ASSERT_TRUE(AcceptPeer(peer));
    Buffer greeting;
    for (int attempt = 0; attempt < 1000 && greeting.GetSize() < 21; ++attempt) {
        peer.Receive(greeting);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Of(greeting), ByteBuilder().Text("SMN3").U8('S').U32(4, 0, 4, kKey).Get());

    const Bytes hello = Frame('S', 0, 4, ByteBuilder().U32(1).Str("Default\0"sv).U32(2).U8('U').U32(9));
    const Bytes message = ByteBuilder().Text("SMN3").U8('M').U32(3, 4, 9).U8(1, 2, 3);
    const Bytes sound = Frame('N', 4, 0, ByteBuilder().U32(2).U32(8000 | 1 << 16).U8(7, 7));
    const Bytes stream = ByteBuilder().Text("junk").Raw(hello).Raw(message).Raw(sound);
    for (const size_t split : {size_t(1), size_t(6), size_t(21), size_t(30), stream.size() - 1}) {
        ASSERT_EQ(peer.Send(std::span(stream).first(split)), int32_t(split));
        EXPECT_TRUE(request.ReceiveStep());
        ASSERT_EQ(peer.Send(std::span(stream).subspan(split)), int32_t(stream.size() - split));
        QMBINRequest::Inbox& inbox = Await(request, stream.size() - 4);
        EXPECT_EQ(Of(inbox.system), hello) << split;
        EXPECT_EQ(Of(inbox.messages), message) << split;
        EXPECT_EQ(Of(inbox.sound), sound) << split;
        inbox.Empty();
    }

    // The end of the stream is a failed step, not a quiet peer.
    peer.Close();
    bool failed = false;
    for (int attempt = 0; attempt < 1000 && !failed; ++attempt) {
        failed = !request.ReceiveStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(failed);
    EXPECT_FALSE(request.IsLinked());
}

TEST_F(QMBINRequestTest, AServedClientSpeaksOnlyOnceGreetedAndAnOversizedFrameClosesIt)
{
    Socket client;
    Socket::Settings settings;
    settings.host = "127.0.0.1";
    settings.port = port;
    client.Configure(std::move(settings));
    ASSERT_TRUE(client.Connect());
    auto accepted = MakeOwned<Socket>();
    ASSERT_TRUE(AcceptPeer(*accepted));
    QMBINRequest request(*this, QMBINRequest::Role::ServedClient);
    request.Adopt(std::move(accepted), 0);

    const Bytes ping = Frame('S', 0, 256, {});
    const Bytes wrongHello = Frame('S', 0, 4, ByteBuilder().U32(kKey + 1));
    const Bytes hello = Frame('S', 0, 4, ByteBuilder().U32(kKey));
    const Bytes join = Frame('S', 0, 1, ByteBuilder().U32(kKey).Str("Room\0"sv));
    const Bytes message = Frame('M', 3, 0, ByteBuilder().U8(1, 2, 3));
    const Bytes before = ByteBuilder().Raw(message).Raw(join).Raw(wrongHello).Raw(ping);
    ASSERT_EQ(client.Send(before), int32_t(before.size()));
    EXPECT_EQ(Of(Await(request, ping.size()).system), ping);
    EXPECT_FALSE(request.HasGreeted());
    request.Fetch().Empty();

    const Bytes after = ByteBuilder().Raw(hello).Raw(join).Raw(message);
    ASSERT_EQ(client.Send(after), int32_t(after.size()));
    QMBINRequest::Inbox& inbox = Await(request, after.size());
    EXPECT_TRUE(request.HasGreeted());
    EXPECT_EQ(Of(inbox.system), ByteBuilder().Raw(hello).Raw(join).Get());
    EXPECT_EQ(Of(inbox.messages), message);

    const Bytes huge = ByteBuilder().Text("SMS3").U8('M').U32(kMaxFramePayload + 1, 1, 2);
    ASSERT_EQ(client.Send(huge), int32_t(huge.size()));
    bool closed = false;
    for (int attempt = 0; attempt < 1000 && !closed; ++attempt) {
        closed = !request.ReceiveStep();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(closed);
    EXPECT_FALSE(request.IsLinked());
}

} // namespace
} // namespace Corvane::Testing
