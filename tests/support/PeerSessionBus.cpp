#include "support/PeerSessionBus.h"

#include <algorithm>

namespace Corvane::Testing {

using namespace ClientCore;

class PeerSessionBus::Session final : public PeerSession {
public:
    Session(PeerSessionBus& bus, std::string peer, std::string name, PeerSessionMode mode)
        : bus(bus), peer(std::move(peer)), name(std::move(name)), mode(mode)
    {}
    ~Session() override { bus.Remove(*this); }

    void SetDelegate(PeerSessionDelegate* value) override
    {
        std::lock_guard lock(bus.m_mutex);
        delegate = value;
    }
    void SetDataHandler(PeerSessionDelegate* value) override
    {
        std::lock_guard lock(bus.m_mutex);
        handler = value;
    }
    void SetAvailable(bool value) override
    {
        std::lock_guard lock(bus.m_mutex);
        bus.SetAvailableLocked(*this, value);
    }

    void Connect(const String& server, double) override
    {
        std::lock_guard lock(bus.m_mutex);
        if (!bus.FindLocked(std::string(server.View())))
            return bus.Queue({.kind = Event::Kind::ConnectionFailed, .to = peer, .peer = std::string(server.View())});
        bus.m_pending.insert({std::string(server.View()), peer});
        bus.Queue({.kind = Event::Kind::Request, .to = std::string(server.View()), .peer = peer});
    }
    bool Accept(const String& client) override
    {
        std::lock_guard lock(bus.m_mutex);
        const Link link{peer, std::string(client.View())};
        if (!bus.m_pending.erase(link) || !bus.FindLocked(link.second))
            return false;
        bus.m_links.insert(link);
        bus.Queue({.kind = Event::Kind::State, .to = peer, .peer = link.second, .state = PeerState::Connected});
        bus.Queue({.kind = Event::Kind::State, .to = link.second, .peer = peer, .state = PeerState::Connected});
        return true;
    }
    void Deny(const String& client) override
    {
        std::lock_guard lock(bus.m_mutex);
        if (bus.m_pending.erase({peer, std::string(client.View())}))
            bus.Queue({.kind = Event::Kind::ConnectionFailed, .to = std::string(client.View()), .peer = peer});
    }
    void DisconnectPeer(const String& other) override
    {
        std::lock_guard lock(bus.m_mutex);
        bus.DisconnectLocked(peer, std::string(other.View()));
    }
    void DisconnectAll() override
    {
        std::lock_guard lock(bus.m_mutex);
        for (const Link& link : std::set(bus.m_links)) {
            if (link.first == peer || link.second == peer)
                bus.DisconnectLocked(link.first, link.second);
        }
    }

    String GetDisplayName(const String& other) const override
    {
        std::lock_guard lock(bus.m_mutex);
        const Session* found = bus.FindLocked(std::string(other.View()));
        return String(found ? found->name : std::string());
    }
    bool SendReliable(std::span<const uint8_t> bytes, const String& other) override
    {
        std::lock_guard lock(bus.m_mutex);
        const std::string to(other.View());
        if (!bus.m_links.contains({peer, to}) && !bus.m_links.contains({to, peer}))
            return false;
        bus.Queue({.kind = Event::Kind::Data, .to = to, .peer = peer, .bytes = {bytes.begin(), bytes.end()}});
        return true;
    }

