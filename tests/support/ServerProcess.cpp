#include "support/ServerProcess.h"

#include "support/TestData.h"

#include <arpa/inet.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Corvane::Testing {

namespace {

bool CanConnect(uint16_t port)
{
    const int descriptor = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool connected = connect(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    close(descriptor);
    return connected;
}

} // namespace

bool ServerProcess::Spawn(const std::vector<std::string>& arguments, bool readPort)
{
    int input[2], output[2];
    if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
        return false;
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(input[0], 0);
        dup2(readPort ? output[1] : open("/dev/null", O_WRONLY), 1);
        dup2(open("/dev/null", O_WRONLY), 2);
        std::vector<char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(127);
    }
    close(input[0]);
    close(output[1]);
    m_pid = pid;
    m_input = input[1];
    bool ready = true;
    if (readPort) {
        char line[32] = {};
        ssize_t count = 0;
        for (ssize_t got;
             count < ssize_t(sizeof(line) - 1) && (got = read(output[0], line + count, 1)) == 1 && line[count] != '\n';)
            count += got;
        m_port = uint16_t(std::atoi(line));
        ready = m_port != 0;
    }
    close(output[0]);
    return ready;
}

bool ServerProcess::StartHTTP(const std::string& folder)
{
    return Spawn({"python3", SourcePath("tests/support/TestServer.py").string(), folder}, true);
}

bool ServerProcess::StartProxy(bool grants)
{
    return Spawn({"python3", SourcePath("tests/support/TestServer.py").string(), "--socks", grants ? "grant" : "deny"},
                 true);
}

bool ServerProcess::StartScript(const std::string& script, const std::vector<std::string>& arguments)
{
    std::vector<std::string> command{"python3", SourcePath("tests/support/" + script).string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return Spawn(command, true);
}

bool ServerProcess::StartListening(const std::vector<std::string>& arguments, uint16_t port)
{
    if (!Spawn(arguments, false))
        return false;
    m_port = port;
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (CanConnect(port))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

void ServerProcess::Stop()
{
    if (m_input >= 0)
        close(m_input);
    m_input = -1;
    if (m_pid > 0) {
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    m_pid = -1;
}

bool ServerProcess::WriteLine(const std::string& line)
{
    const std::string text = line + "\n";
    return m_input >= 0 && write(m_input, text.data(), text.size()) == ssize_t(text.size());
}

std::string ServerProcess::GetURL(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

namespace {

bool IsFree(int type, uint16_t port)
{
    const int descriptor = socket(AF_INET, type | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    const bool bound = descriptor >= 0 && bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0;
    if (descriptor >= 0)
        close(descriptor);
    return bound;
}

} // namespace

// Below the range from which the system gives outgoing connections their ports, so that none of those takes the port
// before the test binds it, and from a place of each process's own, so that tests that run side by side do not pick
// the same one.
uint16_t ServerProcess::FindFreePort()
{
    constexpr uint32_t kFirst = 16384, kCount = 16384;
    static uint32_t next = uint32_t(getpid()) * 101;
    for (uint32_t tries = 0; tries < kCount; ++tries) {
        const auto port = uint16_t(kFirst + next++ % kCount);
        if (IsFree(SOCK_STREAM, port) && IsFree(SOCK_DGRAM, port))
            return port;
    }
    return 0;
}

int ServerProcess::Run(const std::string& command)
{
    return std::system(command.c_str());
}

} // namespace Corvane::Testing
