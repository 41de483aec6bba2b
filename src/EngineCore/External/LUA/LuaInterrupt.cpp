#include "EngineCore/External/LUA/LuaInterrupt.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <ctime>
#include <sys/syscall.h>
#include <unistd.h>

namespace Corvane::EngineCore::LuaInterrupt {

namespace {

// Between two readings of the clock while a deadline nears: some microseconds of a script.
constexpr int kInstructionsBetweenLooks = 1000;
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
    lua_sethook(state, Hook, LUA_MASKCOUNT, instructions);
}

// On the thread of the scripts, in a signal handler or not.
void SetHooks()
{
    for (std::atomic<lua_State*>& slot : states)
        if (lua_State* state = slot.load())
            SetHook(state, kInstructionsBetweenLooks);
    if (lua_State* coroutine = runningCoroutine.load())
        SetHook(coroutine, kInstructionsBetweenLooks);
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

// The call of the engine's in which the hook last raised its error. Main thread only.
uint64_t endingCall = UINT64_MAX;

// Past the deadline, a call that has begun since the last error gets a few instructions more, so that what the engine
// runs next can define its functions and short handlers end by themselves.
void Hook(lua_State* state, lua_Debug*)
{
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
    const uint32_t call = callsBegun;
    if (Now() < end || call != endingCall) {
        endingCall = Now() < end ? UINT64_MAX : call;
        if (lua_gethookcount(state) != kInstructionsBetweenLooks)
            SetHook(state, kInstructionsBetweenLooks);
        return;
    }
    // At every instruction from now on, so that a script that catches the error cannot go on either.
    SetHook(state, 1);
    luaL_where(state, 0);
    lua_pushliteral(state, "interrupted, because the game is stopping");
    lua_concat(state, 2);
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
                SetHook(state, kInstructionsBetweenLooks);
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
        SetHook(coroutine, kInstructionsBetweenLooks);
    return outer;
}

// The outer coroutine had no hook if the request came while an inner one ran, and it may run on for ever.
void LeaveCoroutine(lua_State* outer)
{
    runningCoroutine.store(outer);
    if (outer && IsAsked() && lua_gethookmask(outer) == 0)
        SetHook(outer, kInstructionsBetweenLooks);
}

void MarkCall(bool outermost)
{
    ++callsBegun;
    if (outermost)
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
