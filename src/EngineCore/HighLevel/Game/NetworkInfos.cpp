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

bool NetworkInfos::SelectSession(uint32_t serverId, std::string_view name)
{
    ServerInfos* server = serverId == currentServerId ? servers.Get(serverId) : nullptr;
    if (!server) {
        Log::Warning(LogCategory::Scripting, "You must connect to a server in order to create or connect to a session");
        return false;
    }
    currentSessionId = Crc32::Compute(name);
    currentSessionStatus = ConnectionStatus::Pending;
    server->sessions.Add(currentSessionId, {String(name)});
    return true;
}

} // namespace Corvane::EngineCore
