// This engine hosting a session while peers on 127.0.0.1 try to stall it, fill its memory or speak for others. The
// peers are plain sockets driven here; a greeted client pings the host throughout, and the figures of each case (the
// longest network update of the host's frame, the longest wait for a pong, the growth of what the engine has allocated
// and of the process's resident memory) are recorded with the test.
#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"
#include "EngineCore/LowLevel/Core/Memory/Memory.h"
#include "QMBINTesting.h"
#include "support/GameFixture.h"
#include "support/ServerProcess.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <optional>
#include <thread>

namespace Corvane::Testing {
namespace {

using namespace ClientCore;
using namespace std::string_view_literals;
using Clock = std::chrono::steady_clock;

constexpr uint32_t kKey = 0x5E55;
constexpr uint32_t kPing = 256;
constexpr uint32_t kPong = 512;

double Seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// Resident memory of the process, in KiB. The file stays open, so that it can still be read while a test has run
// the process out of descriptors.
long ResidentKiB()
{
    static const int statm = open("/proc/self/statm", O_RDONLY | O_CLOEXEC);
    char text[128] = {};
    long pages = 0, resident = 0;
    if (statm < 0 || pread(statm, text, sizeof text - 1, 0) <= 0 ||
        std::sscanf(text, "%ld %ld", &pages, &resident) != 2)
        return 0;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

double CPUSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// A plain TCP connection to the host. It reads what it is sent on a thread of its own, unless told to leave it unread.
class RawPeer {
public:
    RawPeer() = default;
    RawPeer(const RawPeer&) = delete;
    RawPeer& operator=(const RawPeer&) = delete;
    ~RawPeer()
    {
        m_closing = true;
        if (m_descriptor >= 0)
            shutdown(m_descriptor, SHUT_RDWR);
        if (m_reader.joinable())
            m_reader.join();
        if (m_descriptor >= 0)
            close(m_descriptor);
    }

    // A receive buffer this small keeps what a peer that does not read holds for the host to a few KiB.
    bool Connect(uint16_t port, bool reads, int receiveBuffer = 0)
    {
        m_descriptor = socket(AF_INET, SOCK_STREAM, 0);
        if (receiveBuffer)
            setsockopt(m_descriptor, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (connect(m_descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0)
            return false;
        if (reads)
            m_reader = std::thread([this] { Read(); });
        return true;
    }

    // Everything, unless the host closes the connection first.
    bool Send(std::span<const uint8_t> bytes)
    {
        while (!bytes.empty()) {
            const ssize_t sent = send(m_descriptor, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes = bytes.subspan(size_t(sent));
        }
        return true;
    }

    size_t CountCommand(uint32_t command) const
    {
        std::scoped_lock lock(m_mutex);
        size_t count = 0;
        for (size_t at = 0; at + kFrameHeaderSize <= m_received.size();) {
            QMBINFrame frame;
            if (ReadFrame(std::span(m_received).subspan(at), frame) != FrameRead::Complete)
                break;
            count += frame.header.kind == QMBINFrameKind::System && frame.header.secondID == command;
            at += kFrameHeaderSize + frame.header.length;
        }
        return count;
    }
    bool Holds(const Bytes& frame) const
    {
        std::scoped_lock lock(m_mutex);
        return std::ranges::search(m_received, frame).begin() != m_received.end();
    }
    size_t GetReceivedSize() const
    {
        std::scoped_lock lock(m_mutex);
        return m_received.size();
    }
    // The host closed the connection.
    bool HasHungUp() const { return m_hungUp; }
    uint16_t GetLocalPort() const
    {
        sockaddr_in address{};
        socklen_t size = sizeof(address);
        getsockname(m_descriptor, reinterpret_cast<sockaddr*>(&address), &size);
        return ntohs(address.sin_port);
    }

private:
    void Read()
    {
        uint8_t chunk[65536];
        while (!m_closing) {
            const ssize_t count = recv(m_descriptor, chunk, sizeof(chunk), 0);
            if (count <= 0) {
                m_hungUp = !m_closing;
                break;
            }
            std::scoped_lock lock(m_mutex);
            m_received.insert(m_received.end(), chunk, chunk + count);
        }
    }

    int m_descriptor = -1;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    Bytes m_received;
    std::atomic<bool> m_closing = false;
    std::atomic<bool> m_hungUp = false;
};

// The bytes that the host's end of a connection from `peerPort` to `hostPort` on 127.0.0.1 holds unread, as the
// system lists them; none when it lists no such connection.
std::optional<unsigned long> HostUnread(uint16_t hostPort, uint16_t peerPort)
{
    std::FILE* table = std::fopen("/proc/net/tcp", "r");
    if (!table)
        return std::nullopt;
    char line[512];
    std::optional<unsigned long> unread;
    while (std::fgets(line, sizeof line, table)) {
        unsigned local = 0, remote = 0;
        unsigned long sending = 0, receiving = 0;
        if (std::sscanf(line, " %*d: %*8x:%x %*8x:%x %*x %lx:%lx", &local, &remote, &sending, &receiving) == 4 &&
            local == hostPort && remote == peerPort)
            unread = receiving;
    }
    std::fclose(table);
    return unread;
}

Bytes SystemFrame(uint32_t user, uint32_t command, const ByteBuilder& payload = {}, std::string_view tag = "SMN3")
{
    return Frame(tag, 'S', user, command, payload);
}

Bytes Repeat(const Bytes& frame, size_t totalBytes)
{
    Bytes stream;
    stream.reserve(totalBytes + frame.size());
    while (stream.size() < totalBytes)
        stream.insert(stream.end(), frame.begin(), frame.end());
    return stream;
}

struct Figures {
    double longestUpdate = 0; // seconds
    double longestPong = 0;   // seconds
    size_t pongs = 0;
    long memoryGrowthKiB = 0;   // what the engine allocated
    long residentGrowthKiB = 0; // the process, which a checking allocator inflates
};

class QMBINHostilePeerThreads : public GameFixture {
protected:
    QMBINHostilePeerThreads()
    {
        const Authoring::GameWriter file{.name = "Session", .applicationID = kKey};
        WriteText(home / file.GetPath(), file.Build());
        game->Stop();
        game = kernel.GetGameFactory()->CreateGame(file.name);
        manager.SetNetworkManager(&network);
        manager.InitGame(game, "");
        network.Init(&kernel, &manager);
        session = network.GetQMBINManager();
        session->SetListenAddress(String("127.0.0.1"));
        session->CreateServer(ServerProcess::FindFreePort());
        EXPECT_TRUE(session->IsServing());
    }

    void TearDown() override { network.Shutdown(); }

    // A client that greets and is welcomed as a user of its own; null when it is not.
    std::unique_ptr<RawPeer> Greeted(bool reads = true, int receiveBuffer = 0)
    {
        auto peer = std::make_unique<RawPeer>();
        if (!peer->Connect(session->GetListenPort(), reads, receiveBuffer) ||
            !peer->Send(SystemFrame(0, 4, ByteBuilder().U32(kKey))))
            return nullptr;
        const uint32_t users = manager.GetGameUserCount();
        if (!Pump([&] { return manager.GetGameUserCount() > users; }))
            return nullptr;
        lastUser = manager.GetGameUserIDAt(manager.GetGameUserCount() - 1);
        return peer;
    }

    bool Pump(const std::function<bool()>& condition, double seconds = 10)
    {
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        while (Clock::now() < end) {
            network.Update();
            if (condition())
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    // Runs the host's frames while `watcher` pings it, one ping at a time, until `done` holds (and at least one pong
    // came back) or `seconds` have passed.
    Figures Watch(RawPeer& watcher, uint32_t watcherID, const std::function<bool()>& done, double seconds)
    {
        Figures figures;
        const long memoryBefore = long(EngineCore::Memory::GetUsedMemory() >> 10);
        const long residentBefore = ResidentKiB();
        const auto end = Clock::now() + std::chrono::duration<double>(seconds);
        size_t pongsBefore = watcher.CountCommand(kPong);
        std::optional<Clock::time_point> pinged;
        while (Clock::now() < end) {
            if (!pinged) {
                watcher.Send(SystemFrame(watcherID, kPing));
                pinged = Clock::now();
            }
            const auto start = Clock::now();
            network.Update();
            figures.longestUpdate = std::max(figures.longestUpdate, Seconds(Clock::now() - start));
            if (const size_t pongs = watcher.CountCommand(kPong); pongs > pongsBefore) {
                figures.longestPong = std::max(figures.longestPong, Seconds(Clock::now() - *pinged));
                ++figures.pongs;
                pongsBefore = pongs;
                pinged.reset();
            }
            figures.memoryGrowthKiB =
                std::max(figures.memoryGrowthKiB, long(EngineCore::Memory::GetUsedMemory() >> 10) - memoryBefore);
            figures.residentGrowthKiB = std::max(figures.residentGrowthKiB, ResidentKiB() - residentBefore);
            if (figures.pongs > 0 && done())
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (pinged)
            figures.longestPong = std::max(figures.longestPong, Seconds(Clock::now() - *pinged));
        return figures;
    }

    void Report(const std::string& name, const Figures& figures)
    {
        RecordProperty(name + ".longestUpdateMs", std::to_string(int(figures.longestUpdate * 1000)));
        RecordProperty(name + ".longestPongMs", std::to_string(int(figures.longestPong * 1000)));
        RecordProperty(name + ".memoryGrowthKiB", std::to_string(figures.memoryGrowthKiB));
        RecordProperty(name + ".residentGrowthKiB", std::to_string(figures.residentGrowthKiB));
        std::printf("%s: longest update %.1f ms, longest pong %.1f ms over %zu pongs, engine memory +%ld KiB, "
                    "resident +%ld KiB\n",
                    name.c_str(), figures.longestUpdate * 1000, figures.longestPong * 1000, figures.pongs,
                    figures.memoryGrowthKiB, figures.residentGrowthKiB);
    }

    // What a frame of the host may take, and a pong, while another peer floods it: far above what they take, which
    // the figures show, so that a checking build on a busy machine passes, and far below the seconds that one peer
    // could make them take.
    static constexpr double kMostUpdateSeconds = 1.0;
    static constexpr double kMostPongSeconds = 2.0;
    static constexpr long kMostGrowthKiB = 64 << 10;

    NetworkManager network;
    GameManager manager;
    QMBINConnectionManager* session = nullptr;
    uint32_t lastUser = 0;
};

// A peer that never greets but pings without end, under either tag, and a greeted client that sends many valid
// messages to another, held up by neither the host's frames nor its other clients' pongs. Each case lasts until the
// host has answered every ping, or passed on every message.
TEST_F(QMBINHostilePeerThreads, FloodsOfSmallFramesLeaveTheOthersServed)
{
    const std::unique_ptr<RawPeer> watcher = Greeted();
    ASSERT_TRUE(watcher);
    const uint32_t watcherID = lastUser;
    const std::unique_ptr<RawPeer> sink = Greeted();
    ASSERT_TRUE(sink);
    const uint32_t sinkID = lastUser;

    struct Case {
        const char* name;
        bool greets;
        std::string_view tag;
        size_t bytes;
    };
    const Case cases[] = {
        {"pingsSMS3", false, "SMS3", 4 << 20},
        {"pingsSMN3", false, "SMN3", 4 << 20},
        {"messages", true, "SMS3", 8 << 20},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        std::unique_ptr<RawPeer> flooder = test.greets ? Greeted() : std::make_unique<RawPeer>();
        ASSERT_TRUE(flooder);
        if (!test.greets) {
            ASSERT_TRUE(flooder->Connect(session->GetListenPort(), true));
        }
        // The host passes a message on as from the user whom its sender's connection carries.
        const uint32_t flooderID = test.greets ? lastUser : 0;
        const Bytes frame = test.greets ? Frame(test.tag, 'M', 0, sinkID, Record(kUserEventKind, sinkID, "onFlood"))
                                        : SystemFrame(0, kPing, {}, test.tag);
        const Bytes stream = Repeat(frame, test.bytes);
        // Each ping is answered by a pong of the same size, and each message passed on at its size.
        RawPeer& hearer = test.greets ? *sink : *flooder;
        const size_t expected = hearer.GetReceivedSize() + stream.size();
        std::thread flood([&] { flooder->Send(stream); });
        const Figures figures = Watch(
            *watcher, watcherID, [&] { return hearer.GetReceivedSize() >= expected; }, 60);
        flood.join();
        Report(test.name, figures);
        EXPECT_GE(hearer.GetReceivedSize(), expected);
        EXPECT_GE(figures.pongs, 1u);
        EXPECT_LT(figures.longestUpdate, kMostUpdateSeconds);
        EXPECT_LT(figures.longestPong, kMostPongSeconds);
        EXPECT_LT(figures.memoryGrowthKiB, kMostGrowthKiB);
        if (test.greets) {
            EXPECT_TRUE(
                sink->Holds(Frame(test.tag, 'M', flooderID, sinkID, Record(kUserEventKind, sinkID, "onFlood"))));
        }
    }
    EXPECT_NE(manager.GetGameUser(watcherID), nullptr);
    EXPECT_NE(manager.GetGameUser(sinkID), nullptr);
}

// A client that asks to hear another's voice and then reads nothing is let go once its queue is full; the speaker is
// told that it left, and the host's memory does not follow the voice.
TEST_F(QMBINHostilePeerThreads, AListenerThatDoesNotReadIsDropped)
{
    const std::unique_ptr<RawPeer> watcher = Greeted();
    ASSERT_TRUE(watcher);
    const uint32_t watcherID = lastUser;
    std::unique_ptr<RawPeer> listener = Greeted(false, 4096);
    ASSERT_TRUE(listener);
    const uint32_t listenerID = lastUser;
    const std::unique_ptr<RawPeer> speaker = Greeted();
    ASSERT_TRUE(speaker);
    const uint32_t speakerID = lastUser;
    ASSERT_TRUE(speaker->Send(SystemFrame(speakerID, 64, ByteBuilder().U32(0, 1, listenerID))));
    ASSERT_TRUE(Pump([&] { return !game->GetPlayer(speakerID)->GetSoundDiffusionList().empty(); }));

    const Bytes sound = Frame('N', speakerID, 0, ByteBuilder().U32(4096).U32(8000 | 1 << 16).Fill(4096, 7));
    const Bytes stream = Repeat(sound, 64 << 20);
    std::atomic<bool> sent = false;
    std::thread talk([&] {
        speaker->Send(stream);
        sent = true;
    });
    const Bytes leave = SystemFrame(listenerID, 2);
    const Figures figures = Watch(
        *watcher, watcherID, [&] { return sent.load() && manager.GetGameUser(listenerID) == nullptr; }, 60);
    talk.join();
    Report("silentListener", figures);
    EXPECT_EQ(manager.GetGameUser(listenerID), nullptr);
    EXPECT_TRUE(Pump([&] { return speaker->Holds(leave) && watcher->Holds(leave); }));
    EXPECT_TRUE(log.Contains("takes too long to read"));
    EXPECT_LT(figures.longestUpdate, kMostUpdateSeconds);
    EXPECT_LT(figures.longestPong, kMostPongSeconds);
    EXPECT_LT(figures.memoryGrowthKiB, kMostGrowthKiB);
    EXPECT_NE(manager.GetGameUser(speakerID), nullptr);
}

// Thousands of connections that never greet: the host keeps a few, drops the oldest to make room, and closes those
// that are left once they have had their time; a client that greets gets in all the same.
TEST_F(QMBINHostilePeerThreads, IdleConnectionsAreCappedAndTimedOut)
{
    const std::unique_ptr<RawPeer> watcher = Greeted();
    ASSERT_TRUE(watcher);
    const uint32_t watcherID = lastUser;

    constexpr int kIdle = 5000;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < rlim_t(kIdle + 1000)) {
        limit.rlim_cur = std::min(limit.rlim_max, rlim_t(kIdle + 1000));
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    std::vector<int> idle;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(session->GetListenPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto openIdle = [&] {
        for (int made = 0; made < 100 && int(idle.size()) < kIdle; ++made) {
            const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ASSERT_GE(descriptor, 0);
            connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address));
            idle.push_back(descriptor);
        }
    };
    const Figures figures = Watch(
        *watcher, watcherID,
        [&] {
            openIdle();
            return int(idle.size()) == kIdle;
        },
        60);
    Report("idleConnections", figures);
    EXPECT_EQ(int(idle.size()), kIdle);
    EXPECT_LT(figures.longestUpdate, kMostUpdateSeconds);
    EXPECT_LT(figures.longestPong, kMostPongSeconds);
    EXPECT_LT(figures.memoryGrowthKiB, kMostGrowthKiB);
    // The two own connections, the watcher, and at most the cap of those that wait.
    EXPECT_TRUE(Pump([&] { return session->GetRequestCount() <= 3 + QMBINConnectionManager::kMaxPendingConnections; }));
    EXPECT_TRUE(log.Contains("had not greeted were closed to make room"));

    const std::unique_ptr<RawPeer> late = Greeted();
    EXPECT_TRUE(late);

    // Connections that the system had yet to complete come in later, and are given their time as well.
    GetClock().Advance(QMBINRequest::kGreetingSeconds + 0.5);
    EXPECT_TRUE(Pump([&] {
        GetClock().Advance(0.5);
        return session->GetRequestCount() == 4;
    }));
    for (const int descriptor : idle)
        close(descriptor);
}

// The host's frames stop for longer than a peer has to greet, as a long scene load stops them, right after a client
// greeted: the client is welcomed once the host comes back, while a peer that never greeted is let go on time.
TEST_F(QMBINHostilePeerThreads, AClientThatGreetedWaitsForAHostThatIsHeldUp)
{
    RawPeer silent, greeter;
    ASSERT_TRUE(silent.Connect(session->GetListenPort(), true));
    ASSERT_TRUE(greeter.Connect(session->GetListenPort(), true));
    const uint32_t users = manager.GetGameUserCount();
    ASSERT_TRUE(greeter.Send(SystemFrame(0, 4, ByteBuilder().U32(kKey))));
    // The worker has read the greeting, and accepted the silent peer before, in the order in which they came.
    const auto start = Clock::now();
    while (HostUnread(session->GetListenPort(), greeter.GetLocalPort()).value_or(1) != 0 &&
           Clock::now() - start < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(HostUnread(session->GetListenPort(), greeter.GetLocalPort()), 0u);

    GetClock().Advance(QMBINRequest::kGreetingSeconds + 1);
    while (!silent.HasHungUp() && Clock::now() - start < std::chrono::seconds(20))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_TRUE(silent.HasHungUp());
    EXPECT_EQ(manager.GetGameUserCount(), users);

    EXPECT_TRUE(Pump([&] { return greeter.CountCommand(4) == 1 && manager.GetGameUserCount() == users + 1; }));
    EXPECT_FALSE(greeter.HasHungUp());
    EXPECT_EQ(session->GetRequestCount(), 3u);
}

// Hundreds of peers greet while the host's frames are stopped: the worker takes in no more than a few at a time, so
// that they cannot take every descriptor of the process, and every one is welcomed once the host comes back.
TEST_F(QMBINHostilePeerThreads, GreetersThatWaitForAHeldUpHostAreTakenAFewAtATime)
{
    constexpr int kGreeters = 300;
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    if (limit.rlim_cur < rlim_t(2 * kGreeters + 200)) {
        limit.rlim_cur = std::min(limit.rlim_max, rlim_t(2 * kGreeters + 200));
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    }
    const uint32_t users = manager.GetGameUserCount();
    std::vector<std::unique_ptr<RawPeer>> greeters;
    for (int made = 0; made < kGreeters; ++made) {
        auto peer = std::make_unique<RawPeer>();
        ASSERT_TRUE(peer->Connect(session->GetListenPort(), false));
        ASSERT_TRUE(peer->Send(SystemFrame(0, 4, ByteBuilder().U32(kKey))));
        greeters.push_back(std::move(peer));
    }
    const auto read = [&] {
        int count = 0;
        for (const std::unique_ptr<RawPeer>& peer : greeters)
            count += HostUnread(session->GetListenPort(), peer->GetLocalPort()).value_or(1) == 0;
        return count;
    };
    // The worker goes on reading as long as it may.
    int taken = 0;
    for (const auto start = Clock::now(); Clock::now() - start < std::chrono::seconds(2);) {
        taken = read();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_GT(taken, 0);
    // Those that had been accepted before they greeted come on top.
    EXPECT_LE(taken, int(QMBINConnectionManager::kMaxAwaitingBind + QMBINConnectionManager::kMaxPendingConnections));
    EXPECT_EQ(manager.GetGameUserCount(), users);

    EXPECT_TRUE(Pump([&] { return manager.GetGameUserCount() == users + kGreeters; }, 30));
    EXPECT_EQ(read(), kGreeters);
}

// A host without a game takes no greeting, not even one with the key that it reads as none: its peer is let go on
// time all the same.
TEST_F(QMBINHostilePeerThreads, AGreetingThatAdmitsNobodyIsLetGoOnTime)
{
    NetworkManager bare;
    bare.Init(nullptr, nullptr);
    QMBINConnectionManager& host = *bare.GetQMBINManager();
    host.SetListenAddress(String("127.0.0.1"));
    host.CreateServer(ServerProcess::FindFreePort());
    ASSERT_TRUE(host.IsServing());
    RawPeer peer;
    ASSERT_TRUE(peer.Connect(host.GetListenPort(), true));
    ASSERT_TRUE(peer.Send(SystemFrame(0, 4, ByteBuilder().U32(0))));
    const auto start = Clock::now();
    while (HostUnread(host.GetListenPort(), peer.GetLocalPort()).value_or(1) != 0 &&
           Clock::now() - start < std::chrono::seconds(10))
        bare.Update();
    for (int update = 0; update < 50; ++update) {
        bare.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    GetClock().Advance(QMBINRequest::kGreetingSeconds + 1);
    while (!peer.HasHungUp() && Clock::now() - start < std::chrono::seconds(20)) {
        bare.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(peer.HasHungUp());
    EXPECT_EQ(peer.GetReceivedSize(), 0u);
    bare.Shutdown();
}

// With the process out of descriptors, accepting fails at once again and again: the host rests between tries, so that
// its worker does not take a core, and its clients are served meanwhile.
TEST_F(QMBINHostilePeerThreads, AnAcceptThatFailsForWantOfDescriptorsRests)
{
    const std::unique_ptr<RawPeer> watcher = Greeted();
    ASSERT_TRUE(watcher);
    const uint32_t watcherID = lastUser;
    ResidentKiB();

    // The sockets exist before the limit falls; connecting them takes no descriptor, accepting them would.
    std::vector<int> waiting;
    for (int made = 0; made < 50; ++made)
        waiting.push_back(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    const int next = dup(0);
    close(next);
    rlimit lowered = limit;
    lowered.rlim_cur = rlim_t(next);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(session->GetListenPort());
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (const int descriptor : waiting)
        connect(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof(address));

    const double cpuBefore = CPUSeconds();
    const auto wallBefore = Clock::now();
    const Figures figures = Watch(
        *watcher, watcherID, [&] { return Seconds(Clock::now() - wallBefore) > 2.0; }, 10);
    const double cpu = CPUSeconds() - cpuBefore;
    const double wall = Seconds(Clock::now() - wallBefore);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &limit), 0);
    Report("descriptorLimit", figures);
    RecordProperty("descriptorLimit.cpuShare", std::to_string(cpu / wall));
    std::printf("descriptorLimit: %.2f s of processor time in %.2f s\n", cpu, wall);
    EXPECT_LT(cpu / wall, 0.5);
    EXPECT_GE(figures.pongs, 10u);
    EXPECT_LT(figures.longestPong, kMostPongSeconds);
    for (const int descriptor : waiting)
        close(descriptor);
}

} // namespace
} // namespace Corvane::Testing
