// Connections of the binary session protocol over a peer session (BluetoothController.h), behind the same interface
// as a TCP socket: a client's connection to a server peer, a server's connection to a peer that joined, and the
// server's listening end, which hands out the latter.
//
// Made by the controller, owned by a request, used by the connection thread; the controller hands them what arrives
// from the main thread, under the transport's own lock.
#pragma once

#include "ClientCore/Network/Transport.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"

#include <atomic>
#include <mutex>

namespace Corvane::ClientCore {

class BluetoothController;
class PeerSessionProvider;
class PeerTransportOwner;

class PeerTransport final : public Transport {
public:
    // What may wait to be read: four of the largest frames.
    static constexpr uint32_t kMostWaiting = 4u << 20;

    // A served transport belongs to a peer that joined this device's session, and is linked from the start.
    PeerTransport(BluetoothController& controller, const String& peer, bool served);
    ~PeerTransport() override;

    const String& GetPeer() const { return m_peer; }
    bool IsServed() const { return m_served; }

    bool Connect() override;
    void Close() override;
    bool IsConnected() const override { return m_connected; }
    int32_t Send(std::span<const uint8_t> bytes) override;
    int32_t Receive(Buffer& buffer) override;
    bool HasBufferedInput() const override;

    // The controller's, on the main thread.
    void SetConnected(bool connected);
    void Deliver(std::span<const uint8_t> bytes);
    // The peer went: once what it sent is read, the stream ends.
    void End();
    void SetIOError() { m_ioError = true; }

private:
    BluetoothController& m_controller;
    const String m_peer;
    const bool m_served;
    std::atomic<bool> m_connected = false;
    std::atomic<bool> m_ended = false;
    mutable std::mutex m_mutex;
    Buffer m_arrived;
};

class PeerListener final : public Transport {
public:
    explicit PeerListener(BluetoothController& controller) : m_controller(controller) {}
    ~PeerListener() override { Close(); }

    bool Connect() override { return false; }
    void Close() override;
    bool IsConnected() const override { return m_listening; }
    int32_t Send(std::span<const uint8_t>) override { return kFailed; }
    int32_t Receive(Buffer&) override { return 0; }
    // Peers have no address.
    Owned<Transport> Accept(uint32_t& peerAddress) override;
    bool HasBufferedInput() const override;

private:
    BluetoothController& m_controller;
    bool m_listening = true;
};

// The connection manager's side of the transport switch, for its controller. Available makes the controller on
// first use; without a provider it answers false.
bool PeerTransportAvailable(Owned<BluetoothController>& controller, PeerTransportOwner& owner,
                            PeerSessionProvider* provider);
void PeerTransportShutdown(Owned<BluetoothController>& controller);
void PeerTransportSearch(BluetoothController* controller, uint16_t port);
// Null when the session cannot host.
Owned<Transport> PeerTransportListen(BluetoothController* controller, uint16_t port);
// A connection to a server peer, which connects on the connection thread. Null without a controller.
Owned<Transport> PeerTransportConnect(BluetoothController* controller, const String& peer);

} // namespace Corvane::ClientCore
