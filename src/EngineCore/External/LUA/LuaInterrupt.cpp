#include "EngineCore/External/LUA/LuaInterrupt.h"

#include "EngineCore/External/LUA/ErrorText.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <string>
#include <string_view>
#include <sys/syscall.h>
#include <unistd.h>

namespace Corvane::EngineCore::LuaInterrupt {

namespace {

// Between two readings of the clock while a deadline nears: some microseconds of a script. A function of the engine's
// or of Lua's own library that returns to a script reads it too, as a slow one may take long.
constexpr int kInstructionsBetweenLooks = 1000;
constexpr int kHookMask = LUA_MASKCOUNT | LUA_MASKRET;
// Past the deadline, what a call of the engine's may still run: this long, and two counts of instructions.
constexpr int64_t kCallGrace = 5'000'000;
// What the calls that begin past the deadline may run in all, beyond their counts, so that a frame of many handlers
// that each loop on slow calls ends as soon as one would.
constexpr int64_t kGraceAfterDeadline = 50'000'000;
constexpr int kMaxStates = 16;
// Nothing else in the process asks for it, and a stray one is ignored by default.
constexpr int kSignal = SIGURG;

std::atomic<lua_State*> states[kMaxStates];
std::atomic<lua_State*> runningCoroutine = nullptr;
std::atomic<int64_t> deadline = kNoDeadline;
std::atomic<bool> looking = false;
std::atomic<void (*)()> lookout = nullptr;
std::atomic<pid_t> scriptThread = 0;
std::atomic<uint32_t> outermostCallMarks = 0;
uint32_t callsBegun = 0; // main thread only
static_assert(std::atomic<int64_t>::is_always_lock_free && std::atomic<lua_State*>::is_always_lock_free,
              "signal handlers use them");

pid_t GetThread()
{
    return static_cast<pid_t>(syscall(SYS_gettid));
}

bool IsAsked()
{
    return deadline.load() != kNoDeadline || looking.load();
}

void Hook(lua_State* state, lua_Debug* frame);

void SetHook(lua_State* state, int instructions)
{
    lua_sethook(state, Hook, kHookMask, instructions);
}

// Setting a hook starts its count anew: one that is set already is left to run out, or a script that runs fewer
// instructions between two requests than a count would never be reached.
void SetHookUnlessSet(lua_State* state)
{
    if (lua_gethookmask(state) == 0)
        SetHook(state, kInstructionsBetweenLooks);
}

// On the thread of the scripts, in a signal handler or not.
void SetHooks()
{
    for (std::atomic<lua_State*>& slot : states)
        if (lua_State* state = slot.load())
            SetHookUnlessSet(state);
    if (lua_State* coroutine = runningCoroutine.load())
        SetHookUnlessSet(coroutine);
}

void OnSignal(int)
{
    const int interruptedError = errno;
    if (IsAsked())
        SetHooks();
    errno = interruptedError;
}

void SetHooksFromAnyThread()
{
    const pid_t thread = scriptThread.load();
    if (thread == 0)
        return;
    if (GetThread() == thread)
        SetHooks();
    else
        syscall(SYS_tgkill, getpid(), thread, kSignal);
}

// The call of the engine's that the hook last looked at past the deadline, under which deadline, and what it may
// still run. Main thread only.
struct Ending {
    uint32_t call = 0;
    int64_t deadline = kNoDeadline;
    int64_t graceEnd = 0;
    int counts = 0; // the counts of instructions that it has run out since
    bool ended = false;
};
Ending ending;

// Whether the call of the engine's that runs now is to end. Past the deadline, every call runs for two counts of
// instructions at least, and for kCallGrace until kGraceAfterDeadline has passed since the deadline, so that what the
// engine runs after a script that it ended can define its functions, and short handlers end by themselves; none runs
// longer. Both count from the call's first look past the deadline: a look before it, as the one at the first
// instruction of the call that follows an ended one, would leave a farewell whose save returns late no grace. The calls
// that a script makes, as the handlers of a dispatch that it asks for, run in its own time.
bool IsEnding(int64_t end, bool counted)
{
    const int64_t now = Now();
    if (now < end)
        return false;
    if (ending.call != callsBegun || ending.deadline != end)
        ending = {callsBegun, end, std::min(now + kCallGrace, end + kGraceAfterDeadline)};
    ending.counts += counted;
    if (!ending.ended)
        ending.ended = counted ? ending.counts >= 2 : now >= ending.graceEnd;
    return ending.ended;
}

// Only a return to a script is a place to look: a function that the engine called itself is part of its own work.
bool ReturnsToScript(lua_State* state)
{
    lua_Debug caller;
    return lua_getstack(state, 1, &caller) && lua_getinfo(state, "S", &caller) && std::string_view(caller.what) != "C";
}

void Hook(lua_State* state, lua_Debug* frame)
{
    const bool counted = frame->event == LUA_HOOKCOUNT;
    if (!counted && (frame->event != LUA_HOOKRET || !ReturnsToScript(state)))
        return;
    if (looking.exchange(false))
        if (void (*look)() = lookout.load())
            look();
    const int64_t end = deadline.load();
    if (end == kNoDeadline) {
        lua_sethook(state, nullptr, 0, 0);
        // A signal's handler may have set the hook while it was being removed.
        if (IsAsked())
            SetHook(state, kInstructionsBetweenLooks);
        return;
    }
    if (!IsEnding(end, counted)) {
        // A call that follows one that was ended counts its instructions as the others do.
        if (lua_gethookcount(state) != kInstructionsBetweenLooks)
            SetHook(state, kInstructionsBetweenLooks);
        return;
    }
    // At every instruction from now on, so that a script that catches the error cannot go on either.
    SetHook(state, 1);
    // The place is the script's: at a return, the function that returns is not.
    std::string place = DescribeLuaFunction(state, counted ? 0 : 1);
    PushText(state, place.append(place.empty() ? "" : ": ").append("interrupted, because the game is stopping"));
    lua_error(state);
}

} // namespace

int64_t Now()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void EndScriptsAt(int64_t end)
{
    deadline.store(end);
    SetHooksFromAnyThread();
}

void LiftDeadline()
{
    deadline.store(kNoDeadline);
}

bool IsPastDeadline()
{
    const int64_t end = deadline.load();
    return end != kNoDeadline && Now() >= end;
}

void LookIn()
{
    looking.store(true);
    SetHooksFromAnyThread();
}

void SetLookout(void (*look)())
{
    lookout.store(look);
}

bool Register(lua_State* state)
{
    if (scriptThread.exchange(GetThread()) == 0) {
        struct sigaction action = {};
        action.sa_handler = OnSignal;
        action.sa_flags = SA_RESTART;
        sigemptyset(&action.sa_mask);
        sigaction(kSignal, &action, nullptr);
    }
    for (std::atomic<lua_State*>& slot : states) {
        lua_State* empty = nullptr;
        if (slot.compare_exchange_strong(empty, state)) {
            if (IsAsked())
                SetHookUnlessSet(state);
            return true;
        }
    }
    return false;
}

void Unregister(lua_State* state)
{
    for (std::atomic<lua_State*>& slot : states) {
        lua_State* registered = state;
        slot.compare_exchange_strong(registered, nullptr);
    }
}

// A coroutine made while the hooks are set has one of its own already; one made before has none.
lua_State* EnterCoroutine(lua_State* coroutine)
{
    lua_State* outer = runningCoroutine.load(std::memory_order_relaxed);
    runningCoroutine.store(coroutine);
    if (IsAsked())
        SetHookUnlessSet(coroutine);
    return outer;
}

// The outer coroutine had no hook if the request came while an inner one ran, and it may run on for ever.
void LeaveCoroutine(lua_State* outer)
{
    runningCoroutine.store(outer);
    if (outer && IsAsked())
        SetHookUnlessSet(outer);
}

void MarkCall()
{
    ++callsBegun;
}

void MarkOutermostCallBegin()
{
    MarkCall();
    MarkOutermostCallEnd();
}

void MarkOutermostCallEnd()
{
    outermostCallMarks.store(outermostCallMarks.load(std::memory_order_relaxed) + 1, std::memory_order_relaxed);
}

uint32_t GetOutermostCallMarks()
{
    return outermostCallMarks.load(std::memory_order_relaxed);
}

} // namespace Corvane::EngineCore::LuaInterrupt
