// TLS connections to `openssl s_server` on 127.0.0.1, with certificates of a test authority made here.
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "support/LogCapture.h"
#include "support/ServerProcess.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <random>
#include <span>
#include <thread>
#include <vector>

namespace Corvane::Testing {

using namespace ClientCore;

namespace {

// Each certificate, for the key server.key, is signed by the test authority unless said otherwise.
constexpr const char* kMakeCertificates = R"(set -e
cd "$1"
authority() { openssl req -x509 -newkey rsa:2048 -nodes -keyout "$1.key" -out "$1.pem" -subj "/CN=$1" -days 2; }
authority ca
authority stranger
openssl req -newkey rsa:2048 -nodes -keyout server.key -out server.csr -subj /CN=localhost
sign() { # name, names, authority
    printf 'subjectAltName=%s\n' "$2" > "$1.ext"
    openssl x509 -req -in server.csr -CA "$3.pem" -CAkey "$3.key" -CAcreateserial -days 2 -extfile "$1.ext" -out "$1.pem"
}
sign good DNS:localhost,IP:127.0.0.1 ca
sign wrongname DNS:other.test ca
sign unknownissuer DNS:localhost,IP:127.0.0.1 stranger
mkdir -p db && : > db/index && echo 01 > db/serial
printf '[ca]\ndefault_ca=t\n[t]\ndatabase=db/index\nserial=db/serial\nnew_certs_dir=db\ndefault_md=sha256\npolicy=p\nx509_extensions=e\n[p]\ncommonName=supplied\n[e]\nsubjectAltName=DNS:localhost,IP:127.0.0.1\n' > ca.cnf
openssl ca -batch -config ca.cnf -cert ca.pem -keyfile ca.key -in server.csr -out expired.pem -startdate 20200101000000Z -enddate 20200102000000Z
)";

struct Outcome {
    bool done = false;
    int32_t size = 0;
    uint32_t length = 0;
    std::string body;

    static int32_t OnData(const uint8_t* data, int32_t size, uint32_t length, bool complete, const String&, void* user,
                          void*)
    {
        auto& self = *static_cast<Outcome*>(user);
        self.size = size;
        self.length = length;
        if (data && size > 0)
            self.body.append(reinterpret_cast<const char*>(data), size_t(size));
        self.done = size == -2 || complete;
        return self.done ? (size == -2 ? -2 : 0) : 1;
    }
};

// Runs requests to their end.
void RunUntilDone(NetworkManager& network, std::span<Outcome> outcomes)
{
    const auto start = std::chrono::steady_clock::now();
    while (!std::ranges::all_of(outcomes, &Outcome::done) &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
        network.Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

} // namespace

class TLSThreads : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        folder = new TemporaryFolder();
        const std::string script = *folder / "make.sh";
        WriteText(script, kMakeCertificates);
        ASSERT_EQ(ServerProcess::Run("sh " + script + " " + folder->Path().string() + " >/dev/null 2>&1"), 0);
        // The system's store is replaced by the test authority alone.
        setenv("SSL_CERT_FILE", (*folder / "ca.pem").c_str(), 1);
        // As in the client, a write to a connection that the server has reset must not end the process.
        std::signal(SIGPIPE, SIG_IGN);
    }
    static void TearDownTestSuite() { delete folder; }

    // Fetches the server's page; the size that the hook saw last, -2 for a failure.
    Outcome Fetch(const char* certificate, const char* version, const char* host)
    {
        ServerProcess server;
        const uint16_t port = ServerProcess::FindFreePort();
        EXPECT_TRUE(
            server.StartListening({"openssl", "s_server", "-accept", "127.0.0.1:" + std::to_string(port), "-cert",
                                   *folder / certificate, "-key", *folder / "server.key", "-www", version},
                                  port));
        NetworkManager network;
        network.Init(nullptr, nullptr);
        Outcome outcome;
        const std::string url = "https://" + std::string(host) + ":" + std::to_string(port) + "/";
        network.GetHTTPManager()->CreateGetRequest(url.c_str(), {}, {.data = &Outcome::OnData, .dataUser1 = &outcome});
        RunUntilDone(network, std::span(&outcome, 1));
        EXPECT_TRUE(outcome.done);
        return outcome;
    }

