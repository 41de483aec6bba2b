// What a game's scripts cannot do to the player however they are written: take all its memory, or hold it once it is
// asked to stop.
#include "EngineCore/External/LUA/LuaState.h"
#include "EngineCore/HighLevel/Game/StopRequest.h"
#include "support/GameFixture.h"
#include "support/LogCapture.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <sys/resource.h>
#include <thread>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using namespace std::chrono_literals;
using testing::HasSubstr;

class ScriptLimitsTest : public GameFixture {
protected:
    ~ScriptLimitsTest() override
    {
        StopRequest::Clear();
        std::signal(SIGALRM, SIG_DFL);
    }

    // A stop that comes as the player's does, from a signal's handler, in that many seconds.
    static void RaiseStopIn(double seconds)
    {
        std::signal(SIGALRM, [](int) { StopRequest::Raise(); });
        itimerval timer{};
        timer.it_value.tv_sec = static_cast<time_t>(seconds);
        timer.it_value.tv_usec = static_cast<suseconds_t>((seconds - timer.it_value.tv_sec) * 1e6);
        setitimer(ITIMER_REAL, &timer, nullptr);
    }

    static double SecondsSince(std::chrono::steady_clock::time_point start)
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
};

TEST_F(ScriptLimitsTest, AHandlerThatGrowsAStringForEverFailsWithTheMemoryErrorAndTheGameGoesOn)
{
    const LogCapture log;
    AddUserAI(AIModelWriter("Main")
                  .Number("frames")
                  .Handler("onEnterFrame", "this.frames(this.frames() + 1) probe.trace(this.frames())")
                  .Handler("onGrow", "local s = 'x' while true do s = s .. s end"));
    EXPECT_EQ(Step(2), "1");
    InGame([&] { EXPECT_FALSE(GetUser().GetAIController().GetAIInstanceAt(0)->CallHandler("onGrow")); });
    EXPECT_EQ(Step(2), "2 3");

    EXPECT_THAT(log.Problems(), testing::Contains(HasSubstr("Main.onGrow: not enough memory")));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 2500L << 10); // in kilobytes
    // What the handler built is collected at once; Lua's buffer for joining strings shrinks by half a collection.
    EXPECT_LT(game->GetAIStack().GetLuaMemoryInUse(), (LuaState::kMemoryLimit >> 10) / 4);
}

TEST_F(ScriptLimitsTest, AHandlerThatFillsTablesForEverFailsAtTheBoundToo)
{
    const LogCapture log;
    RunScript("local t = {} while true do local u = {} for i = 1, 1e6 do u[i] = i end t[#t + 1] = u end");
    EXPECT_THAT(log.Problems(), testing::Contains(HasSubstr("not enough memory")));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    EXPECT_LT(usage.ru_maxrss, 2500L << 10);
}

// Each ends soon after the stop with an error of its own handler, and a script that catches the error cannot go on.
TEST_F(ScriptLimitsTest, AStopEndsAScriptThatWouldRunForEver)
{
    const std::pair<const char*, const char*> cases[] = {
        {"while true do end", ".onRun (line 1): interrupted"},
        {"while true do pcall(function() while true do end end) end", ".onRun (line 1): interrupted"},
        {"while true do coroutine.resume(coroutine.create(function() while true do end end)) end",
         ".onRun (line 1): interrupted"},
        {"local c = coroutine.create(function() while true do end end) "
         "probe.trace('made') while true do coroutine.resume(c) end",
         ".onRun (line 1): interrupted"},
        // The stop comes while the inner one runs, and the outer one runs on once the inner has ended.
        {"local c = coroutine.create(function() coroutine.resume(coroutine.create(function() while true do end end)) "
         "while true do end end) while true do coroutine.resume(c) end",
         ".onRun (line 1): interrupted"},
    };
    for (const auto& [code, error] : cases) {
        SCOPED_TRACE(code);
        const LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        RaiseStopIn(0.2);
        RunScript(code);
        const double took = SecondsSince(start);
        EXPECT_GT(took, 0.2 + StopRequest::kGrace - 0.02);
        EXPECT_LT(took, 0.2 + StopRequest::kGrace + 0.2);
        EXPECT_THAT(log.Problems(), testing::Contains(HasSubstr(error)));

        // Until the request is cleared, the next scripts get a few instructions: enough to end a short one.
        EXPECT_EQ(RunScript("probe.trace('short')"), "short");
        EXPECT_EQ(RunScript("for i = 1, 1e6 do end probe.trace('long')"), "");
        StopRequest::Clear();
        EXPECT_EQ(RunScript("for i = 1, 1e5 do end probe.trace('long')"), "long");
    }
}

