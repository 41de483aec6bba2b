// The HTTP client against servers of its own on 127.0.0.1.
#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "ClientCore/Network/NetworkConfiguration.h"
#include "ClientCore/Network/NetworkManager.h"
#include "support/DrivenClock.h"
#include "support/FrameMeter.h"
#include "support/LogCapture.h"
#include "support/ServerProcess.h"
#include "support/TestData.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <openssl/sha.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <thread>

namespace Corvane::Testing {

using namespace ClientCore;

namespace {

// What a request's hooks saw.
struct Exchange {
    std::string body;
    std::vector<std::string> headers; // each new one
    int32_t failures = 0;
    bool done = false;
    bool completeSeen = false;
    uint32_t lastLength = 0;
    // After this many bytes, the first answer asks to restart; the resume hook then holds it for a few frames.
    uint32_t restartAfter = 0xFFFFFFFF;
    int heldFrames = 0;
    bool restarted = false;

    static int32_t OnData(const uint8_t* data, int32_t size, uint32_t length, bool complete, const String& header,
                          void* user, void*)
    {
        auto& self = *static_cast<Exchange*>(user);
        if (!header.IsEmpty() && (self.headers.empty() || self.restarted)) {
            self.headers.emplace_back(header.View());
            self.restarted = false;
        }
        if (size == -2) {
            ++self.failures;
            self.done = true;
            return -2;
        }
        if (data)
            self.body.append(reinterpret_cast<const char*>(data), size_t(size));
        self.lastLength = length;
        self.completeSeen |= complete;
        if (complete) {
            self.done = true;
            return 0;
        }
        if (self.body.size() >= self.restartAfter) {
            self.restartAfter = 0xFFFFFFFF;
            self.heldFrames = 3;
            self.restarted = true;
            return -256;
        }
        return int32_t(self.body.size()) + 3;
    }
    static bool OnResume(void* user, void*)
    {
        auto& self = *static_cast<Exchange*>(user);
        return self.heldFrames-- > 0;
    }
    HTTPHooks Hooks() { return {.data = &OnData, .dataUser1 = this, .resume = &OnResume, .resumeUser1 = this}; }
};

std::string Unhex(std::string_view hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes += char(std::stoi(std::string(hex.substr(i, 2)), nullptr, 16));
    return bytes;
}

// The lines of an echo whose first word is `kind`, each with its hexadecimal words decoded.
std::vector<std::vector<std::string>> EchoLines(const std::string& echo, std::string_view kind)
{
    std::vector<std::vector<std::string>> found;
    std::istringstream lines(echo);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word != kind)
            continue;
        std::vector<std::string> values;
        while (words >> word)
            values.push_back(Unhex(word));
        found.push_back(values);
    }
    return found;
}

std::string Sha256(std::string_view bytes)
{
    uint8_t digest[SHA256_DIGEST_LENGTH];
    SHA256(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), digest);
    return std::string(reinterpret_cast<const char*>(digest), sizeof(digest));
}

} // namespace

class HTTPClientThreads : public testing::Test {
protected:
    void SetUp() override
    {
        network.Init(nullptr, nullptr);
        ASSERT_TRUE(server.StartHTTP(files.Path().string()));
    }

    HTTPConnectionManager& Http() { return *network.GetHTTPManager(); }

    // Frames until every exchange is done. False after 20 s.
    bool RunUntilDone(std::initializer_list<Exchange*> exchanges, DrivenClock* clock = nullptr)
    {
        const auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            network.Update();
            if (std::ranges::all_of(exchanges, &Exchange::done))
                return true;
            if (clock)
                clock->Advance(0.25);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }

    std::string Echo(HTTPKind kind, const std::string& path = "/echo")
    {
        Exchange exchange;
        const String url = server.GetURL(path).c_str();
        if (kind == HTTPKind::Get)
            Http().CreateGetRequest(url, {}, exchange.Hooks());
        else
            Http().CreatePostRequest(url, {}, exchange.Hooks());
        EXPECT_TRUE(RunUntilDone({&exchange}));
        EXPECT_EQ(exchange.failures, 0);
        return exchange.body;
    }

    TemporaryFolder files;
    ServerProcess server;
    NetworkManager network;
    LogCapture log;
};

