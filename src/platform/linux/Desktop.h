// The opener of the addresses that a game opens: the desktop's own, xdg-open, which opens each in the program that the
// user's session chose for it. The player owns one while it has a window and opens from the main thread. A thread of
// its own waits for the openers that it started, so that the main thread never waits for one, and tells the log of
// those that failed.
#pragma once

#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Corvane::Linux {

class DesktopOpener {
public:
    DesktopOpener() = default;
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;
    // An opener that still runs finishes on its own, untold.
    ~DesktopOpener();

    // What keeps the address from the opener, or the opener from opening it, is warned of once, as a refusal is.
    void Open(std::string_view address);

private:
    struct Started {
        int process = -1; // a descriptor that becomes readable when the opener ends
        int id = 0;
        std::string address;
    };

    bool StartWaiting();
    void WaitForOpeners();
    void Finish(int process);

    std::mutex m_mutex;
    std::vector<Started> m_started;
    bool m_ending = false;
    int m_wake = -1; // wakes the waiting thread for a new opener, or for the end
    std::thread m_waiter;
};

} // namespace Corvane::Linux
