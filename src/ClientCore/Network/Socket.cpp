#include "ClientCore/Network/Socket.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace Corvane::ClientCore {

namespace {

constexpr LogCategory kLog = LogCategory::Network;
constexpr uint32_t kReceiveChunk = 0x10000;
constexpr uint32_t kMostPerReceive = 0x100000; // so that one busy connection does not hold the others
constexpr uint8_t kSocksVersion = 4;
constexpr uint8_t kSocksConnect = 1;
constexpr uint8_t kSocksGranted = 0x5A;

double Now()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

bool IsValidPort(int32_t port)
{
    return port > 0 && port <= 0xFFFF;
}

// A host given as dotted text is taken as it is; a name is looked up.
std::optional<sockaddr_in> Resolve(const String& host, int32_t port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    if (inet_pton(AF_INET, host.CStr(), &address.sin_addr) == 1)
        return address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.CStr(), nullptr, &hints, &found) != 0 || !found)
        return std::nullopt;
    address.sin_addr = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address;
}

bool IsAddressLiteral(const String& host)
{
    in_addr v4;
    in6_addr v6;
    return inet_pton(AF_INET, host.CStr(), &v4) == 1 || inet_pton(AF_INET6, host.CStr(), &v6) == 1;
}

int OpenStream()
{
    return socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
}

void SetFlag(int descriptor, int level, int option)
{
    const int on = 1;
    setsockopt(descriptor, level, option, &on, sizeof(on));
}

int PendingError(int descriptor)
{
    int error = 0;
    socklen_t length = sizeof(error);
    getsockopt(descriptor, SOL_SOCKET, SO_ERROR, &error, &length);
    return error;
}

bool WouldBlock()
{
    return errno == EAGAIN || errno == EWOULDBLOCK;
}

// One context for every TLS connection of the process. It trusts the system's store, which SSL_CERT_FILE may replace.
SSL_CTX* GetClientContext()
{
    static SSL_CTX* const context = [] {
        SSL_CTX* created = SSL_CTX_new(TLS_client_method());
        if (created) {
            SSL_CTX_set_default_verify_paths(created);
            SSL_CTX_set_verify(created, SSL_VERIFY_PEER, nullptr);
            SSL_CTX_set_mode(created, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
            // Many servers close without the closing alert: that close reads as the end of the stream, like the
            // alert, while a reset or a damaged record stays a failure.
            SSL_CTX_set_options(created, SSL_OP_IGNORE_UNEXPECTED_EOF);
        }
        return created;
    }();
    return context;
}

} // namespace

