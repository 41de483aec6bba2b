// The search for session servers on the device's local network: one host of the local /24 network per step, each
// asked whether the search port takes a TCP connection within 100 ms and answers a `Ping` with a frame of the binary
// session protocol. Hosts that do are listed as session servers.
//
// Owned by the binary protocol's connection manager. Its connection thread runs Step; the main thread starts and
// stops the search and takes what was found with Deliver. The two meet only under the search's lock.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Hook.h"

#include <atomic>
#include <mutex>

namespace Corvane::ClientCore {

class NetworkInfos;

// In network byte order.
inline constexpr uint32_t kNoIPv4Address = 0xFFFFFFFF;

// The first IPv4 interface that is up and is not the loopback, or kNoIPv4Address.
uint32_t GetLocalIPv4Address();

class LANDiscovery {
public:
    static constexpr uint32_t kFirstHost = 1;
    static constexpr uint32_t kLastHost = 246; // 247 to 255 are kept for the network's own devices
    static constexpr uint32_t kSkippedHost = 127;
    static constexpr int kConnectMilliseconds = 100;
    static constexpr int kAnswerMilliseconds = 1000;

    // The address that the search takes as the device's, in network byte order. GetLocalIPv4Address by default.
    using AddressSource = Hook<uint32_t()>;

    // The address of host number `host` on the network of `local` (network byte order both), or nullopt when that
    // host is not probed. Every 127 address is this device, so without an address of its own on a private network it
    // probes 127.0.0.1 alone; a public address probes nothing.
    static std::optional<uint32_t> GetCandidate(uint32_t local, uint32_t host);
    // The search ends after this host number.
    static uint32_t GetLastHost(uint32_t local);

    void SetAddressSource(AddressSource source) { m_addressSource = source; }

    // Main thread. A new search drops what the last one found and not yet delivered.
    void Start(uint16_t port, std::string_view tag);
    void Stop();
    bool IsSearching() const { return m_port.load() >= 0; }

    // Connection thread: probes the next host, and blocks for at most the probe's waits.
    void Step();

    // Main thread: lists the servers found since the last call in the infos, and gives the network status "search
    // finished" once the last host is done. A status that is no longer pending (a login, a disconnection) ends the
    // search and drops what it found.
    void Deliver(NetworkInfos& infos);

private:
    struct Found {
        String address; // dotted text
        uint16_t port = 0;
    };

    // Whether the host answered with a whole frame.
    static bool Probe(uint32_t address, uint16_t port, const String& tag);
    static bool IsLoopback(uint32_t local);
    void EndLocked();

    AddressSource m_addressSource;
    std::atomic<int32_t> m_port = -1;
    std::atomic<uint32_t> m_nextHost = kFirstHost;

    std::mutex m_mutex;
    uint32_t m_generation = 0; // a step that began before a restart keeps nothing
    String m_tag;
    Array<Found> m_found;
    bool m_finished = false;
};

} // namespace Corvane::ClientCore
