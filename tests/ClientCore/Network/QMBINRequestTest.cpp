// One connection of the binary session protocol against a peer on 127.0.0.1 that the test drives byte by byte.
#include "ClientCore/Network/QMBIN/QMBINRequest.h"

#include "ClientCore/Network/Socket.h"
#include "QMBINFixture.h"
#include "QMBINTesting.h"
#include "support/ServerProcess.h"

#include <gmock/gmock.h>

#include <chrono>
#include <thread>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;
using namespace std::string_view_literals;

constexpr uint32_t kGreetedUser = 42;
constexpr uint32_t kPeerAddress = 0x0100007F;

class QMBINRequestTest : public QMBINFixture {
protected:
    QMBINRequestTest()
    {
        port = ServerProcess::FindFreePort();
        EXPECT_TRUE(listener.Listen(port));
    }

    bool IsGreetedUserAt(uint32_t userID, uint32_t address) const override
    {
        return userID == kGreetedUser && address == kPeerAddress;
    }
    Owned<Transport> MakeTransport(TransportMode mode, const String& host, uint16_t to) override
    {
        askedModes.push_back(mode);
        if (mode != TransportMode::Sockets)
            return nullptr;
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

    uint16_t port = 0;
    Socket listener;
    std::vector<TransportMode> askedModes;
};

TEST_F(QMBINRequestTest, AClientGreetsAndSortsFramesSplitAtAnyOffset)
{
    QMBINRequest request(*this, QMBINRequest::Role::Client);
    request.SetHost(String("127.0.0.1"), port);
    ASSERT_TRUE(request.Connect());
    Socket peer;
    ASSERT_TRUE(AcceptPeer(peer));

    // What was queued before the greeting waits behind it.
    ASSERT_TRUE(request.SendMessage(uint32_t(QMBINCommand::Ping)));
    ASSERT_TRUE(request.SendStep());
    EXPECT_FALSE(request.HasPendingOutput());
    Buffer hello;
    ASSERT_TRUE(MessageBuilder_QMBIN::WriteSystemMessage(context, 0, uint32_t(QMBINCommand::Hello), hello));
    request.QueueGreeting(hello.GetBytes());
    ASSERT_TRUE(request.SendStep());
    Buffer greeting;
    for (int attempt = 0; attempt < 1000 && greeting.GetSize() < 38; ++attempt) {
        peer.Receive(greeting);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Of(greeting),
              ByteBuilder().Text("SMN3").U8('S').U32(4, 0, 4, kKey).Text("SMN3").U8('S').U32(0, 0, 256).Get());

    const Bytes welcome = Frame('S', 0, 4, ByteBuilder().U32(1).Str("Default\0"sv).U32(2).U8('U').U32(9));
    const Bytes message = Frame("SMN3", 'M', 4, 9, Record(kUserEventKind, 9, "onHit"));
    const Bytes twoRecords =
        Frame("SMN3", 'M', 4, 9, ByteBuilder().Raw(Record(kUserEventKind, 9, "a")).Raw(Record(kUserEventKind, 9, "b")));
    const Bytes elsewhere = Frame("SMN3", 'M', 4, 9, Record(kUserEventKind, 8, "onHit"));
    const Bytes sound = Frame('N', 4, 0, ByteBuilder().U32(2).U32(8000 | 1 << 16).U8(7, 7));
    const Bytes stream = ByteBuilder().Text("junk").Raw(welcome).Raw(twoRecords).Raw(message).Raw(elsewhere).Raw(sound);
    for (const size_t split : {size_t(1), size_t(6), size_t(21), size_t(30), stream.size() - 1}) {
        ASSERT_EQ(peer.Send(std::span(stream).first(split)), int32_t(split));
        EXPECT_TRUE(request.ReceiveStep());
        ASSERT_EQ(peer.Send(std::span(stream).subspan(split)), int32_t(stream.size() - split));
        QMBINRequest::Inbox& inbox = Await(request, welcome.size() + message.size() + sound.size());
        EXPECT_EQ(Of(inbox.system), welcome) << split;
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
    const Bytes join = Frame('S', 3, 1, ByteBuilder().U32(kKey).Str("Room\0"sv));
    const Bytes message = Frame('M', 3, 7, Record(kUserEventKind, 7, "onHit"));
    const Bytes before = ByteBuilder().Raw(message).Raw(join).Raw(wrongHello).Raw(ping);
    ASSERT_EQ(client.Send(before), int32_t(before.size()));
    EXPECT_EQ(Of(Await(request, ping.size()).system), ping);
    EXPECT_FALSE(request.HasGreeted());
    request.Fetch().Empty();

    // Once greeted, nothing more is heard until the user is bound; then every frame speaks for that user.
    const Bytes after = ByteBuilder().Raw(hello).Raw(join).Raw(message);
    ASSERT_EQ(client.Send(after), int32_t(after.size()));
    EXPECT_EQ(Of(Await(request, hello.size()).system), hello);
    EXPECT_TRUE(request.HasGreeted());
    request.Fetch().Empty();
    EXPECT_TRUE(request.ReceiveStep());
    EXPECT_TRUE(request.Fetch().IsEmpty());
    request.Bind(kGreetedUser);
    EXPECT_TRUE(request.HasUndelivered());
    QMBINRequest::Inbox& inbox = Await(request, join.size() + message.size());
    EXPECT_EQ(Of(inbox.system), Frame('S', kGreetedUser, 1, ByteBuilder().U32(kKey).Str("Room\0"sv)).Get());
    EXPECT_EQ(Of(inbox.messages), Frame('M', kGreetedUser, 7, Record(kUserEventKind, 7, "onHit")).Get());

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

// Pointed elsewhere, a connection says goodbye behind what still waits, and only then.
TEST_F(QMBINRequestTest, AClientMovedToAnotherHostLeavesOnlyBehindFramesThatWait)
{
    for (const bool waiting : {false, true}) {
        QMBINRequest request(*this, QMBINRequest::Role::Client);
        request.SetHost(String("127.0.0.1"), port);
        ASSERT_TRUE(request.Connect());
        Socket peer;
        ASSERT_TRUE(AcceptPeer(peer));
        request.QueueGreeting({});
        if (waiting)
            request.SendMessage(uint32_t(QMBINCommand::Ping));
        request.SetHost(String("127.0.0.1"), port + 1);
        EXPECT_FALSE(request.IsLinked());
        Buffer received;
        for (int attempt = 0; attempt < 200 && peer.Receive(received) != Transport::kEndOfStream; ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const Bytes expected = ByteBuilder()
                                   .Text("SMN3")
                                   .U8('S')
                                   .U32(0, 0, 256)
                                   .Text("SMN3")
                                   .U8('S')
                                   .U32(0, 0, 2)
                                   .Text("SMN3")
                                   .U8('S')
                                   .U32(4, 0, 4, kKey);
        EXPECT_EQ(Of(received), waiting ? expected : Bytes()) << waiting;
    }
}

// A link whose queue overflowed drops at its next step. A greeting for it is refused, and a link is greeted once: the
// next link sends its own greeting alone.
TEST_F(QMBINRequestTest, AGreetingGoesOutOnceAndOnlyOnTheLinkItWasFor)
{
    QMBINRequest request(*this, QMBINRequest::Role::Client);
    request.SetHost(String("127.0.0.1"), port);
    ASSERT_TRUE(request.Connect());
    Socket first;
    ASSERT_TRUE(AcceptPeer(first));
    request.AppendMessage(Bytes(QMBINRequest::kMaxQueued + 1, 0));
    ASSERT_TRUE(request.IsDropping());
    Buffer stale;
    ASSERT_TRUE(MessageBuilder_QMBIN::WriteSystemMessage(context, 6, uint32_t(QMBINCommand::Hello), stale));
    EXPECT_FALSE(request.QueueGreeting(stale.GetBytes()));
    EXPECT_FALSE(request.SendStep());
    EXPECT_FALSE(request.IsLinked());

    ASSERT_TRUE(request.Connect());
    Socket second;
    ASSERT_TRUE(AcceptPeer(second));
    Buffer greeting;
    ASSERT_TRUE(MessageBuilder_QMBIN::WriteSystemMessage(context, 7, uint32_t(QMBINCommand::Hello), greeting));
    EXPECT_TRUE(request.QueueGreeting(greeting.GetBytes()));
    EXPECT_FALSE(request.QueueGreeting(greeting.GetBytes()));
    for (int attempt = 0; attempt < 1000 && request.HasPendingOutput(); ++attempt)
        ASSERT_TRUE(request.SendStep());
    request.Close();
    Buffer received;
    for (int attempt = 0; attempt < 1000 && second.Receive(received) != Transport::kEndOfStream; ++attempt)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(Of(received), Frame("SMN3", 'S', 7, 4, ByteBuilder().U32(kKey)).Get());
}

// A second connection from a greeted client's address may carry that user's sound, and nothing else.
TEST_F(QMBINRequestTest, AVoiceConnectionSpeaksOnlyForAGreetedUserOfItsAddress)
{
    const Bytes sound = Frame('N', kGreetedUser, 0, ByteBuilder().U32(2).U32(8000 | 1 << 16).U8(7, 7));
    const Bytes stranger = Frame('N', kGreetedUser + 1, 0, ByteBuilder().U32(1).U32(8000 | 1 << 16).U8(7));
    const Bytes message = Frame('M', kGreetedUser, 7, Record(kUserEventKind, 7, "onHit"));
    for (const uint32_t address : {kPeerAddress, kPeerAddress + 1}) {
        QMBINRequest request(*this, QMBINRequest::Role::ServedClient);
        request.Adopt(nullptr, address);
        Buffer stream(ByteBuilder().Raw(stranger).Raw(sound).Raw(message).Raw(sound).Get());
        QMBINRequest::Inbox inbox;
        EXPECT_EQ(request.DeliverFrames(stream, inbox), stream.GetSize());
        const bool admitted = address == kPeerAddress;
        EXPECT_EQ(request.IsVoice(), admitted);
        EXPECT_EQ(Of(inbox.sound), admitted ? ByteBuilder().Raw(sound).Raw(sound).Get() : Bytes());
        EXPECT_TRUE(inbox.messages.IsEmpty());
    }
}

// A peer reached through the host's peer session is asked of that transport; the reserved kinds ask nothing.
TEST_F(QMBINRequestTest, TheTransportFollowsTheModeAndAPeerPort)
{
    QMBINRequest peer(*this, QMBINRequest::Role::Client);
    peer.SetHost(String("Peer"), QMBINRequest::kPeerPort);
    EXPECT_FALSE(peer.Connect());
    EXPECT_EQ(peer.GetTransportMode(), TransportMode::PeerSession);
    QMBINRequest none(*this, QMBINRequest::Role::Client, TransportMode::Reserved3);
    none.SetHost(String("127.0.0.1"), port);
    EXPECT_FALSE(none.Connect());
    EXPECT_FALSE(none.IsClosed());
    EXPECT_EQ(askedModes, std::vector{TransportMode::PeerSession});
}

} // namespace
} // namespace Corvane::Testing
