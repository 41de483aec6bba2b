// The request that the running game end soon, as a host makes it when the user interrupts or terminates the process or
// closes its window. Once raised it stays so until cleared: the pause that paces the frames gives way to it, and a
// message dispatch that is running stops delivering. One for the process.
#pragma once

namespace Corvane::EngineCore {

class StopRequest {
public:
    // Async-signal-safe, and callable from any thread.
    static void Raise();
    static bool IsRaised();
    // For what the process runs next. Main thread only.
    static void Clear();
    // Can be read while the request is raised; -1 when the system had none to give, and pauses then run their course.
    static int GetDescriptor();
};

} // namespace Corvane::EngineCore
