// The request that the running game end soon, as a host makes it when the user interrupts or terminates the process or
// closes its window. Once raised it stays so until cleared: the pause that paces the frames gives way to it, a message
// dispatch that is running stops delivering, and a script that is running ends with an error after kGrace. From then
// on the frame begins no more handlers, and the scripts that the engine runs besides end once they have run for a
// moment; the farewell's get kFarewellTime. One for the process.
#pragma once

#include "EngineCore/LowLevel/Core/Hook.h"

#include <atomic>
#include <cstdint>

namespace Corvane::EngineCore {

class StopRequest {
public:
    // Looks for a request that the host sees only among its own events, as its window's close, and raises it.
    using Lookout = Hook<void()>;

    // Long enough for a sound handler to end by itself.
    static constexpr double kGrace = 0.1;
    static constexpr double kFarewellTime = 0.5;

    // Async-signal-safe, and callable from any thread.
    static void Raise();
    // Inline, as the frame asks before each handler that it begins.
    static bool IsRaised() { return s_raised.load(std::memory_order_relaxed); }
    // For what the process runs next. Main thread only.
    static void Clear();
    // Can be read while the request is raised; -1 when the system had none to give, and pauses then run their course.
    static int GetDescriptor();
    // The engine begins to end: the request that stands gives the scripts that say farewell kFarewellTime from now.
    static void BeginFarewell();
    // While one lives, a game says farewell: a request that comes meanwhile, or stands as it begins and has given no
    // farewell its time yet, gives its scripts kFarewellTime from the farewell's beginning (kGrace at least), and its
    // dispatch goes on delivering until that time has run out. Main thread only.
    class Farewell {
    public:
        Farewell();
        ~Farewell();
        Farewell(const Farewell&) = delete;
        Farewell& operator=(const Farewell&) = delete;

    private:
        int64_t m_outer; // the beginning of the one that this one is within, or 0
    };
    static bool IsFarewell();
    // Whether the scripts' time has run out: the request has stood for kGrace, or the farewell has had its time. What
    // runs a script from now on gives way. Main thread only.
    static bool IsOverdue();

    // While the engine holds the main thread, the host's events wait. A pause longer than a tenth of a second calls the
    // lookout as it begins, whenever `descriptor` (-1 for none) can be read, and ten times a second; so do a long
    // task and a script that has run for a tenth of a second since the host last looked, between two of its
    // instructions (a thread of its own watches for that). An empty lookout removes it. Main thread only, as the
    // rest below.
    static void SetLookout(Lookout lookout, int descriptor);
    // The host has looked at its events by itself, as it does between frames.
    static void NoteHostLooked();
    // Waits on the clock for that long, or until the request is raised.
    static void Pause(double seconds);

    // A task that may hold the main thread for long calls Step at each of its steps. Once it has run for a tenth of a
    // second the lookout is called, and so on. While there is a lookout, a step costs a reading of the clock.
    class LongTask {
    public:
        LongTask() : m_nextLook(GetFirstLook()) {}
        void Step()
        {
            if (m_nextLook != 0)
                ReadClock();
        }

    private:
        static int64_t GetFirstLook(); // 0 without a lookout
        void ReadClock();

        int64_t m_nextLook; // in nanoseconds of the system's clock
    };

private:
    static inline std::atomic<bool> s_raised = false;
    static_assert(std::atomic<bool>::is_always_lock_free, "a signal handler sets it");
};

} // namespace Corvane::EngineCore
