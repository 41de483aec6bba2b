// The services that the desktop gives: the window system's clipboard and screen saver, and the opener of addresses.
// Without a window, the clipboard is the process's own.
#include "platform/linux/Desktop.h"

#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Platform/Platform.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace Corvane::EngineCore::Platform {

namespace {

std::string windowlessClipboard;

bool HasWindowSystem()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

void SetWakeLock(bool enabled)
{
    if (HasWindowSystem())
        enabled ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
}

String GetClipboardText()
{
    if (!HasWindowSystem())
        return String(windowlessClipboard);
    return std::unique_ptr<char, decltype(&SDL_free)>(SDL_GetClipboardText(), SDL_free).get();
}

void SetClipboardText(const String& text)
{
    if (text.IsEmpty())
        return;
    if (HasWindowSystem())
        SDL_SetClipboardText(text.CStr());
    else
        windowlessClipboard = text.View();
}

} // namespace Corvane::EngineCore::Platform

namespace Corvane::Linux {

namespace {

using EngineCore::LogCategory;
using EngineCore::WarnRefusalF;

constexpr const char* kOpener = "xdg-open";
// Of an address that the log names: the reason comes after it, and a line is cut at 2 KB.
constexpr int kMaxToldAddress = 512;

// What the opener's exit status says, as its manual gives it.
constexpr std::pair<int, const char*> kOpenerFailures[] = {
    {1, "it took the address for a wrong command line"},
    {2, "it found no such file"},
    {3, "it found no program to open it with"},
    {4, "the program that it chose failed"},
};

// Only what no address may hold; its separators and the escapes that it has already stay.
std::string EscapeAddress(std::string_view address)
{
    constexpr std::string_view kForbidden = "\"<>\\^`{|}";
    constexpr std::string_view kDigits = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char byte : address) {
        if (byte > ' ' && byte <= '~' && kForbidden.find(char(byte)) == kForbidden.npos)
            escaped += char(byte);
        else
            escaped += {'%', kDigits[byte >> 4], kDigits[byte & 15]};
    }
    return escaped;
}

// The opener fails to start for every address alike, but for one that is too long: one argument of a program holds
// at most 128 KB on Linux.
void TellUnstarted(int error, std::string_view address)
{
    constexpr LogCategory kCategory = LogCategory::Scripting;
    if (error == E2BIG)
        WarnRefusalF(kCategory,
                     "system.openURL : an address of %zu bytes is too long for the desktop's opener, "
                     "xdg-open: '%s...'",
                     address.size(), std::string(address.substr(0, 64)).c_str());
    else if (error == ENOENT)
        WarnRefusalF(kCategory, "system.openURL : the desktop has no opener: xdg-open is not on the PATH, and no "
                                "address opens");
    else
        WarnRefusalF(kCategory,
                     "system.openURL : the desktop's opener, xdg-open, cannot be started (%s), and no "
                     "address opens",
                     strerrordesc_np(error));
}

void TellFailed(const std::string& address, int status)
{
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0)
        return;
    char why[64];
    if (WIFSIGNALED(status)) {
        std::snprintf(why, sizeof why, "it was ended by signal %d", WTERMSIG(status));
    } else {
        const int code = WEXITSTATUS(status);
        const auto* known = std::ranges::find(kOpenerFailures, code, &std::pair<int, const char*>::first);
        if (known != std::end(kOpenerFailures))
            std::snprintf(why, sizeof why, "%s (status %d)", known->second, code);
        else
            std::snprintf(why, sizeof why, "it ended with status %d", code);
    }
    WarnRefusalF(LogCategory::Scripting, "system.openURL : the desktop's opener, xdg-open, did not open '%.*s%s': %s",
                 kMaxToldAddress, address.c_str(), address.size() > kMaxToldAddress ? "..." : "", why);
}

} // namespace

DesktopOpener::~DesktopOpener()
{
    if (m_waiter.joinable()) {
        {
            const std::scoped_lock lock(m_mutex);
            m_ending = true;
        }
        eventfd_write(m_wake, 1);
        m_waiter.join();
    }
    for (const Started& started : m_started)
        close(started.process);
    if (m_wake >= 0)
        close(m_wake);
}

void DesktopOpener::Open(std::string_view address)
{
    std::string escaped = EscapeAddress(address);
    char* arguments[] = {const_cast<char*>(kOpener), escaped.data(), nullptr};
    pid_t id = 0;
    if (const int error = posix_spawnp(&id, kOpener, nullptr, nullptr, arguments, environ))
        return TellUnstarted(error, address);
    // One that cannot be waited for stays a zombie until the player ends.
    const int process = int(syscall(SYS_pidfd_open, id, 0));
    if (process < 0)
        return;
    if (!StartWaiting()) {
        close(process);
        return;
    }
    const std::scoped_lock lock(m_mutex);
    m_started.push_back({process, id, std::string(address)});
    eventfd_write(m_wake, 1);
}

bool DesktopOpener::StartWaiting()
{
    if (m_waiter.joinable())
        return true;
    m_wake = eventfd(0, EFD_CLOEXEC);
    if (m_wake < 0)
        return false;
    m_waiter = std::thread(&DesktopOpener::WaitForOpeners, this);
    return true;
}

void DesktopOpener::WaitForOpeners()
{
    std::vector<pollfd> watched;
    for (;;) {
        {
            const std::scoped_lock lock(m_mutex);
            if (m_ending)
                return;
            watched.assign(1, {m_wake, POLLIN, 0});
            for (const Started& started : m_started)
                watched.push_back({started.process, POLLIN, 0});
        }
        if (poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (eventfd_t wakes = 0; watched[0].revents & POLLIN)
            eventfd_read(m_wake, &wakes);
        for (size_t at = 1; at < watched.size(); ++at) {
            if (watched[at].revents)
                Finish(watched[at].fd);
        }
    }
}

void DesktopOpener::Finish(int process)
{
    Started started;
    {
        const std::scoped_lock lock(m_mutex);
        const auto found = std::ranges::find(m_started, process, &Started::process);
        if (found == m_started.end())
            return;
        started = std::move(*found);
        m_started.erase(found);
    }
    // It has ended: this waits for no more than the system's notice of that.
    int status = 0;
    pid_t waited = 0;
    while ((waited = waitpid(started.id, &status, 0)) < 0 && errno == EINTR) {
    }
    const bool ended = waited == started.id;
    close(started.process);
    if (ended)
        TellFailed(started.address, status);
}

} // namespace Corvane::Linux
