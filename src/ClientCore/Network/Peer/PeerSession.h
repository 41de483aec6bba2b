// A session between nearby devices, as a host may offer one: a server session that peers ask to join, or a client
// session that sees the servers around it, connects to one and exchanges reliable messages with it. Peers are named
// by an identifier that the host gives; each also has a display name.
//
// The host calls the delegate on the main thread only, never from inside a call of the session's own. A session may
// be asked to send, and be destroyed, on any thread.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"

#include <span>

namespace Corvane::ClientCore {

enum class PeerState : uint8_t { Available, Unavailable, Connected, Disconnected, Connecting };
enum class PeerSessionMode : uint8_t { Server, Client };

class PeerSession;

class PeerSessionDelegate {
public:
    virtual ~PeerSessionDelegate() = default;
    virtual void OnConnectionRequest(PeerSession& session, const String& peer) = 0;
    virtual void OnPeerStateChanged(PeerSession& session, const String& peer, PeerState state) = 0;
    virtual void OnConnectionFailed(PeerSession& session, const String& peer, const String& reason) = 0;
    virtual void OnSessionFailed(PeerSession& session, int32_t code, const String& reason) = 0;
    // Only while the delegate is also the session's data handler.
    virtual void OnData(PeerSession& session, const String& peer, std::span<const uint8_t> bytes) = 0;
};

class PeerSession {
public:
    // The error of a session that could not be made available.
    static constexpr int32_t kCannotEnable = 30509;

    PeerSession() = default;
    PeerSession(const PeerSession&) = delete;
    PeerSession& operator=(const PeerSession&) = delete;
    // Leaves the delegate uncalled from then on.
    virtual ~PeerSession() = default;

    // Not owned; null for none.
    virtual void SetDelegate(PeerSessionDelegate* delegate) = 0;
    virtual void SetDataHandler(PeerSessionDelegate* handler) = 0;
    virtual void SetAvailable(bool available) = 0;

    virtual void Connect(const String& peer, double timeoutSeconds) = 0;
    virtual bool Accept(const String& peer) = 0;
    virtual void Deny(const String& peer) = 0;
    virtual void DisconnectPeer(const String& peer) = 0;
    virtual void DisconnectAll() = 0;

    virtual String GetDisplayName(const String& peer) const = 0;
    // False when the message cannot go to that peer.
    virtual bool SendReliable(std::span<const uint8_t> bytes, const String& peer) = 0;
};

class PeerSessionProvider {
public:
    virtual ~PeerSessionProvider() = default;
    // Null when the host cannot open one now. The host's defaults name the session and this device.
    virtual Owned<PeerSession> CreateSession(PeerSessionMode mode) = 0;
};

// What the host offers; null, the default, when it has no peer sessions. Not owned.
PeerSessionProvider* GetPeerSessionProvider();
void SetPeerSessionProvider(PeerSessionProvider* provider);

} // namespace Corvane::ClientCore
