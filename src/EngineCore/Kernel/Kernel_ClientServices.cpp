#include "EngineCore/Kernel/Kernel.h"

#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

constexpr const char* kPackSystem = "Pack install";
constexpr const char* kNetworkSystem = "Networking";

bool CheckAvailable(const auto& hook, const char* system)
{
    if (!hook)
        Log::WarningF(LogCategory::None, "%s system not available...", system);
    return bool(hook);
}

void SetStatus(NetworkInfos* infos, NetworkStatus status)
{
    if (infos)
        infos->status = status;
}

} // namespace

void Kernel::InstallPack(const String& packURI)
{
    if (CheckAvailable(m_addFile, kPackSystem))
        m_addFile({}, packURI, {}, false);
}

float Kernel::GetPackInstallationStatus(const String& packURI)
{
    return CheckAvailable(m_fileStatus, kPackSystem) ? m_fileStatus(packURI) : 0.0f;
}

bool Kernel::LaunchPack(const String& packURI, const String& configurationURI)
{
    return CheckAvailable(m_launchPack, kPackSystem) && m_launchPack(packURI, configurationURI);
}

void Kernel::OpenURL(const String& url, const String& target)
{
    if (CheckAvailable(m_openURL, "OpenURL"))
        m_openURL(url, target);
}

void Kernel::CreateServer(uint16_t port)
{
    if (!CheckAvailable(m_createServer, kNetworkSystem))
        return;
    SetStatus(GetNetworkInfos(), NetworkStatus::Pending);
    m_createServer(port);
}

void Kernel::SearchForServers(uint16_t port)
{
    if (CheckAvailable(m_searchForServers && m_searchForServers.GetUserData(), kNetworkSystem))
        m_searchForServers(port);
}

void Kernel::Authenticate(const String& url, const String& login, const String& password)
{
    if (!CheckAvailable(m_authenticate, kNetworkSystem))
        return;
    SetStatus(GetNetworkInfos(), NetworkStatus::Pending);
    m_authenticate(url, login, password);
}

void Kernel::Disconnect()
{
    if (!CheckAvailable(m_disconnect, kNetworkSystem))
        return;
    SetStatus(GetNetworkInfos(), NetworkStatus::None);
    m_disconnect();
}

void Kernel::CallProgressCallback()
{
    if (m_progress)
        m_progress(*this);
}

} // namespace Corvane::EngineCore
