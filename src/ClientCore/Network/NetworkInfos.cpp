#include "ClientCore/Network/NetworkInfos.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"

#include <arpa/inet.h>

namespace Corvane::ClientCore {

namespace {

std::string_view TrimBlanks(std::string_view text)
{
    const size_t first = text.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool IsAddressLiteral(std::string_view host)
{
    const std::string text(host.substr(0, host.find(':')));
    in_addr v4;
    in6_addr v6;
    return inet_pton(AF_INET, text.c_str(), &v4) == 1 || inet_pton(AF_INET6, std::string(host).c_str(), &v6) == 1;
}

template <class Visit>
void ForEachCookie(std::string_view cookies, Visit visit)
{
    for (size_t start = 0; start < cookies.size();) {
        size_t end = cookies.find(';', start);
        if (end == std::string_view::npos)
            end = cookies.size();
        const std::string_view piece = TrimBlanks(cookies.substr(start, end - start));
        if (!piece.empty())
            visit(piece, TrimBlanks(piece.substr(0, piece.find('='))));
        start = end + 1;
    }
}

} // namespace

std::optional<std::string_view> GetParentDomain(std::string_view host)
{
    const size_t dot = host.find('.');
    if (dot == std::string_view::npos || IsAddressLiteral(host))
        return std::nullopt;
    const std::string_view parent = host.substr(dot);
    if (parent.find('.', 1) == std::string_view::npos || parent.size() < 4)
        return std::nullopt;
    return parent;
}

void MergeCookies(String& session, std::string_view cookies)
{
    std::string merged;
    ForEachCookie(session.View(), [&](std::string_view piece, std::string_view name) {
        bool replaced = false;
        ForEachCookie(cookies, [&](std::string_view, std::string_view newName) { replaced |= newName == name; });
        if (!replaced)
            merged.append(piece).append("; ");
    });
    ForEachCookie(cookies, [&](std::string_view piece, std::string_view) { merged.append(piece).append("; "); });
    session = String(merged);
}

ServerInfos* NetworkInfos::GetOrAddConfigured(uint32_t id)
{
    if (id == 0)
        return nullptr;
    if (!configuredServers.Get(id)) {
        configuredServers.AddEmpty(id);
        if (ServerInfos* added = configuredServers.Get(id))
            added->id = id;
    }
    return configuredServers.Get(id);
}

ServerInfos* NetworkInfos::GetOrAddSessionServer(uint32_t id)
{
    if (!sessionServers.Get(id)) {
        sessionServers.AddEmpty(id);
        if (ServerInfos* added = sessionServers.Get(id))
            added->id = id;
    }
    return sessionServers.Get(id);
}

ServerInfos* NetworkInfos::FindServerByURL(std::string_view host)
{
    return configuredServers.Get(Crc32::Compute(host));
}

ServerInfos* NetworkInfos::RegisterServerURL(std::string_view host, std::string_view session)
{
    const uint32_t id = Crc32::Compute(host);
    ServerInfos* server = GetOrAddConfigured(id);
    if (!server)
        return nullptr;
    server->address = String(host);
    server->session = String(session);
    if (session.size() >= 2)
        return server;
    const std::optional<std::string_view> parent = GetParentDomain(host);
    if (!parent)
        return server;
    for (const ServerInfos& other : configuredServers.GetValues()) {
        if (other.id != id && !other.session.IsEmpty() && GetParentDomain(other.address) == parent) {
            server->session = other.session;
            break;
        }
    }
    return server;
}

void NetworkInfos::ShareCookies(std::string_view host, uint32_t exceptID, std::string_view cookies)
{
    const std::optional<std::string_view> parent = GetParentDomain(host);
    if (!parent)
        return;
    for (ServerInfos& other : configuredServers.GetValues()) {
        if (other.id != exceptID && GetParentDomain(other.address) == parent)
            MergeCookies(other.session, cookies);
    }
}

} // namespace Corvane::ClientCore
