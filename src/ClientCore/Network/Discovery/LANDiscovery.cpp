#include "ClientCore/Network/Discovery/LANDiscovery.h"

#include "ClientCore/Messaging/QMBINFrame.h"
#include "ClientCore/Network/NetworkInfos.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Corvane::ClientCore {

namespace {

// A server's answer to a ping is one short frame; a peer that sends this much without one is not a server.
constexpr uint32_t kMostAnswerBytes = 0x10000;

struct Range {
    uint32_t network;
    uint32_t mask;
};
// Host byte order.
constexpr Range kLoopback{0x7F000000, 0xFF000000};
constexpr Range kPrivateRanges[] = {{0x0A000000, 0xFF000000}, {0xAC100000, 0xFFF00000}, {0xC0A80000, 0xFFFF0000}};

bool IsIn(uint32_t hostOrder, const Range& range)
{
    return (hostOrder & range.mask) == range.network;
}

class Descriptor {
public:
    explicit Descriptor(int descriptor) : m_descriptor(descriptor) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (m_descriptor >= 0)
            close(m_descriptor);
    }
    int Get() const { return m_descriptor; }

private:
    int m_descriptor;
};

using Deadline = std::chrono::steady_clock::time_point;

Deadline After(int milliseconds)
{
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
}

// Whether the descriptor became ready for the events before the deadline.
bool WaitFor(int descriptor, short events, Deadline deadline)
{
    while (true) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            return false;
        pollfd entry{.fd = descriptor, .events = events, .revents = 0};
        const int ready = poll(&entry, 1, int(left));
        if (ready > 0)
            return (entry.revents & events) != 0;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool ConnectWithin(int descriptor, uint32_t address, uint16_t port, int milliseconds)
{
    sockaddr_in target{};
    target.sin_family = AF_INET;
    target.sin_port = htons(port);
    target.sin_addr.s_addr = address;
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&target), sizeof target) == 0)
        return true;
    if (errno != EINPROGRESS && errno != EAGAIN)
        return false;
    if (!WaitFor(descriptor, POLLOUT, After(milliseconds)))
        return false;
    int error = 0;
    socklen_t length = sizeof error;
    return getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

bool SendAll(int descriptor, std::span<const uint8_t> bytes, Deadline deadline)
{
    while (!bytes.empty()) {
        const ssize_t sent = send(descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0)
            bytes = bytes.subspan(size_t(sent));
        else if (sent < 0 && errno != EAGAIN && errno != EINTR)
            return false;
        else if (!WaitFor(descriptor, POLLOUT, deadline))
            return false;
    }
    return true;
}

bool HoldsWholeFrame(const Buffer& answer)
{
    const std::optional<uint32_t> start = FindFrame(answer);
    QMBINFrame frame;
    return start && ReadFrame(answer.GetBytes().subspan(*start), frame) == FrameRead::Complete;
}

String DottedText(uint32_t address)
{
    char text[INET_ADDRSTRLEN] = {};
    in_addr value{.s_addr = address};
    inet_ntop(AF_INET, &value, text, sizeof text);
    return String(text);
}

} // namespace

uint32_t GetLocalIPv4Address()
{
    ifaddrs* interfaces = nullptr;
    if (getifaddrs(&interfaces) != 0)
        return kNoIPv4Address;
    uint32_t found = kNoIPv4Address;
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET || !(entry->ifa_flags & IFF_UP) ||
            (entry->ifa_flags & IFF_LOOPBACK))
            continue;
        found = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr)->sin_addr.s_addr;
        break;
    }
    freeifaddrs(interfaces);
    return found;
}

bool LANDiscovery::IsLoopback(uint32_t local)
{
    return local == kNoIPv4Address || IsIn(ntohl(local), kLoopback);
}

uint32_t LANDiscovery::GetLastHost(uint32_t local)
{
    return IsLoopback(local) ? kFirstHost : kLastHost;
}

