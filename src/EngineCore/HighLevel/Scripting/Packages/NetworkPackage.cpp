// The `network` package: the scripts' choice of a login and a server, written into the kernel's network record, which
// the client's network manager serves.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"
#include "EngineCore/Kernel/Kernel.h"

namespace Corvane::EngineCore {

namespace {

using std::string_view;

constexpr uint16_t kDefaultServerPort = 5354;
constexpr uint16_t kBluetoothServerPort = 0;

NetworkInfos& GetInfos(Kernel& kernel)
{
    return *kernel.GetNetworkInfos();
}

void Authenticate(Kernel& kernel, const String& url, const String& login, const String& password)
{
    kernel.Authenticate(url, login, password);
}

uint32_t GetStatus(Kernel& kernel)
{
    return uint32_t(GetInfos(kernel).status);
}

uint32_t GetServerCount(Kernel& kernel)
{
    return GetInfos(kernel).servers.GetCount();
}

String GetServerNameAt(Kernel& kernel, uint32_t index)
{
    const IntegerHashTable<ServerInfos>& servers = GetInfos(kernel).servers;
    return index < servers.GetCount() ? servers.GetAt(index).name : String();
}

void SetCurrentServer(Kernel& kernel, string_view name)
{
    GetInfos(kernel).SelectServer(name);
}

// A server handle holds the server's identifier.
void GetCurrentServer(ScriptCall& call, Kernel& kernel)
{
    const uint32_t id = GetInfos(kernel).currentServerId;
    if (id == 0)
        return call.PushNil();
    call.PushHandle(HandleKind::Server, reinterpret_cast<void*>(uintptr_t(id)));
}

void CreateServer(Kernel& kernel, uint32_t port)
{
    GetInfos(kernel).currentServerStatus = ConnectionStatus::None;
    kernel.CreateServer(uint16_t(port));
}

void SearchForServers(Kernel& kernel, uint32_t port)
{
    kernel.SearchForServers(uint16_t(port));
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&Authenticate>("authenticate", "", "sURL, sLogin, sPassword"),
    Row<&Kernel::Disconnect>("disconnect"),
    Row<&GetStatus>("getStatus", "nStatus"),
    Row<&GetServerCount>("getServerCount", "nCount"),
    Row<&GetServerNameAt>("getServerNameAt", "sName", "nIndex"),
    Row<&SetCurrentServer>("setCurrentServer", "", "sName"),
    Row<&GetCurrentServer>("getCurrentServer", "hServer"),
    Row<&CreateServer>("createServer", "", "nPort"),
    Row<&SearchForServers>("searchForServers", "", "nPort"),
};

constexpr ScriptAPIConstant kConstants[] = {
    Constant("kStatusAuthenticated", NetworkStatus::Authenticated),
    Constant("kStatusPending", NetworkStatus::Pending),
    Constant("kStatusNone", NetworkStatus::None),
    Constant("kStatusSearchFinished", NetworkStatus::SearchFinished),
    Constant("kDefaultServerPort", kDefaultServerPort),
    Constant("kBluetoothServerPort", kBluetoothServerPort),
};

} // namespace

constexpr ScriptAPIPackage kNetworkPackage("network", kFunctions, kConstants);

} // namespace Corvane::EngineCore
