// The opener of the addresses that a game opens: the desktop's own, xdg-open, which opens each in the program that the
// user's session chose for it. The player owns one while it has a window and opens from the main thread. An opener
// starts as a desktop launcher starts a program: with none of the player's files but its standard input, output and
// error, and with every signal at its default and none blocked. Only a few run at once. A thread of its own waits for
// the openers that it started, so that the main thread never waits for one, and tells the log of those that failed.
#pragma once

#include "EngineCore/LowLevel/Core/Files/GamePaths.h"

#include <mutex>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <thread>
#include <vector>

namespace Corvane::Linux {

class DesktopOpener {
public:
    // A user opens one page at a time: past these, an address is refused until one of them has ended.
    static constexpr size_t kMaxRunning = 4;

    DesktopOpener() = default;
    DesktopOpener(const DesktopOpener&) = delete;
    DesktopOpener& operator=(const DesktopOpener&) = delete;
    // An opener that still runs finishes on its own, untold.
    ~DesktopOpener();

    // The address as the engine gives it: checked, and escaped as an address is. What keeps it from the opener, or the
    // opener from opening it, is warned of once.
    void Open(std::string_view address);

private:
    struct Started {
        int process = -1; // a descriptor that becomes readable when the opener ends; -1 when the system gave none
        pid_t id = 0;
        std::string address;
    };

    struct Ended {
        std::string address;
        int status = 0;
    };

    bool StartWaiting();
    void WaitForOpeners();
    // Those that have ended leave the list; those that failed are given back.
    void TakeEnded(std::vector<Ended>& failed);

    std::mutex m_mutex;
    std::vector<Started> m_started;
    bool m_ending = false;
    int m_wake = -1; // wakes the waiting thread for a new opener, or for the end
    std::thread m_waiter;
    // What the openers do is told apart from the game's refused paths, which it would otherwise crowd out.
    EngineCore::RefusalLog m_told{"failures of the desktop's opener", "the next go untold"};
};

} // namespace Corvane::Linux