    PeerSessionBus& bus;
    const std::string peer;
    const std::string name;
    const PeerSessionMode mode;
    bool available = false;
    PeerSessionDelegate* delegate = nullptr;
    PeerSessionDelegate* handler = nullptr;
};

Owned<PeerSession> PeerSessionBus::Device::CreateSession(PeerSessionMode mode)
{
    std::lock_guard lock(m_bus.m_mutex);
    Owned<Session> session = MakeOwned<Session>({}, m_bus, "peer-" + std::to_string(m_bus.m_nextPeer++), m_name, mode);
    m_bus.m_sessions.push_back(session.get());
    return session;
}

PeerSessionBus::Device& PeerSessionBus::AddDevice(std::string name)
{
    return m_devices.emplace_back(*this, std::move(name));
}

PeerSessionBus::Session* PeerSessionBus::FindLocked(const std::string& peer) const
{
    const auto found = std::ranges::find(m_sessions, peer, &Session::peer);
    return found == m_sessions.end() ? nullptr : *found;
}

void PeerSessionBus::SetAvailableLocked(Session& session, bool available)
{
    if (session.available == available)
        return;
    session.available = available;
    const PeerState state = available ? PeerState::Available : PeerState::Unavailable;
    for (const Session* other : m_sessions) {
        if (other == &session || !other->available || other->mode == session.mode)
            continue;
        // Clients see the servers; servers are not told of clients until they ask.
        if (session.mode == PeerSessionMode::Server)
            Queue({.kind = Event::Kind::State, .to = other->peer, .peer = session.peer, .state = state});
        else if (available)
            Queue({.kind = Event::Kind::State, .to = session.peer, .peer = other->peer, .state = state});
    }
}

void PeerSessionBus::DisconnectLocked(const std::string& a, const std::string& b)
{
    if (!m_links.erase({a, b}) && !m_links.erase({b, a}))
        return;
    Queue({.kind = Event::Kind::State, .to = a, .peer = b, .state = PeerState::Disconnected});
    Queue({.kind = Event::Kind::State, .to = b, .peer = a, .state = PeerState::Disconnected});
}

void PeerSessionBus::Remove(Session& session)
{
    std::lock_guard lock(m_mutex);
    for (const Link& link : std::set(m_links)) {
        if (link.first == session.peer || link.second == session.peer)
            DisconnectLocked(link.first, link.second);
    }
    std::erase_if(m_pending,
                  [&](const Link& link) { return link.first == session.peer || link.second == session.peer; });
    SetAvailableLocked(session, false);
    std::erase(m_sessions, &session);
}

size_t PeerSessionBus::Pump()
{
    size_t delivered = 0;
    for (; delivered < 100000; ++delivered) {
        Event event;
        PeerSession* session = nullptr;
        PeerSessionDelegate* delegate = nullptr;
        {
            std::lock_guard lock(m_mutex);
            if (m_events.empty())
                break;
            event = std::move(m_events.front());
            m_events.pop_front();
            Session* target = FindLocked(event.to);
            if (!target)
                continue;
            session = target;
            delegate = event.kind == Event::Kind::Data ? target->handler : target->delegate;
        }
        if (!delegate)
            continue;
        const String peer(event.peer);
        switch (event.kind) {
        case Event::Kind::Request: delegate->OnConnectionRequest(*session, peer); break;
        case Event::Kind::State: delegate->OnPeerStateChanged(*session, peer, event.state); break;
        case Event::Kind::ConnectionFailed: delegate->OnConnectionFailed(*session, peer, "refused"); break;
        case Event::Kind::SessionFailed: delegate->OnSessionFailed(*session, event.code, peer); break;
        case Event::Kind::Data: delegate->OnData(*session, peer, event.bytes); break;
        }
    }
    return delivered;
}

std::string PeerSessionBus::FindPeer(const std::string& displayName) const
{
    std::lock_guard lock(m_mutex);
    for (auto session = m_sessions.rbegin(); session != m_sessions.rend(); ++session) {
        if ((*session)->name == displayName)
            return (*session)->peer;
    }
    return {};
}

size_t PeerSessionBus::GetSessionCount() const
{
    std::lock_guard lock(m_mutex);
    return m_sessions.size();
}

size_t PeerSessionBus::GetLinkCount() const
{
    std::lock_guard lock(m_mutex);
    return m_links.size();
}

void PeerSessionBus::Announce(const std::string& to, const std::string& peer)
{
    std::lock_guard lock(m_mutex);
    Queue({.kind = Event::Kind::State, .to = to, .peer = peer, .state = PeerState::Available});
}

void PeerSessionBus::Fail(const std::string& peer, int32_t code, const std::string& reason)
{
    std::lock_guard lock(m_mutex);
    Queue({.kind = Event::Kind::SessionFailed, .to = peer, .peer = reason, .code = code});
}

} // namespace Corvane::Testing