// A script that spends its time in slow calls, or waits in a loop of dispatches for events that never let it go, ends
// as soon after the deadline as the call that runs returns; and an error handler of its own does not hold it either.
TEST_F(ScriptLimitsTest, AStopEndsALoopOfSlowCallsOfDispatchesAndOfErrorHandlers)
{
    // A single call is not cut short, and an unoptimised build with its sanitizers makes each several times slower:
    // its documents are smaller.
#ifdef NDEBUG
    const std::string siblings = "100000";
#else
    const std::string siblings = "20000";
#endif
    const std::string slowCalls[] = {
        "while true do local s = string.rep('x', 1000000) end",
        "while true do local s = string.rep('x', 10000000) end",
        "local text = '<a>' .. string.rep('<b/>', " + siblings +
            ") .. '</a>' "
            "while true do xml.createFromString(this.document(), text) end",
        "local t = {} for i = 1, 3e5 do t[i] = {} end while true do collectgarbage() end",
        "while true do this.sendEvent('onPing') application.flushAIEvents() end",
        "this.sendEvent('onEcho') while not this.ready() do application.flushAIEvents() end",
        "while true do xpcall(function() while true do end end, function() while true do end end) end",
        "while true do xpcall(error, function() while true do end end) end",
    };
    for (int run = 0; const std::string& code : slowCalls) {
        SCOPED_TRACE(code);
        const LogCapture log;
        AIInstance& instance = AddUserAI(AIModelWriter("Slow" + std::to_string(++run))
                                             .XML("document")
                                             .Boolean("ready")
                                             .Handler("onPing", "")
                                             .Handler("onEcho", "this.sendEvent('onEcho')")
                                             .Handler("onRun", code));
        const auto start = std::chrono::steady_clock::now();
        RaiseStopIn(0.2);
        InGame([&] { EXPECT_FALSE(instance.CallHandler("onRun")); });
        const double took = SecondsSince(start);
        StopRequest::Clear();
        EXPECT_GT(took, 0.2 + StopRequest::kGrace - 0.02);
        EXPECT_LT(took, 0.2 + StopRequest::kGrace + 0.3);
        EXPECT_THAT(log.Problems(), testing::Contains(HasSubstr("interrupted, because the game is stopping")));
    }
}

// The handlers that the frame runs after the deadline share what they may still run, so that a frame of many objects
// whose handlers each loop on slow calls ends as soon as one would.
TEST_F(ScriptLimitsTest, AStopEndsAFrameOfManyHandlersThatLoopOnSlowCalls)
{
    // Past the deadline the frame begins no more handlers, and the one that runs then shares what is left; an
    // unoptimised build with its sanitizers runs it several times slower. A frame that gave each handler its own grace
    // took seconds even in an optimised build.
#ifdef NDEBUG
    constexpr double kAfterGrace = 0.3;
#else
    constexpr double kAfterGrace = 0.9;
#endif
    const Ref<AIModel> model =
        LoadAI(AIModelWriter("Busy").Handler("onEnterFrame", "while true do local s = string.rep('x', 100000) end"));
    for (int i = 0; i < 300; ++i)
        Spawn(model.Get());
    Step(); // it starts them
    const LogCapture log;
    const auto start = std::chrono::steady_clock::now();
    RaiseStopIn(0.1);
    Step();
    EXPECT_LT(SecondsSince(start), 0.1 + StopRequest::kGrace + kAfterGrace);
    EXPECT_THAT(log.Problems(), testing::Contains(HasSubstr("interrupted, because the game is stopping")));
}

// The farewell's scripts get their own time, counted from its beginning, and a script that ends by itself is left be.
TEST_F(ScriptLimitsTest, TheFarewellGetsItsOwnTimeAfterAStop)
{
    RaiseStopIn(0.01);
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(StopRequest::IsRaised());
    EXPECT_EQ(RunScript("for i = 1, 1e6 do end probe.trace('late')"), "");

    StopRequest::BeginFarewell();
    EXPECT_EQ(RunScript("for i = 1, 1e5 do end probe.trace('sound')"), "sound");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(RunScript("while true do end"), "");
    EXPECT_NEAR(SecondsSince(start), StopRequest::kFarewellTime, 0.1);
}

