#include "EngineCore/HighLevel/Game/NetworkInfos.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

void NetworkInfos::SelectServer(std::string_view name)
{
    currentServerId = Crc32::Compute(name);
    currentServerStatus = ConnectionStatus::Pending;
    if (currentServerId != 0)
        servers.Add(currentServerId, {String(name), {}});
}

// Without a current server, no handle, however empty, counts as the current one.
bool NetworkInfos::SelectSession(uint32_t serverId, std::string_view name)
{
    if (serverId == 0 || serverId != currentServerId) {
        Log::Warning(LogCategory::Scripting, "You must connect to a server in order to create or connect to a session");
        return false;
    }
    currentSessionId = Crc32::Compute(name);
    currentSessionStatus = ConnectionStatus::Pending;
    if (ServerInfos* server = servers.Get(serverId); server && !name.empty() && !server->sessions.Get(currentSessionId))
        server->sessions.Add(currentSessionId, {String(name)});
    return true;
}

} // namespace Corvane::EngineCore
