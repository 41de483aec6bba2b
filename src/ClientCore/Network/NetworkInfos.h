// The client's picture of the network: the HTTP servers it talks to, with the cookies that each keeps; the session
// servers of the binary protocol with their sessions; which server plays which role; and the status of the login, of
// the session server and of the session. The kernel's record of the scripts' choices is kept in step with it by the
// network manager. Owned by the network manager; main thread only.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/LowLevel/Core/Containers/HashTable.h"

namespace Corvane::ClientCore {

enum class NetworkStatus : int32_t { None, Pending, LoggedIn, SearchFinished };
enum class LinkStatus : int32_t { None, Pending, Connected };

struct SessionInfos {
    String name;
    uint32_t userCount = 0;
};

struct ServerInfos {
    uint32_t id = 0;    // CRC-32 of the text that names it
    String address;     // an HTTP server's host; a session server's host
    int32_t port = -1;  // of a session server
    String session;     // an HTTP server's cookies, "name=value; " each; a session server's default session
    String displayName; // of a session server
    IntegerHashTable<SessionInfos> sessions;
    float lastRoundTrip = 0.0f; // seconds
    float meanRoundTrip = 0.0f;
};

// The suffix from the first dot of a host name, when what follows that dot has two labels or more. Hosts that share
// it may share cookies. None for an address literal.
std::optional<std::string_view> GetParentDomain(std::string_view host);

// Each piece of the cookie text replaces the one of the same name, or is added.
void MergeCookies(String& session, std::string_view cookies);

class NetworkInfos {
public:
    // Null for an id of 0; otherwise the configured server of that id, made when absent.
    ServerInfos* GetCurrentServerInfos() { return GetOrAddConfigured(currentServerID); }
    ServerInfos* GetAuthServerInfos() { return GetOrAddConfigured(authServerID); }
    ServerInfos* GetDataServerInfos() { return GetOrAddConfigured(dataServerID); }

    uint32_t GetConfiguredServerCount() const { return configuredServers.GetCount(); }
    ServerInfos* GetConfiguredServerAt(uint32_t index) { return &configuredServers.GetAt(index); }
    ServerInfos* GetConfiguredServer(uint32_t id) { return configuredServers.Get(id); }
    ServerInfos* FindServerByURL(std::string_view host);
    // Takes the host's record, with the given cookies; without any, it inherits those of a host of the same parent.
    ServerInfos* RegisterServerURL(std::string_view host, std::string_view session);
    // Gives the cookies that a host set to the other records of its parent domain.
    void ShareCookies(std::string_view host, uint32_t exceptID, std::string_view cookies);

    ServerInfos* GetOrAddConfigured(uint32_t id);
    ServerInfos* GetOrAddSessionServer(uint32_t id);

    IntegerHashTable<ServerInfos> sessionServers;
    IntegerHashTable<ServerInfos> configuredServers;
    uint32_t currentServerID = 0; // the environment server; 0 keeps environments on the device
    uint32_t authServerID = 0;
    uint32_t dataServerID = 0;
    NetworkStatus networkStatus = NetworkStatus::None;
    uint32_t sessionServerID = 0;
    LinkStatus sessionServerStatus = LinkStatus::None;
    uint32_t sessionID = 0;
    LinkStatus sessionStatus = LinkStatus::None;
};

} // namespace Corvane::ClientCore