    static inline TemporaryFolder* folder = nullptr;
    LogCapture log;
};

TEST_F(TLSThreads, ATrustedServerAnswersOverBothVersions)
{
    for (const char* version : {"-tls1_2", "-tls1_3"}) {
        for (const char* host : {"localhost", "127.0.0.1"}) {
            SCOPED_TRACE(std::string(version) + " " + host);
            const Outcome outcome = Fetch("good.pem", version, host);
            EXPECT_NE(outcome.size, -2);
            // The page announces no length: the last call tells what came.
            EXPECT_EQ(outcome.length, outcome.body.size());
            EXPECT_NE(outcome.body.find(version == std::string("-tls1_2") ? "TLSv1.2" : "TLSv1.3"), std::string::npos);
        }
    }
    EXPECT_TRUE(log.Problems().empty());
}

TEST_F(TLSThreads, AnUntrustedCertificateIsRefused)
{
    for (const char* certificate : {"wrongname.pem", "unknownissuer.pem", "expired.pem"}) {
        SCOPED_TRACE(certificate);
        log.Clear();
        EXPECT_EQ(Fetch(certificate, "-tls1_3", "localhost").size, -2);
        EXPECT_TRUE(log.Contains("SSL connection : Certificate can't be verify"));
    }
}

// Only the server's close ends a body of no announced length: a reset cuts a response of any kind, in plain TCP as in
// TLS, whose server here closes without the closing alert.
TEST_F(TLSThreads, AResetConnectionFailsItsResponseWhereAnOrderlyCloseEndsIt)
{
    std::string content(300000, '\0');
    std::mt19937 random(16104);
    for (char& byte : content)
        byte = char(random());
    TemporaryFolder files;
    WriteText(files / "f.bin", content);
    struct Case {
        const char* path;
        bool fails;
    };
    const Case cases[] = {
        {"/files/f.bin?nolength=1", false},
        {"/files/f.bin?reset=1", false}, // every announced byte is there before the reset
        {"/files/f.bin?nolength=1&cut=100000&reset=1", true},
        {"/files/f.bin?cut=100000&reset=1", true},
        // "HTTP/1.0 200 OK", "Transfer-Encoding: chunked", and one chunk of five bytes with no last chunk after it.
        {"/raw?hex=485454502f312e3020323030204f4b0d0a5472616e736665722d456e636f64696e673a206368756e6b65640d0a0d0a"
         "350d0a68656c6c6f0d0a&reset=1",
         true},
    };
    for (const bool tls : {false, true}) {
        ServerProcess server;
        std::vector<std::string> arguments{files.Path().string()};
        if (tls)
            arguments.insert(arguments.end(), {"--tls", *folder / "good.pem", *folder / "server.key"});
        ASSERT_TRUE(server.StartScript("TestServer.py", arguments));
        const std::string origin =
            (tls ? "https://localhost:" : "http://127.0.0.1:") + std::to_string(server.GetPort());
        NetworkManager network;
        network.Init(nullptr, nullptr);
        network.GetHTTPManager()->SetHTTPChannel(int16_t(std::size(cases)));
        std::vector<Outcome> outcomes(std::size(cases));
        for (size_t i = 0; i < std::size(cases); ++i)
            network.GetHTTPManager()->CreateGetRequest((origin + cases[i].path).c_str(), {},
                                                       {.data = &Outcome::OnData, .dataUser1 = &outcomes[i]});
        RunUntilDone(network, outcomes);
        for (size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(origin + cases[i].path);
            EXPECT_TRUE(outcomes[i].done);
            EXPECT_EQ(outcomes[i].size == -2, cases[i].fails);
            if (!cases[i].fails) {
                EXPECT_TRUE(outcomes[i].body == content);
            }
        }
    }
}

} // namespace Corvane::Testing
