// The request that the running game end soon, as a host makes it when the user interrupts or terminates the process or
// closes its window. Once raised it stays so until cleared: the pause that paces the frames gives way to it, and a
// message dispatch that is running stops delivering. One for the process.
#pragma once

#include "EngineCore/LowLevel/Core/Hook.h"

#include <cstdint>

namespace Corvane::EngineCore {

class StopRequest {
public:
    // Looks for a request that the host sees only among its own events, as its window's close, and raises it.
    using Lookout = Hook<void()>;

    // Async-signal-safe, and callable from any thread.
    static void Raise();
    static bool IsRaised();
    // For what the process runs next. Main thread only.
    static void Clear();
    // Can be read while the request is raised; -1 when the system had none to give, and pauses then run their course.
    static int GetDescriptor();

    // While the engine holds the main thread, the host's events wait. A pause longer than a tenth of a second calls the
    // lookout as it begins, whenever `descriptor` (-1 for none) can be read, and ten times a second; so does a long
    // task. An empty lookout removes it. Main thread only, as the rest below.
    static void SetLookout(Lookout lookout, int descriptor);
    // Waits on the clock for that long, or until the request is raised.
    static void Pause(double seconds);

    // A task that may hold the main thread for long calls Step at each of its steps. Once it has run for a tenth of a
    // second the lookout is called, and so on. Until then the steps cost a reading of the clock now and then.
    class LongTask {
    public:
        void Step()
        {
            if (++m_steps % kStepsBetweenReadings == 0)
                ReadClock();
        }

    private:
        static constexpr uint32_t kStepsBetweenReadings = 32;

        void ReadClock();

        uint32_t m_steps = 0;
        double m_nextLook = 0.0; // in seconds of the system's clock; 0 until it is first read
    };
};

} // namespace Corvane::EngineCore
