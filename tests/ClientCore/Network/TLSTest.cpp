// TLS connections to `openssl s_server` on 127.0.0.1, with certificates of a test authority made here.
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "support/LogCapture.h"
#include "support/ServerProcess.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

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
        const auto start = std::chrono::steady_clock::now();
        while (!outcome.done && std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            network.Update();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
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

} // namespace Corvane::Testing
