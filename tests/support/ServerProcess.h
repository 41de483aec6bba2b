// A server program that a test runs on 127.0.0.1: the HTTP stand-in of TestServer.py, or `openssl s_server`. It is
// stopped when the object goes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Corvane::Testing {

class ServerProcess {
public:
    ServerProcess() = default;
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;
    ~ServerProcess() { Stop(); }

    // TestServer.py, serving the files of the folder. It reports the port that it took.
    bool StartHTTP(const std::string& folder);
    // TestServer.py as a SOCKS 4 proxy that grants or refuses every connection.
    bool StartProxy(bool grants);
    // Another Python program of this folder that reports the port that it took.
    bool StartScript(const std::string& script, const std::vector<std::string>& arguments);
    // Any program that is to listen on `port`; true once a connection to it succeeds.
    bool StartListening(const std::vector<std::string>& arguments, uint16_t port);
    void Stop();
    // One line to the program's standard input.
    bool WriteLine(const std::string& line);

    uint16_t GetPort() const { return m_port; }
    std::string GetURL(const std::string& path) const;

    // A port that nothing listens on at the moment.
    static uint16_t FindFreePort();
    // Runs a command to its end through the shell; its exit status.
    static int Run(const std::string& command);

private:
    bool Spawn(const std::vector<std::string>& arguments, bool readPort);

    int m_pid = -1;
    int m_input = -1;
    uint16_t m_port = 0;
};

} // namespace Corvane::Testing
