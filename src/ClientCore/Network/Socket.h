// A TCP connection over IPv4, reached directly or through a SOCKS 4 proxy, and wrapped in TLS on request; or a
// listener that accepts such connections. Sockets are non-blocking: connecting, the proxy's and the TLS handshakes
// wait on the descriptor for at most kWaitSeconds each.
//
// Owned by a request. Used by the thread that steps that request; only the hooks reach other objects.
#pragma once

#include "ClientCore/Network/Transport.h"
#include "EngineCore/LowLevel/Core/Hook.h"

#include <atomic>

struct ssl_st;

namespace Corvane::ClientCore {

class Socket final : public Transport {
public:
    static constexpr double kWaitSeconds = 20.0;
    static constexpr int32_t kDefaultProxyPort = 1080;

    struct Settings {
        String host; // a name or dotted IPv4 text
        int32_t port = 80;
        bool tls = false;
        bool noDelay = false;
        String proxyHost; // empty for none; never used for TLS
        int32_t proxyPort = kDefaultProxyPort;
        Hook<bool()> wakeUp;                       // brings the device's data link up; true when it may help
        Hook<void(const char* text)> proxyRefusal; // the proxy's answer, for the network manager to report
        const std::atomic<bool>* cancel = nullptr; // ends the waits of a connection early once it holds true
    };

    Socket() = default;
    ~Socket() override { Close(); }

    void Configure(Settings settings) { m_settings = std::move(settings); }
    const Settings& GetSettings() const { return m_settings; }

    bool Connect() override;
    void Close() override;
    bool IsConnected() const override { return m_descriptor >= 0; }
    int32_t Send(std::span<const uint8_t> bytes) override;
    int32_t Receive(Buffer& buffer) override;
    int GetDescriptor() const override { return m_descriptor; }
    bool HasBufferedInput() const override;

    // Listens on the dotted IPv4 address, or on every local one when it is empty. False, with a warning, for port 0
    // and when the system refuses.
    bool Listen(uint16_t port, const String& address = {});
    // A connection that waits on this listener, or false when none does. A failure that waiting would not mend, such
    // as a process out of descriptors, sets the listener's I/O error; a success clears it.
    bool Accept(Socket& connection);
    Owned<Transport> Accept(uint32_t& peerAddress) override;

    // Of the last address looked up or accepted, in network byte order.
    uint32_t GetPeerAddress() const { return m_peerAddress; }

private:
    bool ConnectTo(const String& host, int32_t port);
    bool ProxyHandshake();
    bool StartTLS();
    // Against the system's monotonic clock, whatever clock the engine's timers follow.
    bool WaitFor(short events, double deadline) const;

    Settings m_settings;
    int m_descriptor = -1;
    ssl_st* m_tls = nullptr;
    uint32_t m_peerAddress = 0;
    bool m_ended = false; // the peer closed; what it sent before has been read
};

} // namespace Corvane::ClientCore
