// Connections of the binary session protocol over peer sessions, between devices of an in-process session bus, with
// the requests that carry them stepped by the test.
#include "ClientCore/Network/Peer/PeerTransport.h"

#include "ClientCore/Network/NetworkInfos.h"
#include "ClientCore/Network/Peer/BluetoothController.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "QMBINFixture.h"
#include "QMBINTesting.h"
#include "support/ByteBuilder.h"
#include "support/PeerSessionBus.h"

#include <gmock/gmock.h>

#include <list>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;
using Role = QMBINRequest::Role;

// One device: its controller, and the tables that its connection manager would keep.
struct Device final : PeerTransportOwner {
    ClientCore::NetworkInfos* GetPeerNetworkInfos() override { return &infos; }
    void OnPeerActivity() override { ++activity; }

    BluetoothController* Get() const { return controller.get(); }

    ClientCore::NetworkInfos infos;
    Owned<BluetoothController> controller;
    int activity = 0;
};

class PeerTransportTest : public QMBINFixture {
protected:
    // Requests that connect are the client device's, and the one that listens the server's.
    Owned<Transport> MakeTransport(TransportMode mode, const String& host, uint16_t) override
    {
        return mode == TransportMode::PeerSession ? PeerTransportConnect(client->Get(), host) : nullptr;
    }
    Owned<Transport> MakeListener(TransportMode mode, uint16_t port) override
    {
        return mode == TransportMode::PeerSession ? PeerTransportListen(server->Get(), port) : nullptr;
    }

    Device& AddDevice(const std::string& name)
    {
        Device& device = devices.emplace_back();
        EXPECT_TRUE(PeerTransportAvailable(device.controller, device, &bus.AddDevice(name)));
        return device;
    }

    // The device searches and joins the server that it finds; the server takes its connection.
    Owned<QMBINRequest> Join(Device& device, QMBINRequest& listener, Owned<QMBINRequest>& served)
    {
        device.infos.networkStatus = NetworkStatus::Pending;
        PeerTransportSearch(device.Get(), 0);
        bus.Pump();
        EXPECT_EQ(device.infos.networkStatus, NetworkStatus::SearchFinished);
        const ServerInfos* server = device.infos.sessionServers.Get(Crc32::Compute("Host"));
        if (!server)
            return nullptr;
        client = &device;
        Owned<QMBINRequest> request = MakeOwned<QMBINRequest>({}, *this, Role::Client);
        request->SetHost(server->address, 0);
        EXPECT_TRUE(request->SendStep());
        EXPECT_TRUE(request->IsLinked());
        EXPECT_EQ(request->GetTransportMode(), TransportMode::PeerSession);
        Buffer hello;
        EXPECT_TRUE(MessageBuilder_QMBIN::WriteSystemMessage(context, 0, uint32_t(QMBINCommand::Hello), hello));
        request->QueueGreeting(hello.GetBytes());
        EXPECT_TRUE(request->SendStep());
        bus.Pump();
        uint32_t address = 1;
        Owned<Transport> transport = listener.Accept(address);
        EXPECT_EQ(address, 0u);
        EXPECT_NE(transport, nullptr);
        served = MakeOwned<QMBINRequest>({}, *this, Role::ServedClient, TransportMode::PeerSession);
        served->Adopt(std::move(transport), address);
        return request;
    }

    Owned<QMBINRequest> Host(Device& device)
    {
        server = &device;
        Owned<QMBINRequest> listener = MakeOwned<QMBINRequest>({}, *this, Role::Listener, TransportMode::PeerSession);
        EXPECT_TRUE(listener->Listen(0));
        return listener;
    }

    PeerSessionBus bus;
    std::list<Device> devices;
    Device* client = nullptr;
    Device* server = nullptr;
};

