// What a connection to a peer offers the clients that speak over it: HTTP requests and the binary protocol's
// requests each hold one, whether it is a TCP socket or a link of another kind. A transport is used by one thread at
// a time, the one that steps its connection.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"

#include <span>

namespace Corvane::EngineCore {
class Buffer;
}

namespace Corvane::ClientCore {

class Transport {
public:
    // Results of Receive besides a count of bytes.
    static constexpr int32_t kFailed = -1;
    static constexpr int32_t kEndOfStream = -2;

    Transport() = default;
    Transport(const Transport&) = delete;
    Transport& operator=(const Transport&) = delete;
    virtual ~Transport() = default;

    // Also clears the I/O error, so that a connection may be tried again. May block, for a bounded time.
    virtual bool Connect() = 0;
    virtual void Close() = 0;
    virtual bool IsConnected() const = 0;

    // The bytes that went out: 0 when the transport takes none now, kFailed on failure.
    virtual int32_t Send(std::span<const uint8_t> bytes) = 0;
    // Appends what is pending: the count, 0 when nothing is, kEndOfStream once the peer has closed, or kFailed.
    virtual int32_t Receive(Buffer& buffer) = 0;

    // Of a transport that listens: a connection that waits, with its peer's IPv4 address in network byte order, or
    // null when none does.
    virtual Owned<Transport> Accept(uint32_t& peerAddress)
    {
        peerAddress = 0;
        return nullptr;
    }

    // For polling: -1 for a transport whose data arrive by other means.
    virtual int GetDescriptor() const { return -1; }
    // Whether Receive has something to say that polling the descriptor does not show.
    virtual bool HasBufferedInput() const { return false; }

    bool HasIOError() const { return m_ioError; }
    // Set only by a definite failure: an invalid address, or every way tried.
    bool HasConnectFailed() const { return m_connectFailed; }
    void ClearConnectFailed() { m_connectFailed = false; }

protected:
    bool m_ioError = false;
    bool m_connectFailed = false;
};

} // namespace Corvane::ClientCore
