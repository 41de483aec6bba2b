#include "ClientCore/Network/Peer/PeerTransport.h"

#include "ClientCore/Network/Peer/BluetoothController.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::ClientCore {

PeerTransport::PeerTransport(BluetoothController& controller, const String& peer, bool served)
    : m_controller(controller), m_peer(peer), m_served(served), m_connected(served)
{}

PeerTransport::~PeerTransport()
{
    Close();
    m_controller.Forget(*this);
}

bool PeerTransport::Connect()
{
    if (m_served)
        return m_connected && !m_ended;
    m_ioError = false;
    m_ended = false;
    {
        std::lock_guard lock(m_mutex);
        m_arrived.Empty();
    }
    switch (m_controller.Connect(*this)) {
    case BluetoothController::ConnectResult::Linked: return true;
    case BluetoothController::ConnectResult::Impossible: m_connectFailed = true; return false;
    case BluetoothController::ConnectResult::NotYet: return false;
    }
    return false;
}

void PeerTransport::Close()
{
    m_controller.Close(*this);
}

int32_t PeerTransport::Send(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return 0;
    const int32_t sent = m_controller.SendData(*this, bytes);
    if (sent < 0)
        m_ioError = true;
    return sent;
}

int32_t PeerTransport::Receive(Buffer& buffer)
{
    std::lock_guard lock(m_mutex);
    if (!m_arrived.IsEmpty()) {
        const uint32_t count = m_arrived.GetSize();
        if (!buffer.AddData(m_arrived.GetBytes())) {
            m_ioError = true;
            return kFailed;
        }
        m_arrived.Empty();
        return int32_t(count);
    }
    return m_ended || !m_connected ? kEndOfStream : 0;
}

bool PeerTransport::HasBufferedInput() const
{
    std::lock_guard lock(m_mutex);
    return !m_arrived.IsEmpty() || m_ended;
}

void PeerTransport::SetConnected(bool connected)
{
    m_connected = connected;
}

void PeerTransport::Deliver(std::span<const uint8_t> bytes)
{
    std::lock_guard lock(m_mutex);
    if (m_ended)
        return;
    // Nothing that reads the connection keeps up with a peer that sends this much: it is taken as gone.
    if (uint64_t(m_arrived.GetSize()) + bytes.size() > kMostWaiting || !m_arrived.AddData(bytes)) {
        Log::Warning(LogCategory::Network, "A peer sent more than its connection holds: the connection ends");
        m_arrived.Empty(true);
        m_ended = true;
    }
}

void PeerTransport::End()
{
    m_ended = true;
}

void PeerListener::Close()
{
    if (m_listening)
        m_controller.StopHosting();
    m_listening = false;
}

Owned<Transport> PeerListener::Accept(uint32_t& peerAddress)
{
    peerAddress = 0;
    return m_listening ? m_controller.TakeJoinedPeer() : nullptr;
}

bool PeerListener::HasBufferedInput() const
{
    return m_listening && m_controller.HasJoinedPeer();
}

bool PeerTransportAvailable(Owned<BluetoothController>& controller, PeerTransportOwner& owner,
                            PeerSessionProvider* provider)
{
    if (!controller) {
        controller = MakeOwned<BluetoothController>({}, provider);
        if (!controller)
            return false;
        controller->SetQMBINConnectionManager(&owner);
    }
    return controller->IsBluetoothAvailable();
}

void PeerTransportShutdown(Owned<BluetoothController>& controller)
{
    Log::Message(LogCategory::Network, "===== BluetoothController shutdown =====");
    controller.reset();
}

void PeerTransportSearch(BluetoothController* controller, uint16_t port)
{
    Log::Message(LogCategory::Network, "===== BluetoothController Search server =====");
    if (controller) {
        Log::Message(LogCategory::Network, "===== BluetoothController Searching server =====");
        controller->SearchBluetoothServer(port);
    } else {
        Log::Message(LogCategory::Network, "===== BluetoothController Searching server failed =====");
    }
}

Owned<Transport> PeerTransportListen(BluetoothController* controller, uint16_t port)
{
    if (!controller)
        return nullptr;
    Log::Message(LogCategory::Network, "===== BluetoothController Create server =====");
    if (!controller->CreateBluetoothServer(port))
        return nullptr;
    return MakeOwned<PeerListener>({}, *controller);
}

Owned<Transport> PeerTransportConnect(BluetoothController* controller, const String& peer)
{
    return controller ? controller->MakeConnection(peer) : nullptr;
}

} // namespace Corvane::ClientCore