bool Socket::WaitFor(short events, double deadline) const
{
    constexpr double kSlice = 0.1; // how often a cancel is looked for
    for (;;) {
        const double left = deadline - Now();
        if (left <= 0 || (m_settings.cancel && m_settings.cancel->load(std::memory_order_relaxed)))
            return false;
        pollfd entry{.fd = m_descriptor, .events = events, .revents = 0};
        const int ready = poll(&entry, 1, static_cast<int>(std::min(left, kSlice) * 1000) + 1);
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

bool Socket::ConnectTo(const String& host, int32_t port)
{
    const std::optional<sockaddr_in> address = Resolve(host, port);
    if (!address)
        return false;
    m_peerAddress = address->sin_addr.s_addr;
    if ((m_descriptor = OpenStream()) < 0)
        return false;
    if (m_settings.noDelay)
        SetFlag(m_descriptor, IPPROTO_TCP, TCP_NODELAY);
    const int result = connect(m_descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address));
    if (result == 0 ||
        (errno == EINPROGRESS && WaitFor(POLLOUT, Now() + kWaitSeconds) && PendingError(m_descriptor) == 0))
        return true;
    Close();
    return false;
}

bool Socket::Connect()
{
    Close();
    m_ioError = m_ended = false;
    const Settings& settings = m_settings;
    if (settings.host.IsEmpty() || !IsValidPort(settings.port)) {
        m_connectFailed = true;
        return false;
    }
    if (ConnectTo(settings.host, settings.port)) {
        // A refused handshake is as definite as a refused connection.
        m_connectFailed = settings.tls && !StartTLS();
        return !m_connectFailed;
    }
    if (!settings.tls && !settings.proxyHost.IsEmpty()) {
        if (!IsValidPort(settings.proxyPort)) {
            m_connectFailed = true;
            return false;
        }
        const bool noDelay = std::exchange(m_settings.noDelay, true);
        const bool connected = ConnectTo(settings.proxyHost, settings.proxyPort) && ProxyHandshake();
        m_settings.noDelay = noDelay;
        if (connected) {
            m_connectFailed = false;
            return true;
        }
        Close();
    }
    m_connectFailed = !settings.wakeUp();
    return false;
}

bool Socket::ProxyHandshake()
{
    // The proxy resolves nothing: a name that cannot be looked up here is asked for as 255.255.255.255.
    const std::optional<sockaddr_in> target = Resolve(m_settings.host, m_settings.port);
    const uint32_t address = target ? target->sin_addr.s_addr : 0xFFFFFFFF;
    const auto port = static_cast<uint16_t>(m_settings.port);
    uint8_t request[9] = {kSocksVersion, kSocksConnect, static_cast<uint8_t>(port >> 8), static_cast<uint8_t>(port)};
    std::memcpy(request + 4, &address, 4);
    request[8] = 0; // no user identifier

    const double deadline = Now() + kWaitSeconds;
    for (size_t sent = 0; sent < sizeof(request);) {
        const ssize_t count = send(m_descriptor, request + sent, sizeof(request) - sent, MSG_NOSIGNAL);
        if (count > 0)
            sent += static_cast<size_t>(count);
        else if (!(count < 0 && WouldBlock() && WaitFor(POLLOUT, deadline)))
            return false;
    }
    // The reply has 8 bytes; the verdict is the second.
    uint8_t reply[8];
    for (size_t received = 0; received < sizeof(reply);) {
        const ssize_t count = recv(m_descriptor, reply + received, sizeof(reply) - received, 0);
        if (count > 0)
            received += static_cast<size_t>(count);
        else if (!(count < 0 && WouldBlock() && WaitFor(POLLIN, deadline)))
            return false;
    }
    if (reply[1] == kSocksGranted)
        return true;
    m_settings.proxyRefusal("Proxy NetworkRequest Denied");
    return false;
}

bool Socket::StartTLS()
{
    SSL_CTX* context = GetClientContext();
    if (!context || !(m_tls = SSL_new(context))) {
        Log::WarningF(kLog, "Failed to create SSL socket (error code : %d).", SSL_ERROR_SSL);
        Close();
        return false;
    }
    SSL_set_fd(m_tls, m_descriptor);
    const String& host = m_settings.host;
    if (IsAddressLiteral(host)) {
        X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(m_tls), host.CStr());
    } else {
        SSL_set_tlsext_host_name(m_tls, host.CStr());
        SSL_set1_host(m_tls, host.CStr());
    }

    const double deadline = Now() + kWaitSeconds;
    for (;;) {
        const int result = SSL_connect(m_tls);
        if (result == 1)
            break;
        const int error = SSL_get_error(m_tls, result);
        const bool waits = (error == SSL_ERROR_WANT_READ && WaitFor(POLLIN, deadline)) ||
                           (error == SSL_ERROR_WANT_WRITE && WaitFor(POLLOUT, deadline));
        if (waits)
            continue;
        if (const long verdict = SSL_get_verify_result(m_tls); verdict != X509_V_OK)
            Log::WarningF(kLog, "SSL connection : Certificate can't be verify (error code : %ld).", verdict);
        else
            Log::WarningF(kLog, "Failed to create SSL socket (error code : %d).", error);
        ERR_clear_error();
        Close();
        return false;
    }
    X509* certificate = SSL_get1_peer_certificate(m_tls);
    const long verdict = certificate ? SSL_get_verify_result(m_tls) : X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT;
    X509_free(certificate);
    if (verdict != X509_V_OK) {
        Log::WarningF(kLog, "SSL connection : Certificate can't be verify (error code : %ld).", verdict);
        Close();
        return false;
    }
    return true;
}

void Socket::Close()
{
    if (m_tls) {
        // After a failure the connection may not say goodbye.
        if (!m_ioError)
            SSL_shutdown(m_tls);
        SSL_free(m_tls);
        m_tls = nullptr;
        ERR_clear_error();
    }
    if (m_descriptor >= 0) {
        shutdown(m_descriptor, SHUT_RDWR);
        close(m_descriptor);
        m_descriptor = -1;
    }
}

int32_t Socket::Send(std::span<const uint8_t> bytes)
{
    if (bytes.empty())
        return 0;
    if (m_descriptor < 0) {
        m_ioError = true;
        return kFailed;
    }
    const int length = static_cast<int>(std::min<size_t>(bytes.size(), 0x40000000));
    if (m_tls) {
        const int count = SSL_write(m_tls, bytes.data(), length);
        if (count > 0)
            return count;
        const int error = SSL_get_error(m_tls, count);
        if (error == SSL_ERROR_WANT_WRITE || error == SSL_ERROR_WANT_READ)
            return 0;
        ERR_clear_error();
        m_ioError = true;
        return kFailed;
    }
    const ssize_t count = send(m_descriptor, bytes.data(), static_cast<size_t>(length), MSG_NOSIGNAL);
    if (count >= 0)
        return static_cast<int32_t>(count);
    if (WouldBlock() || errno == EINTR)
        return 0;
    m_ioError = true;
    return kFailed;
}

