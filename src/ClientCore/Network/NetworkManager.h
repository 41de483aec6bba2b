// The client's way to servers. It has none to offer, and so only keeps what it will need to reach them.
// Owned by the client engine; main thread only.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/LowLevel/Core/Hook.h"

namespace Corvane::ClientCore {

class NetworkManager {
public:
    using OpenURLHook = Hook<void(const char* url, const char* target)>;

    PlayerMode GetPlayerMode() const { return m_playerMode; }
    void SetPlayerMode(PlayerMode mode) { m_playerMode = mode; }

    void SetOpenURLCallback(OpenURLHook hook) { m_openURL = hook; }
    // The kernel's hook. Opening an address is the host's work, and needs no server.
    void OnOpenURL(const String& url, const String& target)
    {
        if (!url.IsEmpty())
            m_openURL(url.CStr(), target.IsEmpty() ? "_self" : target.CStr());
    }

    // TODO(network): call it before the network is used.
    void SetWakeUpCallback(Hook<void()> hook) { m_wakeUp = hook; }

    // TODO(network): resolve a relative address against the source page.
    String BuildAbsoluteURL(const String& address) const { return address; }

private:
    PlayerMode m_playerMode = PlayerMode::Standalone;
    OpenURLHook m_openURL;
    Hook<void()> m_wakeUp;
};

} // namespace Corvane::ClientCore
