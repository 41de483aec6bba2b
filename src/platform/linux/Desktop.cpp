// The services that the desktop gives: the window system's clipboard and screen saver, and the opener of addresses.
// Without a window, the clipboard is the process's own.
#include "platform/linux/Desktop.h"

#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Platform/Platform.h"

#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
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
using EngineCore::RefusalLog;

constexpr const char* kOpener = "xdg-open";
constexpr LogCategory kCategory = LogCategory::Scripting;
// Of an address that the log names: the reason comes after it, and a line is cut at 2 KB.
constexpr int kMaxToldAddress = 512;

// What the opener's exit status says, as its manual gives it.
constexpr std::pair<int, const char*> kOpenerFailures[] = {
    {1, "it took the address for a wrong command line"},
    {2, "it found no such file"},
    {3, "it found no program to open it with"},
    {4, "the program that it chose failed"},
};

// The opener fails to start for every address alike, but for one that is too long: one argument of a program holds
// at most 128 KB on Linux.
void TellUnstarted(RefusalLog& told, int error, std::string_view address)
{
    if (error == E2BIG)
        told.WarnF(kCategory,
                   "system.openURL : an address of %zu bytes is too long for the desktop's opener, xdg-open: '%s...'",
                   address.size(), std::string(address.substr(0, 64)).c_str());
    else if (error == ENOENT)
        told.Warn(kCategory, "system.openURL : the desktop has no opener: xdg-open is not on the PATH, and no "
                             "address opens");
    else
        told.WarnF(kCategory,
                   "system.openURL : the desktop's opener, xdg-open, cannot be started (%s), and no address opens",
                   strerrordesc_np(error));
}

void TellFailed(RefusalLog& told, const std::string& address, int status)
{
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
    told.WarnF(kCategory, "system.openURL : the desktop's opener, xdg-open, did not open '%.*s%s': %s", kMaxToldAddress,
               address.c_str(), address.size() > kMaxToldAddress ? "..." : "", why);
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
    for (const Started& started : m_started) {
        waitpid(started.id, nullptr, WNOHANG);
        if (started.process >= 0)
            close(started.process);
    }
    if (m_wake >= 0)
        close(m_wake);
}

void DesktopOpener::Open(std::string_view address)
{
    bool full = false;
    {
        const std::scoped_lock lock(m_mutex);
        full = m_started.size() >= kMaxRunning;
    }
    if (full)
        return m_told.WarnF(kCategory,
                            "system.openURL : the desktop's opener, xdg-open, is opening %zu addresses still: no "
                            "other opens until one of them is done",
                            kMaxRunning);
    if (!StartWaiting())
        return TellUnstarted(m_told, errno, address);

    std::string argument(address);
    char* arguments[] = {const_cast<char*>(kOpener), argument.data(), nullptr};
    pid_t id = 0;
    if (const int error = posix_spawnp(&id, kOpener, nullptr, nullptr, arguments, environ))
        return TellUnstarted(m_told, error, address);
    // Without a descriptor of its end, the waiting thread looks for it now and then.
    const int process = int(syscall(SYS_pidfd_open, id, 0));
    const std::scoped_lock lock(m_mutex);
    m_started.push_back({process, id, std::string(address)});
    eventfd_write(m_wake, 1);
}

bool DesktopOpener::StartWaiting()
{
    if (m_waiter.joinable())
        return true;
    if (m_wake < 0 && (m_wake = eventfd(0, EFD_CLOEXEC)) < 0)
        return false;
    m_waiter = std::thread(&DesktopOpener::WaitForOpeners, this);
    return true;
}

void DesktopOpener::WaitForOpeners()
{
    // Often enough that an opener without a descriptor of its end is soon done with.
    constexpr int kLookMilliseconds = 200;
    std::vector<pollfd> watched;
    std::vector<Ended> ended;
    for (;;) {
        bool unwatched = false;
        {
            const std::scoped_lock lock(m_mutex);
            if (m_ending)
                return;
            watched.assign(1, {m_wake, POLLIN, 0});
            for (const Started& started : m_started) {
                if (started.process >= 0)
                    watched.push_back({started.process, POLLIN, 0});
                unwatched |= started.process < 0;
            }
        }
        if (poll(watched.data(), watched.size(), unwatched ? kLookMilliseconds : -1) < 0 && errno != EINTR)
            poll(nullptr, 0, kLookMilliseconds); // short of memory: looks again in a while
        if (eventfd_t wakes = 0; watched[0].revents & POLLIN)
            eventfd_read(m_wake, &wakes);
        TakeEnded(ended);
        for (const Ended& failed : ended)
            TellFailed(m_told, failed.address, failed.status);
        ended.clear();
    }
}

// Waits for each opener by its own process, so that the player's other children are left to whoever started them.
void DesktopOpener::TakeEnded(std::vector<Ended>& failed)
{
    const std::scoped_lock lock(m_mutex);
    std::erase_if(m_started, [&](Started& started) {
        int status = 0;
        pid_t waited = 0;
        while ((waited = waitpid(started.id, &status, WNOHANG)) < 0 && errno == EINTR) {
        }
        if (waited == 0)
            return false;
        if (started.process >= 0)
            close(started.process);
        if (waited == started.id && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
            failed.push_back({std::move(started.address), status});
        return true;
    });
}

} // namespace Corvane::Linux
