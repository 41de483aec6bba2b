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

// Where the opener may be, in the order of the PATH, as the shell looks: an empty entry is the working folder.
std::vector<std::string> FindOpener()
{
    const char* path = std::getenv("PATH");
    const std::string_view folders = path ? path : "/bin:/usr/bin";
    std::vector<std::string> places;
    for (size_t start = 0; start <= folders.size();) {
        const size_t end = std::min(folders.find(':', start), folders.size());
        const std::string_view folder = folders.substr(start, end - start);
        places.push_back(std::string(folder.empty() ? "." : folder) + '/' + kOpener);
        start = end + 1;
    }
    return places;
}

// The opener's side of its start, between vfork and exec. It shares the player's memory and stack, so it makes only
// system calls and touches nothing of the caller's; the error that keeps it from starting goes to `report`, whose
// descriptor closes as the opener starts.
[[noreturn]] void BecomeOpener(const char* const* places, char* const* arguments, int report)
{
    // Straight to the system, which takes the C library's own signals too, as the player may have been started with
    // them ignored. All zero is the default action, with no flags and no mask.
    const unsigned long standard[8] = {};
    for (int signal = 1; signal < NSIG; ++signal)
        syscall(SYS_rt_sigaction, signal, standard, nullptr, NSIG / 8); // refused for those that cannot be ignored
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    if (report > 3)
        close_range(3, unsigned(report) - 1, 0);
    close_range(unsigned(std::max(report + 1, 3)), ~0U, 0);

    int error = ENOENT;
    for (; *places; ++places) {
        execve(*places, arguments, environ);
        if (errno == EACCES)
            error = EACCES;
        else if (errno != ENOENT && errno != ENOTDIR) {
            error = errno;
            break;
        }
    }
    [[maybe_unused]] const ssize_t written = write(report, &error, sizeof error);
    _exit(127);
}

// The opener's process, or minus the error that kept it from starting. The signals stay blocked in the calling thread
// while the two share their memory, so that no handler of the player's runs in the opener.
pid_t StartOpener(const char* const* places, char* const* arguments, int report)
{
    sigset_t all;
    sigset_t before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    const pid_t id = vfork();
    if (id == 0)
        BecomeOpener(places, arguments, report);
    const int error = errno;
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    return id < 0 ? -error : id;
}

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

    const std::vector<std::string> places = FindOpener();
    std::vector<const char*> placeTexts;
    for (const std::string& place : places)
        placeTexts.push_back(place.c_str());
    placeTexts.push_back(nullptr);
    std::string argument(address);
    char* arguments[] = {const_cast<char*>(kOpener), argument.data(), nullptr};
    int report[2];
    if (pipe2(report, O_CLOEXEC) < 0)
        return TellUnstarted(m_told, errno, address);
    const pid_t id = StartOpener(placeTexts.data(), arguments, report[1]);
    close(report[1]);
    int error = 0;
    ssize_t got = 0;
    while (id > 0 && (got = read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
    }
    const bool failed = got == sizeof error;
    close(report[0]);
    if (id < 0 || failed) {
        if (failed)
            waitpid(id, nullptr, 0); // it has ended already
        return TellUnstarted(m_told, id < 0 ? -id : error, address);
    }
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
