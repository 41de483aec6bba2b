// The `server` and `session` packages: what the kernel's network record says of the current server and session, and
// the scripts' choice of a session. A handle holds an identifier; one that is not the current server's or session's,
// or no valid handle at all, reads as nothing.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptEvents.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"
#include "EngineCore/Kernel/Kernel.h"

namespace Corvane::EngineCore {

namespace {

struct ServerHandle {
    uint32_t id = 0;
};
struct SessionHandle {
    uint32_t id = 0;
};

template <class Handle, HandleKind kKind>
struct IdentifierHandle {
    static constexpr uint32_t kWidth = 1;
    static Handle Read(ScriptCall& call, uint32_t index)
    {
        return {uint32_t(reinterpret_cast<uintptr_t>(call.Resolve(index, kKind)))};
    }
    static bool IsPresent(Handle) { return true; }
    static Handle Pass(Handle handle) { return handle; }
};

} // namespace

template <>
struct Binding::Parameter<ServerHandle> : IdentifierHandle<ServerHandle, HandleKind::Server> {};
template <>
struct Binding::Parameter<SessionHandle> : IdentifierHandle<SessionHandle, HandleKind::Session> {};

namespace {

using std::string_view;

NetworkInfos& GetInfos(Kernel& kernel)
{
    return *kernel.GetNetworkInfos();
}

// The current server's record, when the handle holds its identifier.
ServerInfos* FindCurrent(Kernel& kernel, ServerHandle server)
{
    NetworkInfos& infos = GetInfos(kernel);
    return server.id != 0 && server.id == infos.currentServerId ? infos.servers.Get(server.id) : nullptr;
}

bool IsCurrent(Kernel& kernel, ServerHandle server)
{
    return server.id != 0 && server.id == GetInfos(kernel).currentServerId;
}

uint32_t GetServerStatus(Kernel& kernel, ServerHandle server)
{
    return IsCurrent(kernel, server) ? uint32_t(GetInfos(kernel).currentServerStatus) : 0;
}

String GetServerName(Kernel& kernel, ServerHandle server)
{
    const ServerInfos* infos = FindCurrent(kernel, server);
    return infos ? infos->name : String();
}

float GetCurrentPingDelay(Kernel& kernel, ServerHandle server)
{
    return IsCurrent(kernel, server) ? GetInfos(kernel).currentPingDelay : 0.0f;
}

float GetAveragePingDelay(Kernel& kernel, ServerHandle server)
{
    return IsCurrent(kernel, server) ? GetInfos(kernel).averagePingDelay : 0.0f;
}

uint32_t GetSessionCount(Kernel& kernel, ServerHandle server)
{
    const ServerInfos* infos = FindCurrent(kernel, server);
    return infos ? infos->sessions.GetCount() : 0;
}

String GetSessionNameAt(Kernel& kernel, ServerHandle server, uint32_t index)
{
    const ServerInfos* infos = FindCurrent(kernel, server);
    return infos && index < infos->sessions.GetCount() ? infos->sessions.GetAt(index).name : String();
}

uint32_t GetSessionUserCountAt(Kernel& kernel, ServerHandle server, uint32_t index)
{
    const ServerInfos* infos = FindCurrent(kernel, server);
    return infos && index < infos->sessions.GetCount() ? infos->sessions.GetAt(index).userCount : 0;
}

void SetCurrentSession(Kernel& kernel, ServerHandle server, string_view name)
{
    GetInfos(kernel).SelectSession(server.id, name);
}

void GetCurrentSession(ScriptCall& call, Kernel& kernel, ServerHandle server)
{
    const uint32_t id = GetInfos(kernel).currentSessionId;
    if (!IsCurrent(kernel, server) || id == 0)
        return call.PushNil();
    call.PushHandle(HandleKind::Session, reinterpret_cast<void*>(uintptr_t(id)));
}

// A user event whose target is the server's identifier: the client passes it to the server while a session is joined.
void SendEvent(Kernel& kernel, Game& game, ServerHandle server, string_view model, string_view event,
               ScriptValues values)
{
    if (IsCurrent(kernel, server))
        ScriptEvent{model, event, values}.Queue(game, {MessageKind::UserEvent, server.id});
}

// The session of the current server that the handle holds.
const SessionInfos* FindSession(Kernel& kernel, SessionHandle session)
{
    NetworkInfos& infos = GetInfos(kernel);
    const ServerInfos* server = infos.currentServerId ? infos.servers.Get(infos.currentServerId) : nullptr;
    return server && session.id != 0 && session.id == infos.currentSessionId ? server->sessions.Get(session.id)
                                                                             : nullptr;
}

uint32_t GetSessionStatus(Kernel& kernel, SessionHandle session)
{
    const NetworkInfos& infos = GetInfos(kernel);
    return infos.currentServerId && session.id != 0 && session.id == infos.currentSessionId
               ? uint32_t(infos.currentSessionStatus)
               : 0;
}

String GetSessionName(Kernel& kernel, SessionHandle session)
{
    const SessionInfos* infos = FindSession(kernel, session);
    return infos ? infos->name : String();
}

constexpr ScriptAPIFunction kServerFunctions[] = {
    Row<&GetServerStatus>("getStatus", "nStatus", "hServer"),
    Row<&GetServerName>("getName", "sName", "hServer"),
    Row<&GetCurrentPingDelay>("getCurrentPingDelay", "nDelay", "hServer"),
    Row<&GetAveragePingDelay>("getAveragePingDelay", "nDelay", "hServer"),
    Row<&GetSessionCount>("getSessionCount", "nCount", "hServer"),
    Row<&GetSessionNameAt>("getSessionNameAt", "sName", "hServer, nIndex"),
    Row<&GetSessionUserCountAt>("getSessionUserCountAt", "nCount", "hServer, nIndex"),
    Row<&SetCurrentSession>("setCurrentSession", "", "hServer, sName"),
    Row<&GetCurrentSession>("getCurrentSession", "hSession", "hServer"),
    Row<&SendEvent>("sendEvent", "", "hServer, sAIModel, sEvent, ..."),
};

constexpr ScriptAPIFunction kSessionFunctions[] = {
    Row<&GetSessionStatus>("getStatus", "nStatus", "hSession"),
    Row<&GetSessionName>("getName", "sName", "hSession"),
};

constexpr ScriptAPIConstant kStatusConstants[] = {
    Constant("kStatusConnected", ConnectionStatus::Connected),
    Constant("kStatusPending", ConnectionStatus::Pending),
    Constant("kStatusNone", ConnectionStatus::None),
};

} // namespace

constexpr ScriptAPIPackage kServerPackage("server", kServerFunctions, kStatusConstants);
constexpr ScriptAPIPackage kSessionPackage("session", kSessionFunctions, kStatusConstants);

} // namespace Corvane::EngineCore