TEST_F(HTTPClientThreads, FormXMLAndUploadBodiesArriveByteForByte)
{
    std::string allBytes;
    for (int byte = 1; byte < 256; ++byte)
        allBytes += char(byte);

    // Form values are encoded by their callers.
    Http().AddPostValue("plain", "value");
    Http().AddPostValue("odd", String(std::string_view(allBytes)).EncodeURL().View());
    Http().AddPostValue("empty", "");
    EXPECT_EQ(EchoLines(Echo(HTTPKind::Post), "field"),
              (std::vector<std::vector<std::string>>{{"plain", "value"}, {"odd", allBytes}, {"empty"}}));

    // The next request has only its own values.
    Http().AddPostValue("second", "2");
    EXPECT_EQ(EchoLines(Echo(HTTPKind::Post), "field"), (std::vector<std::vector<std::string>>{{"second", "2"}}));

    const std::string xml = "<soap:Envelope a=\"1\">\r\n&amp; \xC3\xA9</soap:Envelope>";
    Http().AddPostData(xml);
    EXPECT_EQ(EchoLines(Echo(HTTPKind::Post), "xml"), (std::vector<std::vector<std::string>>{{xml}}));

    Exchange upload;
    Buffer file;
    file.AddData(allBytes + std::string("\0\r\n", 3));
    Http().CreateFilePostRequest(server.GetURL("/echo").c_str(), {}, file, "shot 1.png", upload.Hooks());
    ASSERT_TRUE(RunUntilDone({&upload}));
    EXPECT_EQ(EchoLines(upload.body, "file"),
              (std::vector<std::vector<std::string>>{{"shot 1.png", std::string(file.GetText())}}));

    // The path keeps its query, and every request names where it came from.
    const std::string echo = Echo(HTTPKind::Get, "/echo/a%20b?x=1&y=2");
    EXPECT_EQ(EchoLines(echo, "path"), (std::vector<std::vector<std::string>>{{"/echo/a b?x=1&y=2"}}));
    EXPECT_EQ(EchoLines(echo, "referer"), (std::vector<std::vector<std::string>>{{"localhost"}}));
}

TEST_F(HTTPClientThreads, ARestartedDownloadHasTheFilesBytesWithRangesOrWithout)
{
    std::string content(5 * 1024 * 1024, '\0');
    std::mt19937 random(25);
    for (char& byte : content)
        byte = char(random());
    WriteText(files / "big.bin", content);

    // The last restart is redirected, and must still go on from where it stopped.
    for (const char* range : {"1", "0", "1&moved=1"}) {
        SCOPED_TRACE(range);
        Exchange download;
        download.restartAfter = 1024 * 1024;
        Http().CreateGetRequest(server.GetURL(std::string("/files/big.bin?pause=0.002&range=") + range).c_str(), {},
                                download.Hooks());
        ASSERT_TRUE(RunUntilDone({&download}));
        EXPECT_EQ(download.failures, 0);
        ASSERT_EQ(download.headers.size(), 2u);
        EXPECT_EQ(download.headers[1].starts_with("HTTP/1.0 206"), range != std::string("0"));
        EXPECT_EQ(download.lastLength, content.size());
        EXPECT_EQ(download.body.size(), content.size());
        EXPECT_TRUE(Sha256(download.body) == Sha256(content));
    }
}

// A request told to restart once its text went out, before any answer came, asks again from the first byte.
TEST_F(HTTPClientThreads, ARequestRestartedBeforeAnyReplyAsksFromTheFirstByte)
{
    const int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(listener, 8), 0);
    ASSERT_EQ(getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);
    // Frames run while the server waits for each request's text, up to its blank line, which follows the range line's
    // single line feed.
    const auto takeRequest = [&](int& connection) {
        std::string text;
        const auto start = std::chrono::steady_clock::now();
        while (text.find("\n\r\n") == std::string::npos &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            network.Update();
            pollfd ready{.fd = connection < 0 ? listener : connection, .events = POLLIN, .revents = 0};
            if (poll(&ready, 1, 2) <= 0)
                continue;
            if (connection < 0) {
                connection = accept(listener, nullptr, nullptr);
                continue;
            }
            char chunk[4096];
            const ssize_t count = recv(connection, chunk, sizeof chunk, 0);
            if (count <= 0)
                break;
            text.append(chunk, size_t(count));
        }
        return text;
    };

    Exchange download;
    const std::string url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/file.bin";
    Http().CreateGetRequest(url.c_str(), {}, download.Hooks());
    int first = -1, second = -1;
    const std::string asked = takeRequest(first);
    EXPECT_EQ(asked.find("Range:"), std::string::npos) << asked;
    download.restartAfter = 0;
    const std::string again = takeRequest(second);
    EXPECT_TRUE(download.restarted);
    EXPECT_NE(again.find("\r\nRange: bytes=0-\n\r\n"), std::string::npos) << again;

    const std::string reply = "HTTP/1.0 206 Partial Content\r\nContent-Length: 5\r\n\r\nwhole";
    ASSERT_EQ(send(second, reply.data(), reply.size(), MSG_NOSIGNAL), ssize_t(reply.size()));
    close(second);
    ASSERT_TRUE(RunUntilDone({&download}));
    EXPECT_EQ(download.failures, 0);
    EXPECT_EQ(download.body, "whole");
    if (first >= 0)
        close(first);
    close(listener);
}

