// An in-process stand-in for the host's peer sessions: devices on one bus, whose server sessions the client sessions
// see, join and exchange messages with. What happens is queued and reaches the delegates only when the test pumps
// the bus, as the host's main run loop would deliver it. Any thread may send.
#pragma once

#include "ClientCore/Network/Peer/PeerSession.h"

#include <deque>
#include <list>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace Corvane::Testing {

class PeerSessionBus {
public:
    class Device final : public ClientCore::PeerSessionProvider {
    public:
        Device(PeerSessionBus& bus, std::string name) : m_bus(bus), m_name(std::move(name)) {}
        EngineCore::Owned<ClientCore::PeerSession> CreateSession(ClientCore::PeerSessionMode mode) override;

    private:
        PeerSessionBus& m_bus;
        std::string m_name;
    };

    // A device whose sessions go by the display name.
    Device& AddDevice(std::string name);

    // Delivers what is queued, and what that delivery queues in turn. The count delivered.
    size_t Pump();

    // The identifier of the last session of the device that is open, or empty.
    std::string FindPeer(const std::string& displayName) const;
    size_t GetSessionCount() const;
    size_t GetLinkCount() const;
    // What the host would do on its own: tell a session that a peer is around, or that it failed.
    void Announce(const std::string& to, const std::string& peer);
    void Fail(const std::string& peer, int32_t code, const std::string& reason);

private:
    class Session;
    struct Event {
        enum class Kind { Request, State, ConnectionFailed, SessionFailed, Data } kind;
        std::string to;
        std::string peer;
        ClientCore::PeerState state = ClientCore::PeerState::Available;
        int32_t code = 0;
        std::vector<uint8_t> bytes = {};
    };
    using Link = std::pair<std::string, std::string>; // server, client

    Session* FindLocked(const std::string& peer) const;
    void SetAvailableLocked(Session& session, bool available);
    void DisconnectLocked(const std::string& a, const std::string& b);
    void Remove(Session& session);
    void Queue(Event event) { m_events.push_back(std::move(event)); }

    mutable std::mutex m_mutex;
    std::list<Device> m_devices;
    std::vector<Session*> m_sessions;
    std::set<Link> m_pending;
    std::set<Link> m_links;
    std::deque<Event> m_events;
    int m_nextPeer = 1;
};

} // namespace Corvane::Testing