int32_t Socket::Receive(Buffer& buffer)
{
    if (m_descriptor < 0) {
        m_ioError = true;
        return kFailed;
    }
    if (m_ended)
        return kEndOfStream;
    uint32_t total = 0;
    while (total < kMostPerReceive) {
        const uint32_t size = buffer.GetSize();
        if (buffer.GetCapacity() - size < kReceiveChunk &&
            !buffer.Reserve(std::max<uint32_t>(size + kReceiveChunk, buffer.GetCapacity() * 2)))
            break;
        uint8_t* free = buffer.GetData() + size;
        const uint32_t room = buffer.GetCapacity() - size;
        int32_t count;
        if (m_tls) {
            count = SSL_read(m_tls, free, static_cast<int>(std::min<uint32_t>(room, 0x40000000)));
            if (count <= 0) {
                const int error = SSL_get_error(m_tls, count);
                ERR_clear_error();
                if (error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE)
                    break;
                if (error == SSL_ERROR_ZERO_RETURN) {
                    m_ended = true;
                    return total ? static_cast<int32_t>(total) : kEndOfStream;
                }
                m_ioError = true;
                return kFailed;
            }
        } else {
            const ssize_t read = recv(m_descriptor, free, room, 0);
            if (read == 0) {
                m_ended = true;
                return total ? static_cast<int32_t>(total) : kEndOfStream;
            }
            if (read < 0) {
                if (WouldBlock() || errno == EINTR)
                    break;
                m_ioError = true;
                return kFailed;
            }
            count = static_cast<int32_t>(read);
        }
        buffer.SetDataSize(size + static_cast<uint32_t>(count));
        total += static_cast<uint32_t>(count);
    }
    return static_cast<int32_t>(total);
}

bool Socket::HasBufferedInput() const
{
    return m_ended || (m_tls && SSL_pending(m_tls) > 0);
}

bool Socket::Listen(uint16_t port, const String& bindAddress)
{
    Close();
    m_settings.port = port;
    if (port == 0) {
        Log::Warning(kLog, "Cannot create listener  : invalid port.");
        return false;
    }
    if ((m_descriptor = OpenStream()) < 0) {
        Log::WarningF(kLog, "Cannot create listener (error code : %d).", errno);
        return false;
    }
    const int on = 1;
    if (setsockopt(m_descriptor, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on)) != 0) {
        Log::WarningF(kLog, "Cannot setup listener (error code : %d).", errno);
        Close();
        return false;
    }
    SetFlag(m_descriptor, IPPROTO_TCP, TCP_NODELAY);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    if (!bindAddress.IsEmpty() && inet_pton(AF_INET, bindAddress.CStr(), &address.sin_addr) != 1) {
        Log::WarningF(kLog, "Cannot bind listener to %s.", bindAddress.CStr());
        Close();
        return false;
    }
    if (bind(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
        Log::WarningF(kLog, "Cannot bind listener (error code : %d).", errno);
        Close();
        return false;
    }
    if (listen(m_descriptor, 1024) != 0) {
        Log::WarningF(kLog, "Cannot create listener (error code : %d).", errno);
        Close();
        return false;
    }
    Log::MessageF(kLog, "Server created on port %d.", port);
    return true;
}

bool Socket::Accept(Socket& connection)
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    const int descriptor =
        accept4(m_descriptor, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    // Out of descriptors or memory, a listener stays readable: its caller learns that waiting would not help.
    m_ioError = descriptor < 0 && !WouldBlock() && errno != EINTR && errno != ECONNABORTED;
    if (descriptor < 0)
        return false;
    connection.Close();
    connection.m_descriptor = descriptor;
    connection.m_peerAddress = address.sin_addr.s_addr;
    connection.m_ioError = connection.m_connectFailed = connection.m_ended = false;
    SetFlag(descriptor, IPPROTO_TCP, TCP_NODELAY);
    return true;
}

Owned<Transport> Socket::Accept(uint32_t& peerAddress)
{
    peerAddress = 0;
    Owned<Socket> connection = MakeOwned<Socket>();
    if (!connection || !Accept(*connection))
        return nullptr;
    peerAddress = connection->GetPeerAddress();
    return connection;
}

} // namespace Corvane::ClientCore
