#include "ClientCore/Network/NetworkConfiguration.h"

#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/HTTP/HTTPRequest.h"
#include "ClientCore/Network/NetworkManager.h"
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/HighLevel/XML/XMLNode.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::ClientCore {

namespace {

constexpr LogCategory kLog = LogCategory::Loading;
constexpr LogCategory kMalformed = LogCategory::Configuration;
constexpr std::string_view kMaskedAttributes[] = {"s", "session", "ids"};

// The first of the names that the element has, or null.
const char* GetAttribute(const XMLNode& element, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (const char* value = element.GetAttributeValue(name))
            return value;
    }
    return nullptr;
}

const char* GetSession(const XMLNode& element)
{
    const char* session = GetAttribute(element, {"s", "session", "ids"});
    return session ? session : "";
}

bool IsLocal(std::string_view address)
{
    return String(address).Compare("LOCAL", false) == 0;
}

const XMLNode* FindSection(const XMLNode& root, const char* shortName, const char* longName)
{
    const XMLNode* section = root.GetChild(shortName);
    return section ? section : root.GetChild(longName);
}

bool Is(const XMLNode& element, std::initializer_list<std::string_view> names)
{
    return std::ranges::count(names, element.GetName().View()) != 0;
}

void ReadServers(const XMLNode& section, NetworkManager& network)
{
    NetworkInfos& infos = network.GetNetworkInfos();
    Kernel* kernel = network.GetKernel();
    GameManager* gameManager = network.GetGameManager();
    for (const Owned<XMLNode>& child : section.GetChildren()) {
        const XMLNode& element = *child;
        const char* address = GetAttribute(element, {"u", "url"});
        if (Is(element, {"SS", "VZRServer", "S"})) {
            if (!address)
                continue;
            const char* name = GetAttribute(element, {"n", "name"});
            const String displayName = name ? name : "";
            const String session = GetSession(element);
            ServerInfos* server = infos.GetOrAddSessionServer(Crc32::Compute(displayName.View()));
            if (!server)
                continue;
            NetworkManager::SplitHostPort(address, server->address, server->port);
            server->displayName = displayName;
            server->session = session;
            const uint32_t sessionID = Crc32::Compute(session.View());
            if (sessionID != 0 && !server->sessions.Set(sessionID, {session}))
                server->sessions.Add(sessionID, {session});
        } else if (Is(element, {"ES", "EnvServer", "I"})) {
            if (!address) {
                Log::Warning(kMalformed, "Malformed network configuration (Environnement Server address missing).");
                continue;
            }
            const char* method = GetAttribute(element, {"m", "method"});
            if (gameManager)
                gameManager->SetEnvironmentPOST(method && String(method).Compare("POST", false) == 0);
            if (IsLocal(address)) {
                infos.currentServerID = 0;
                continue;
            }
            infos.currentServerID = Crc32::Compute(address);
            if (infos.dataServerID == 0)
                infos.dataServerID = infos.currentServerID;
            if (ServerInfos* server = infos.GetCurrentServerInfos()) {
                server->address = address;
                server->session = GetSession(element);
            }
            if (EngineCore::NetworkInfos* kernelInfos = kernel ? kernel->GetNetworkInfos() : nullptr)
                kernelInfos->environmentURL = address;
        } else if (Is(element, {"AS", "AuthServer"})) {
            if (!address) {
                Log::Warning(kMalformed, "Malformed network configuration (Authenticate Server address missing).");
                continue;
            }
            infos.authServerID = Crc32::Compute(address);
            if (ServerInfos* server = infos.GetAuthServerInfos()) {
                server->address = address;
                server->session = GetSession(element);
            }
        } else if (Is(element, {"DS", "DataServer"})) {
            if (!address) {
                Log::Warning(kMalformed, "Malformed network configuration (Data Server address missing).");
                continue;
            }
            infos.dataServerID = IsLocal(address) ? 0 : Crc32::Compute(address);
            if (ServerInfos* server = infos.GetDataServerInfos()) {
                server->address = address;
                server->session = GetSession(element);
            }
        }
    }
}

void ReadUsers(const XMLNode& section, NetworkManager& network)
{
    NetworkInfos& infos = network.GetNetworkInfos();
    GameManager* gameManager = network.GetGameManager();
    for (const Owned<XMLNode>& child : section.GetChildren()) {
        const XMLNode& element = *child;
        const bool local = Is(element, {"L", "Local"});
        if (!local && !Is(element, {"A", "Add"}))
            continue;
        const char* idText = GetAttribute(element, {"idu", "userId"});
        const String text = idText ? idText : "";
        if (text.Compare("INVALID", false) == 0) {
            // The login was refused.
            if (local && infos.networkStatus == NetworkStatus::Pending)
                infos.networkStatus = NetworkStatus::None;
            continue;
        }
        if (text.IsEmpty()) {
            Log::Warning(kMalformed, local ? "Malformed network configuration (User id missing)."
                                           : "Malformed network configuration (additionnal User id missing).");
            continue;
        }
        const uint32_t id = uint32_t(std::strtoul(text.CStr(), nullptr, 10));
        if (!local) {
            if (gameManager)
                gameManager->AddNewGameUser(id, 0);
            continue;
        }
        if (id == 0xFFFFFFFF) {
            if (infos.networkStatus == NetworkStatus::Pending)
                infos.networkStatus = NetworkStatus::None;
            continue;
        }
        const bool anyServer = !infos.sessionServers.IsEmpty() || !infos.configuredServers.IsEmpty();
        if (infos.networkStatus == NetworkStatus::Pending || (infos.networkStatus == NetworkStatus::None && anyServer))
            infos.networkStatus = NetworkStatus::LoggedIn;
        Log::MessageF(kLog, "Local User : %i", int(id));
        if (QMBINConnectionManager* qmbin = network.GetQMBINManager())
            qmbin->SetOwnUserID(id);
        if (gameManager)
            gameManager->AdoptLocalUserID(id);
    }
}

} // namespace