TEST_F(PeerTransportTest, WithoutTheHostsPeerSessionsTheTransportIsUnavailableAndEveryStepSaysNo)
{
    EXPECT_EQ(GetPeerSessionProvider(), nullptr);
    Device& device = devices.emplace_back();
    EXPECT_FALSE(PeerTransportAvailable(device.controller, device, GetPeerSessionProvider()));
    EXPECT_TRUE(log.Contains("===== BluetoothController not available ====="));
    server = &device;
    EXPECT_FALSE(QMBINRequest(*this, Role::Listener, TransportMode::PeerSession).Listen(0));
    device.infos.networkStatus = NetworkStatus::Pending;
    PeerTransportSearch(device.Get(), 0);
    EXPECT_EQ(device.infos.networkStatus, NetworkStatus::Pending);

    client = &device;
    QMBINRequest request(*this, Role::Client);
    request.SetHost(String("peer-1"), 0);
    EXPECT_FALSE(request.SendStep());
    EXPECT_TRUE(request.IsClosed());
    PeerTransportShutdown(device.controller);
    EXPECT_EQ(device.Get(), nullptr);
}

TEST_F(PeerTransportTest, ASearchListsTheServerPeerWithPort0AndTheClientGreetsItAtOnce)
{
    Device& host = AddDevice("Host");
    Device& guest = AddDevice("Guest");
    Owned<QMBINRequest> listener = Host(host);
    Owned<QMBINRequest> served;
    Owned<QMBINRequest> request = Join(guest, *listener, served);
    ASSERT_NE(request, nullptr);
    const ServerInfos& server = *guest.infos.sessionServers.Get(Crc32::Compute("Host"));
    EXPECT_EQ(server.address, bus.FindPeer("Host"));
    EXPECT_EQ(server.port, 0);
    EXPECT_EQ(server.displayName, "Host");
    EXPECT_EQ(server.session, "Default");
    EXPECT_GT(host.activity, 0);

    ASSERT_NE(served, nullptr);
    EXPECT_TRUE(served->IsLinked());
    EXPECT_TRUE(served->ReceiveStep());
    EXPECT_EQ(Of(served->Fetch().system), ByteBuilder().Text("SMN3").U8('S').U32(4, 0, 4, kKey).Get());
    EXPECT_TRUE(served->HasGreeted());

    const Bytes welcome = ByteBuilder().Text("SMS3").U8('S').U32(0, 0, 512).Get();
    served->AppendMessage(welcome);
    EXPECT_TRUE(served->SendStep());
    bus.Pump();
    EXPECT_TRUE(request->ReceiveStep());
    EXPECT_EQ(Of(request->Fetch().system), welcome);
    EXPECT_TRUE(log.Contains("===== server really found ====="));
}

TEST_F(PeerTransportTest, EachJoiningPeerHasItsOwnConnectionAndOneThatLeavesEndsOnlyItsOwn)
{
    Device& host = AddDevice("Host");
    Device& first = AddDevice("First");
    Device& second = AddDevice("Second");
    Owned<QMBINRequest> listener = Host(host);
    Owned<QMBINRequest> firstServed, secondServed;
    Owned<QMBINRequest> firstRequest = Join(first, *listener, firstServed);
    Owned<QMBINRequest> secondRequest = Join(second, *listener, secondServed);
    ASSERT_TRUE(firstRequest && secondRequest && firstServed && secondServed);
    EXPECT_EQ(bus.GetLinkCount(), 2u);
    EXPECT_TRUE(firstServed->ReceiveStep());
    EXPECT_TRUE(secondServed->ReceiveStep());
    firstServed->Fetch().Empty();
    firstServed->Bind(7);

    secondRequest->SetHost(String(), QMBINRequest::kNoPort);
    EXPECT_FALSE(secondRequest->IsLinked());
    bus.Pump();
    EXPECT_EQ(bus.GetLinkCount(), 1u);
    EXPECT_FALSE(secondServed->ReceiveStep());

    client = &first;
    firstRequest->AppendMessage(ByteBuilder().Text("SMN3").U8('S').U32(0, 0, 256).Get());
    EXPECT_TRUE(firstRequest->SendStep());
    bus.Pump();
    EXPECT_TRUE(firstServed->ReceiveStep());
    // The ping speaks for the user whom the connection greeted as.
    EXPECT_EQ(Of(firstServed->Fetch().system), ByteBuilder().Text("SMN3").U8('S').U32(0, 7, 256).Get());
    EXPECT_FALSE(listener->HasBufferedInput());
    EXPECT_TRUE(listener->IsLinked());
    listener.reset();
    EXPECT_EQ(bus.GetLinkCount(), 0u);
}