// A farewell whose save holds it past its time, as a busy disk can, still runs the line after the save, whether or not
// the stop ended a script before it: that one left its hook at every instruction, which looked at the farewell's first
// one long before the deadline, and the farewell had no grace left when the save returned.
TEST_F(ScriptLimitsTest, AFarewellGoesOnBrieflyAfterASaveThatOutlastsItsTime)
{
    for (const bool afterAnEndedScript : {false, true}) {
        SCOPED_TRACE(afterAnEndedScript ? "after a script that the stop ended" : "after none");
        AIInstance& instance =
            AddUserAI(AIModelWriter(afterAnEndedScript ? "Ended" : "Sound")
                          .Handler("onLoop", "while true do end")
                          .Handler("onApplicationWillQuit", "probe.engine() probe.trace('farewell')"));
        RaiseStopIn(0.01);
        std::this_thread::sleep_for(20ms);
        if (afterAnEndedScript)
            InGame([&] { EXPECT_FALSE(instance.CallHandler("onLoop")); });
        StopRequest::BeginFarewell();
        const auto saved = std::chrono::steady_clock::now() + std::chrono::duration<double>(StopRequest::kFarewellTime);
        engineCall = [saved] { std::this_thread::sleep_until(saved + 2ms); };
        InGame([&] { instance.CallHandler("onApplicationWillQuit"); });
        EXPECT_EQ(TakeTrace(), "farewell");
        StopRequest::Clear();
    }
}

// A stop that comes while a game says farewell by itself, as it does once a script has asked it to quit, leaves the
// farewell the time that it would have had after a stop, counted from its beginning, and the handlers after the one
// that was running when the stop came still say farewell.
TEST_F(ScriptLimitsTest, AStopDuringTheFarewellLeavesItItsOwnTime)
{
    engineCall = [] { std::this_thread::sleep_for(150ms); };
    AddUserAI(AIModelWriter("First").Handler(
        "onApplicationWillQuit", "probe.trace('first') probe.engine() probe.engine() probe.trace('saved')"));
    AddUserAI(AIModelWriter("Second").Handler("onApplicationWillQuit", "probe.trace('second') while true do end"));
    RaiseStopIn(0.05);
    const auto start = std::chrono::steady_clock::now();
    game->Stop();
    EXPECT_NEAR(SecondsSince(start), StopRequest::kFarewellTime, 0.1);
    EXPECT_EQ(TakeTrace(), "first saved second");
}

// A stop that comes after a script asked the game to quit, and before the next frame says farewell, as a window closed
// between two frames does, leaves the farewell the same time.
TEST_F(ScriptLimitsTest, AStopBetweenAQuitAndItsFarewellLeavesTheFarewellItsOwnTime)
{
    engineCall = [] { std::this_thread::sleep_for(150ms); };
    AddUserAI(AIModelWriter("First").Handler(
        "onApplicationWillQuit", "probe.trace('first') probe.engine() probe.engine() probe.trace('saved')"));
    AddUserAI(AIModelWriter("Second").Handler("onApplicationWillQuit", "probe.trace('second') while true do end"));
    game->RequestQuit();
    StopRequest::Raise();
    const auto start = std::chrono::steady_clock::now();
    game->RunOneFrame();
    EXPECT_FALSE(game->IsRunning());
    EXPECT_NEAR(SecondsSince(start), StopRequest::kFarewellTime, 0.1);
    EXPECT_EQ(TakeTrace(), "first saved second");
}

// The stop of a signal that another thread took, and the window's close that the watch finds while a script holds the
// main thread, both reach the script there.
class ScriptLimitsThreads : public ScriptLimitsTest {};

TEST_F(ScriptLimitsThreads, AStopFromAnotherThreadOrTheWatchEndsARunningScript)
{
    int looks = 0;
    const auto closeWindow = [](void* looks) {
        if (++*static_cast<int*>(looks) == 2)
            StopRequest::Raise();
    };
    for (const bool fromWatch : {false, true}) {
        SCOPED_TRACE(fromWatch ? "the watch" : "another thread");
        if (fromWatch)
            StopRequest::SetLookout({closeWindow, &looks}, -1);
        std::thread other([fromWatch] {
            if (!fromWatch) {
                std::this_thread::sleep_for(200ms);
                StopRequest::Raise();
            }
        });
        const LogCapture log;
        const auto start = std::chrono::steady_clock::now();
        // It allocates from the heap, where a thread sanitizer delivers the signal that it held back.
        RunScript("while true do local s = string.rep('x', 1000) end");
        const double took = SecondsSince(start);
        other.join();
        StopRequest::SetLookout({}, -1);
        StopRequest::Clear();
        EXPECT_LT(took, 0.2 + StopRequest::kGrace + 0.5);
        EXPECT_THAT(log.Problems(), testing::Contains(HasSubstr("interrupted")));
    }
    EXPECT_GE(looks, 2);
}

} // namespace
} // namespace Corvane::Testing