String MaskSessionTexts(std::string_view text)
{
    std::string masked;
    masked.reserve(text.size());
    for (size_t at = 0; at < text.size();) {
        // An attribute of one of those names: its value stays out.
        size_t valueEnd = std::string_view::npos;
        if (at > 0 && !std::isalnum(static_cast<unsigned char>(text[at - 1]))) {
            for (const std::string_view name : kMaskedAttributes) {
                const std::string_view rest = text.substr(at);
                if (rest.size() > name.size() + 1 && rest.starts_with(name) && rest[name.size()] == '=' &&
                    (rest[name.size() + 1] == '"' || rest[name.size() + 1] == '\'')) {
                    const size_t open = at + name.size() + 1;
                    const size_t close = text.find(text[open], open + 1);
                    if (close != std::string_view::npos) {
                        masked.append(text.substr(at, open + 1 - at)).append("*");
                        valueEnd = close;
                    }
                    break;
                }
            }
        }
        if (valueEnd != std::string_view::npos) {
            at = valueEnd;
        } else {
            masked += text[at];
            ++at;
        }
    }
    return String(masked);
}

int32_t ReadNetworkConfiguration(const uint8_t* data, int32_t size, uint32_t, bool complete, const String&,
                                 void* network, void*)
{
    auto* manager = static_cast<NetworkManager*>(network);
    GameManager* gameManager = manager ? manager->GetGameManager() : nullptr;
    if (size == HTTPResult::kUnusable || !gameManager) {
        if (manager && manager->GetNetworkInfos().networkStatus == NetworkStatus::Pending)
            manager->GetNetworkInfos().networkStatus = NetworkStatus::None;
        return HTTPResult::kUnusable;
    }
    if (!complete)
        return HTTPResult::kWait;

    NetworkInfos& infos = manager->GetNetworkInfos();
    String text(data ? std::string_view(reinterpret_cast<const char*>(data), size_t(size)) : std::string_view());
    text.DecodeURL();
    Log::Message(kLog, "Network Environement");
    Log::Message(kLog, MaskSessionTexts(text).CStr());

    XMLObject& document = gameManager->GetPendingDocument();
    document.Empty();
    if (text.IsEmpty() || !document.CreateFromString(text.CStr()) || !document.GetRootElement()) {
        Log::WarningF(kLog, "incomplete XML : %s", document.GetParseInfo().error.message);
        document.Empty();
        if (infos.networkStatus == NetworkStatus::Pending)
            infos.networkStatus = NetworkStatus::None;
        return HTTPResult::kDone;
    }
    const XMLNode& root = *document.GetRootElement();
    if (const XMLNode* servers = FindSection(root, "N", "Network"))
        ReadServers(*servers, *manager);
    if (const XMLNode* users = FindSection(root, "U", "Users"))
        ReadUsers(*users, *manager);
    if (infos.networkStatus == NetworkStatus::Pending)
        infos.networkStatus = NetworkStatus::LoggedIn;
    return HTTPResult::kDone;
}

} // namespace Corvane::ClientCore