TEST_F(HTTPClientThreads, AHandshakeThatWaitsHoldsUpNoOtherChannel)
{
    // A proxy that never accepts: the connection to it opens, and its answer is then awaited in vain.
    const int silent = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof(address);
    ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
    ASSERT_EQ(listen(silent, 8), 0);
    ASSERT_EQ(getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size), 0);

    // Without a length, the download ends only at the close, and would be taken as whole 5 s into a gap.
    std::string content(2 * 1024 * 1024, '\0');
    std::mt19937 random(16105);
    for (char& byte : content)
        byte = char(random());
    WriteText(files / "slow.bin", content);
    Http().SetHTTPChannel(2);
    network.SetProxy("127.0.0.1", ntohs(address.sin_port));
    Exchange download, waiting;
    Http().CreateGetRequest(server.GetURL("/files/slow.bin?pause=0.2&nolength=1").c_str(), {}, download.Hooks());
    // Nothing listens there, so this one goes through the proxy.
    const std::string closed = "http://127.0.0.1:" + std::to_string(ServerProcess::FindFreePort()) + "/";
    Http().CreateGetRequest(closed.c_str(), {}, waiting.Hooks());
    ASSERT_TRUE(RunUntilDone({&download}));
    EXPECT_FALSE(waiting.done);
    EXPECT_EQ(download.failures, 0);
    EXPECT_EQ(download.body.size(), content.size());
    EXPECT_TRUE(Sha256(download.body) == Sha256(content));
    Http().CancelAllRequests(false);
    close(silent);
}

TEST_F(HTTPClientThreads, BrokenRepliesFailAndNothingHangs)
{
    DrivenClock clock;
    const uint16_t closedPort = ServerProcess::FindFreePort();
    const std::string urls[] = {
        server.GetURL("/short"),
        server.GetURL("/endless"),
        server.GetURL("/loop"),
        server.GetURL("/silent?for=30"),
        server.GetURL("/missing"),
        "http://127.0.0.1:" + std::to_string(closedPort) + "/",
        "http://127.0.0.1:0/",
        // A length that no counter holds, and a body that is cut far short of it.
        server.GetURL("/fast?length=5000000000&total=10"),
    };
    for (const std::string& url : urls) {
        SCOPED_TRACE(url);
        Exchange exchange;
        const auto start = std::chrono::steady_clock::now();
        Http().CreateGetRequest(url.c_str(), {}, exchange.Hooks());
        ASSERT_TRUE(RunUntilDone({&exchange}, &clock));
        EXPECT_EQ(exchange.failures, 1);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    }
    EXPECT_TRUE(log.Contains("/loop : redirection refused"));
}

// A hook that takes every piece and keeps none of it, or one that waits for the whole reply, as a login does.
struct Counter {
    uint64_t bytes = 0;
    int32_t failures = 0;
    bool done = false;
    bool inOrder = true; // the bytes run 0, 1, ... 255 again and again
    bool waitsForAll = false;

    static int32_t OnData(const uint8_t* data, int32_t size, uint32_t, bool complete, const String&, void* user, void*)
    {
        auto& self = *static_cast<Counter*>(user);
        if (size == -2) {
            ++self.failures;
            self.done = true;
            return -2;
        }
        if (self.waitsForAll && !complete)
            return -16;
        if (data) {
            self.inOrder &= data[0] == uint8_t(self.bytes) && data[size - 1] == uint8_t(self.bytes + size - 1);
            self.bytes += uint64_t(size);
        }
        self.done |= complete;
        return complete ? 0 : int32_t(self.bytes % 1000) + 3;
    }
    HTTPHooks Hooks() { return {.data = &OnData, .dataUser1 = this}; }
};

