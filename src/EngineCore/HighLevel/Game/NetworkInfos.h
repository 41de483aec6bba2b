// What is known of the multi-user network. The kernel owns the record, the client's network manager fills it, and
// scripts read it and choose the current server and session. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"

namespace Corvane::EngineCore {

enum class NetworkStatus : uint32_t { None, Pending, Authenticated, SearchFinished };
enum class ConnectionStatus : uint32_t { None, Pending, Connected };

struct SessionInfos {
    String name;
    uint32_t userCount = 0;
};

struct ServerInfos {
    String name;
    IntegerHashTable<SessionInfos> sessions;
};

// Servers and sessions are identified by the CRC-32 of their names; 0 is none.
struct NetworkInfos {
    // Each adds an entry for a name that is new, and leaves the connection pending.
    void SelectServer(std::string_view name);
    // False, with a warning, for a server that is not the current one.
    bool SelectSession(uint32_t serverId, std::string_view name);

    IntegerHashTable<ServerInfos> servers;
    NetworkStatus status = NetworkStatus::None;

    uint32_t currentServerId = 0;
    ConnectionStatus currentServerStatus = ConnectionStatus::None;
    float currentPingDelay = 0.0f; // seconds
    float averagePingDelay = 0.0f;

    uint32_t currentSessionId = 0;
    ConnectionStatus currentSessionStatus = ConnectionStatus::None;

    String environmentURL;
};

} // namespace Corvane::EngineCore