std::optional<uint32_t> LANDiscovery::GetCandidate(uint32_t local, uint32_t host)
{
    if (host < kFirstHost || host > GetLastHost(local))
        return std::nullopt;
    const uint32_t hostOrder = ntohl(local);
    if (IsLoopback(local))
        return htonl(kLoopback.network | kFirstHost);
    if (std::ranges::none_of(kPrivateRanges, [&](const Range& range) { return IsIn(hostOrder, range); }))
        return std::nullopt;
    if (host == kSkippedHost)
        return std::nullopt;
    return htonl((hostOrder & 0xFFFFFF00) | host);
}

void LANDiscovery::Start(uint16_t port, std::string_view tag)
{
    std::lock_guard lock(m_mutex);
    ++m_generation;
    m_tag = String(tag);
    m_found.RemoveAll();
    m_finished = false;
    m_nextHost = kFirstHost;
    m_port = port;
}

void LANDiscovery::Stop()
{
    std::lock_guard lock(m_mutex);
    EndLocked();
}

void LANDiscovery::EndLocked()
{
    ++m_generation;
    m_found.RemoveAll();
    m_finished = false;
    m_port = -1;
}

void LANDiscovery::Step()
{
    uint32_t generation = 0;
    int32_t port = -1;
    String tag;
    {
        std::lock_guard lock(m_mutex);
        generation = m_generation;
        port = m_port;
        tag = m_tag;
    }
    if (port < 0)
        return;
    const uint32_t local = m_addressSource ? m_addressSource() : GetLocalIPv4Address();
    const uint32_t host = m_nextHost.fetch_add(1);
    if (host > GetLastHost(local)) {
        std::lock_guard lock(m_mutex);
        if (generation == m_generation) {
            m_finished = true;
            m_port = -1;
        }
        return;
    }
    const std::optional<uint32_t> candidate = GetCandidate(local, host);
    if (!candidate || !Probe(*candidate, uint16_t(port), tag))
        return;
    std::lock_guard lock(m_mutex);
    if (generation == m_generation)
        m_found.Add({DottedText(*candidate), uint16_t(port)});
}

bool LANDiscovery::Probe(uint32_t address, uint16_t port, const String& tag)
{
    const Descriptor socket(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP));
    if (socket.Get() < 0 || !ConnectWithin(socket.Get(), address, port, kConnectMilliseconds))
        return false;

    Buffer ping;
    WriteFrameHeader(tag.View(), {QMBINFrameKind::System, 0, 0, uint32_t(QMBINCommand::Ping)}, ping);
    const Deadline deadline = After(kAnswerMilliseconds);
    if (!SendAll(socket.Get(), ping.GetBytes(), deadline))
        return false;

    Buffer answer;
    uint8_t chunk[4096];
    while (answer.GetSize() < kMostAnswerBytes && WaitFor(socket.Get(), POLLIN, deadline)) {
        const ssize_t received = recv(socket.Get(), chunk, sizeof chunk, 0);
        if (received == 0 || (received < 0 && errno != EAGAIN && errno != EINTR))
            break;
        if (received > 0) {
            answer.AddData(uint32_t(received), chunk);
            if (HoldsWholeFrame(answer))
                return true;
        }
    }
    return false;
}

void LANDiscovery::Deliver(NetworkInfos& infos)
{
    std::lock_guard lock(m_mutex);
    if (m_port < 0 && m_found.IsEmpty() && !m_finished)
        return;
    if (infos.networkStatus != NetworkStatus::Pending)
        return EndLocked();
    for (const Found& found : m_found) {
        ServerInfos* server = infos.GetOrAddSessionServer(Crc32::Compute(found.address.View()));
        if (!server)
            continue;
        server->address = found.address;
        server->port = found.port;
        server->displayName = found.address;
        server->session = kDefaultSessionName;
        Log::MessageF(LogCategory::Network, "Found session server %s:%i", found.address.CStr(), int(found.port));
    }
    m_found.RemoveAll();
    if (m_finished)
        infos.networkStatus = NetworkStatus::SearchFinished;
    m_finished = false;
}

} // namespace Corvane::ClientCore