TEST_F(HTTPClientThreads, AFastServerHoldsUpNoFrameAndFillsNoMemory)
{
    constexpr uint64_t kSize = 256u << 20;
    struct Case {
        const char* path;
        bool waitsForAll;
    };
    // A whole body taken as it comes; an endless one kept until it would be whole, which fails at the limit.
    for (const Case& test : {Case{"/fast?length=268435456", false}, Case{"/fast", true}}) {
        SCOPED_TRACE(test.path);
        log.Clear();
        Counter counter{.waitsForAll = test.waitsForAll};
        FrameMeter meter;
        Http().CreateGetRequest(server.GetURL(test.path).c_str(), {}, counter.Hooks());
        const auto start = std::chrono::steady_clock::now();
        while (!counter.done && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
            meter.Run([&] { network.Update(); });
            std::this_thread::sleep_for(std::chrono::milliseconds(4));
        }
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("%s: %s, %.0f MB/s\n", test.path, meter.Describe().CStr(),
                    double(test.waitsForAll ? HTTPRequest::kMaxKeptBytes : counter.bytes) / seconds / 1e6);
        ASSERT_TRUE(counter.done);
        // The whole transfer once froze the frames, and piled up in memory.
        EXPECT_LT(meter.GetLongestMs(), 100.0 * kBuildSlowness);
        if (test.waitsForAll) {
            EXPECT_EQ(counter.failures, 1);
            EXPECT_TRUE(log.Contains("the reply is too large to keep"));
            // As the kept bytes grow, the old storage and the new are both held for a moment, beside the buffers
            // of the connection.
            EXPECT_LT(meter.GetPeakMemory(), 2 * HTTPRequest::kMaxKeptBytes + 16 * HTTPRequest::kReadAhead);
        } else {
            EXPECT_EQ(counter.failures, 0);
            EXPECT_EQ(counter.bytes, kSize);
            EXPECT_TRUE(counter.inOrder);
            // The bytes read ahead, the copies of them and of the receiving and sending buffers, of 1 MiB each, as
            // their storage grows.
            EXPECT_LT(meter.GetPeakMemory(), 16 * HTTPRequest::kReadAhead);
        }
    }
}

TEST_F(HTTPClientThreads, ADripGivesUpTheOnlyChannelToTheNextRequest)
{
    // Engine time runs 16 times as fast as the drip, which sends a byte every 4 s of it: never silent for long.
    DrivenClock clock;
    Exchange drip, next;
    Http().CreateGetRequest(server.GetURL("/drip?every=0.25").c_str(), {}, drip.Hooks());
    Http().CreateGetRequest(server.GetURL("/echo").c_str(), {}, next.Hooks());
    double failedAt = 0.0;
    auto last = std::chrono::steady_clock::now();
    for (const auto start = last; !next.done && last - start < std::chrono::seconds(20);) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto now = std::chrono::steady_clock::now();
        clock.Advance(16 * std::chrono::duration<double>(now - last).count());
        last = now;
        network.Update();
        if (drip.done && failedAt == 0.0)
            failedAt = clock.Now();
    }
    EXPECT_EQ(drip.failures, 1);
    EXPECT_GT(drip.body.size(), 1u);
    EXPECT_GE(failedAt, HTTPRequest::kRateWindowSeconds);
    EXPECT_LT(failedAt, 2 * HTTPRequest::kRateWindowSeconds);
    EXPECT_TRUE(log.Contains("/drip?every=0.25 is too slow"));
    EXPECT_TRUE(next.done);
    EXPECT_EQ(next.failures, 0);
}