TEST_F(PeerTransportTest, APeerThatSendsMoreThanItsConnectionHoldsIsTakenAsGone)
{
    Device& host = AddDevice("Host");
    Device& guest = AddDevice("Guest");
    Owned<QMBINRequest> listener = Host(host);
    Owned<QMBINRequest> served;
    Owned<QMBINRequest> request = Join(guest, *listener, served);
    ASSERT_TRUE(request && served);
    EXPECT_TRUE(served->ReceiveStep());

    const Bytes junk(PeerTransport::kMostWaiting + 1, 'x');
    request->AppendMessage(junk);
    EXPECT_TRUE(request->SendStep());
    bus.Pump();
    EXPECT_FALSE(served->ReceiveStep());
    EXPECT_THAT(log.Problems(), testing::Contains(testing::HasSubstr("more than its connection holds")));
}

TEST_F(PeerTransportTest, AConnectionRequestToADeviceThatDoesNotHostIsDeniedAndEndsTheSearch)
{
    Device& asking = AddDevice("Asking");
    Device& other = AddDevice("Other");
    for (Device* device : {&asking, &other}) {
        device->infos.networkStatus = NetworkStatus::Pending;
        PeerTransportSearch(device->Get(), 0);
    }
    bus.Announce(bus.FindPeer("Asking"), bus.FindPeer("Other"));
    bus.Pump();
    EXPECT_TRUE(log.Contains("connection denied!"));
    EXPECT_EQ(asking.infos.networkStatus, NetworkStatus::SearchFinished);
    EXPECT_EQ(asking.infos.sessionServers.GetCount(), 0u);
    EXPECT_EQ(other.infos.networkStatus, NetworkStatus::Pending);
    EXPECT_EQ(bus.GetLinkCount(), 0u);
}

TEST_F(PeerTransportTest, ASessionErrorOfAnyCodeEndsALinkedClientAndASearchAlike)
{
    struct Case {
        int32_t code;
        const char* line;
    };
    for (const Case& test : {Case{PeerSession::kCannotEnable, "===== session did Fail With Error broken====="},
                             Case{7, "===== session did Fail With no Error : broken====="}}) {
        devices.clear();
        log.Clear();
        Device& host = AddDevice("Host");
        Device& guest = AddDevice("Guest");
        Owned<QMBINRequest> listener = Host(host);
        Owned<QMBINRequest> served;
        Owned<QMBINRequest> request = Join(guest, *listener, served);
        ASSERT_TRUE(request && served);
        EXPECT_TRUE(served->ReceiveStep());

        bus.Fail(bus.FindPeer("Guest"), test.code, "broken");
        bus.Pump();
        EXPECT_TRUE(log.Contains(test.line)) << test.code;
        EXPECT_EQ(guest.infos.networkStatus, NetworkStatus::None) << test.code;
        EXPECT_FALSE(request->ReceiveStep()) << test.code;
        EXPECT_FALSE(served->ReceiveStep()) << test.code;

        // Failing while it searches, with nothing linked, finishes the search.
        guest.infos.networkStatus = NetworkStatus::Pending;
        guest.infos.sessionServers.RemoveAll();
        PeerTransportSearch(guest.Get(), 0);
        bus.Fail(bus.FindPeer("Guest"), test.code, "broken");
        bus.Pump();
        EXPECT_EQ(guest.infos.networkStatus, NetworkStatus::SearchFinished) << test.code;
        request.reset();
        served.reset();
    }
}

} // namespace
} // namespace Corvane::Testing