TEST_F(HTTPClientThreads, ServersKeepTheirCookiesAndRedirectsFollowTheirLocation)
{
    Echo(HTTPKind::Get, "/cookie?set=sid%3Dabc");
    Echo(HTTPKind::Get, "/cookie?set=theme%3Ddark");
    Echo(HTTPKind::Get, "/cookie?set=sid%3Dxyz");
    EXPECT_EQ(EchoLines(Echo(HTTPKind::Get), "cookie"),
              (std::vector<std::vector<std::string>>{{"theme=dark; sid=xyz; "}}));

    // A redirect to the same host takes its cookies along; one to another host takes that host's own.
    EXPECT_EQ(EchoLines(Echo(HTTPKind::Get, "/redirect?to=/echo"), "cookie"),
              (std::vector<std::vector<std::string>>{{"theme=dark; sid=xyz; "}}));
    const std::string elsewhere = "http://localhost:" + std::to_string(server.GetPort()) + "/echo";
    EXPECT_EQ(EchoLines(Echo(HTTPKind::Get, "/redirect?to=" + elsewhere), "cookie"),
              (std::vector<std::vector<std::string>>{}));

    Http().AddPostValue("kept", "1");
    const std::string echo = Echo(HTTPKind::Post, "/redirect?to=echo%3Fmoved%3D1");
    EXPECT_NE(echo.find("method POST"), std::string::npos);
    EXPECT_EQ(EchoLines(echo, "path"), (std::vector<std::vector<std::string>>{{"/echo?moved=1"}}));
    EXPECT_EQ(EchoLines(echo, "field"), (std::vector<std::vector<std::string>>{{"kept", "1"}}));
}

TEST_F(HTTPClientThreads, ChannelsRunSeveralRequestsAtOnce)
{
    Http().SetHTTPChannel(0);
    EXPECT_EQ(Http().GetChannelCount(), 1);
    Http().SetHTTPChannel(-3);
    EXPECT_EQ(Http().GetChannelCount(), 3);
    Http().SetHTTPChannel(20);
    EXPECT_EQ(Http().GetChannelCount(), 8);
    Http().SetHTTPChannel(2);
    EXPECT_EQ(Http().GetChannelSlotCount(), 8u);

    // Two silent servers hold two channels; a third request still gets through on neither.
    Exchange slow[2], quick;
    for (Exchange& exchange : slow)
        Http().CreateGetRequest(server.GetURL("/silent?for=3").c_str(), {}, exchange.Hooks());
    Http().CreateGetRequest(server.GetURL("/echo").c_str(), {}, quick.Hooks());
    for (int frame = 0; frame < 100; ++frame) {
        network.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(Http().GetActiveCount(), 2u);
    EXPECT_FALSE(quick.done);
    Http().CancelAllRequests(true);
    EXPECT_EQ(Http().GetActiveCount(), 0u);
    EXPECT_EQ(Http().GetQueuedCount(), 0u);
    EXPECT_EQ(Http().GetChannelSlotCount(), 0u);
}

TEST_F(HTTPClientThreads, AProxyCarriesWhatCannotGoDirectlyOrSaysWhyNot)
{
    const uint16_t closedPort = ServerProcess::FindFreePort();
    const std::string url = "http://127.0.0.1:" + std::to_string(closedPort) + "/";
    for (const bool grants : {true, false}) {
        SCOPED_TRACE(grants);
        ServerProcess proxy;
        ASSERT_TRUE(proxy.StartProxy(grants));
        network.SetProxy("127.0.0.1", proxy.GetPort());
        log.Clear();
        Exchange exchange;
        Http().CreateGetRequest(url.c_str(), {}, exchange.Hooks());
        ASSERT_TRUE(RunUntilDone({&exchange}));
        network.Update();
        if (grants) {
            EXPECT_EQ(exchange.failures, 0);
            EXPECT_EQ(exchange.body, "127.0.0.1:" + std::to_string(closedPort));
        } else {
            EXPECT_EQ(exchange.failures, 1);
            EXPECT_EQ(std::ranges::count(log.Problems(), "Proxy NetworkRequest Denied"), 1);
        }
    }
}

// A host's transport that answers every request with the same page, in two polls.
struct FakeTransport {
    std::vector<std::string> started;
    std::vector<uint32_t> ended;
    int polls = 0;
    const std::string page = "<page/>";

    HTTPConnectionManager::ExternalTransport Hooks()
    {
        using Transport = HTTPConnectionManager::ExternalTransport;
        Transport transport;
        transport.startGet = {[](uint32_t channel, const char* url, const char* header, void* self) {
                                  static_cast<FakeTransport*>(self)->started.push_back(std::to_string(channel) +
                                                                                       " GET " + url + "\n" + header);
                              },
                              this};
        transport.startPost = {
            [](uint32_t, const char* url, const uint8_t* body, uint32_t size, bool, const char*, void* self) {
                static_cast<FakeTransport*>(self)->started.push_back(
                    std::string("POST ") + url + " " + std::string(reinterpret_cast<const char*>(body), size));
            },
            this};
        transport.poll = {[](uint32_t, uint32_t& newBytes, uint32_t& length, const uint8_t*& data, const char*& header,
                             void* user) -> int32_t {
                              auto& self = *static_cast<FakeTransport*>(user);
                              header = "HTTP/1.0 200 OK\r\n\r\n";
                              length = uint32_t(self.page.size());
                              // The first poll brings the header alone, the second the page.
                              if (self.polls++ % 2 == 0)
                                  return 1;
                              newBytes = uint32_t(self.page.size());
                              data = reinterpret_cast<const uint8_t*>(self.page.data());
                              return 0;
                          },
                          this};
        transport.ended = {
            [](uint32_t channel, void* self) { static_cast<FakeTransport*>(self)->ended.push_back(channel); }, this};
        return transport;
    }
};

TEST_F(HTTPClientThreads, AnExternalTransportCarriesWhatItMayAndSocketsTheRest)
{
    FakeTransport transport;
    Http().SetExternalTransport(transport.Hooks());
    // Nothing listens there: only the external transport can answer.
    const std::string closed = "http://127.0.0.1:" + std::to_string(ServerProcess::FindFreePort());
    Exchange get, post;
    Http().CreateGetRequest((closed + "/page").c_str(), {}, get.Hooks());
    Http().AddPostValue("a", "1");
    Http().CreatePostRequest((closed + "/form").c_str(), {}, post.Hooks());
    ASSERT_TRUE(RunUntilDone({&get, &post}));
    EXPECT_EQ(get.body, "<page/>");
    EXPECT_EQ(post.body, "<page/>");
    ASSERT_EQ(transport.started.size(), 2u);
    EXPECT_TRUE(transport.started[0].starts_with("0 GET " + closed + "/page\nContent-Type:"));
    EXPECT_EQ(transport.started[1], "POST " + closed + "/form a=1");
    EXPECT_EQ(transport.ended, (std::vector<uint32_t>{0, 0}));

    // Without it, requests go through the sockets.
    Http().SetUseExternalTransport(false);
    EXPECT_EQ(EchoLines(Echo(HTTPKind::Get, "/echo/direct"), "path"),
              (std::vector<std::vector<std::string>>{{"/echo/direct"}}));
    EXPECT_EQ(transport.started.size(), 2u);
}

TEST_F(HTTPClientThreads, DamagedRepliesEndTheirRequestsWithoutHarm)
{
    // A login's answer, whose header and document are damaged in one way each round.
    const std::string document = "%3CConfig%3E%3CN%3E%3CSS+n%3D%22A%22+u%3D%22h%3A7000%22+s%3D%22S%22%2F%3E"
                                 "%3CES+u%3D%22http%3A%2F%2Fh%2Fe%22+m%3D%22POST%22%2F%3E%3C%2FN%3E"
                                 "%3CU%3E%3CL+idu%3D%2242%22%2F%3E%3CA+idu%3D%2243%22%2F%3E%3C%2FU%3E%3C%2FConfig%3E";
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(document.size()) +
                              "\r\nSet-Cookie: sid=1; Path=/\r\nLocation: /x\r\n\r\n" + document;
    GameManager gameManager;
    network.SetGameManager(&gameManager);
    DrivenClock clock;
    std::mt19937 random(16103);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        std::string damaged = reply;
        const size_t offset = random() % damaged.size();
        switch (random() % 3) {
        case 0: damaged.resize(offset); break;
        case 1: damaged[offset] = char(random()); break;
        default: damaged.insert(offset, std::string(1 + random() % 8, char(random()))); break;
        }
        std::string hex;
        for (const unsigned char byte : damaged)
            hex += String::Format("%02x", byte).CStr();

        bool done = false;
        const auto hook = [](const uint8_t* data, int32_t size, uint32_t length, bool complete, const String& header,
                             void* network, void* done) {
            const int32_t result = ReadNetworkConfiguration(data, size, length, complete, header, network, nullptr);
            *static_cast<bool*>(done) |= result == 0 || result == -2;
            return result;
        };
        Http().CreateGetRequest(server.GetURL("/raw?hex=" + hex).c_str(), {},
                                {.data = hook, .dataUser1 = &network, .dataUser2 = &done});
        const auto start = std::chrono::steady_clock::now();
        while (!done && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
            network.Update();
            clock.Advance(0.25);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        EXPECT_TRUE(done);
        network.Update();
    }
    network.SetGameManager(nullptr);
}

} // namespace Corvane::Testing
