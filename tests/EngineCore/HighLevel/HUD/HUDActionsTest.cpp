#include "EngineCore/HighLevel/HUD/HUDAction.h"
#include "EngineCore/HighLevel/HUD/HUDTimer.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "support/GameFixture.h"

#include <gmock/gmock.h>

#include <random>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using T = HUDCommandType;

// Actions and timers of one tree, made by hand.
class HUDActionsTest : public testing::Test {
    // Gone after the tree, as its own would be.
    std::vector<std::unique_ptr<HUDAction>> m_actions;
    std::vector<std::unique_ptr<HUDTimer>> m_timers;

protected:
    HUDAction& NewAction()
    {
        HUDAction& action = *m_actions.emplace_back(std::make_unique<HUDAction>());
        action.SetOwner(&tree);
        return action;
    }
    HUDTimer& NewTimer()
    {
        HUDTimer& timer = *m_timers.emplace_back(std::make_unique<HUDTimer>());
        timer.SetOwner(&tree);
        return timer;
    }

    static void Sleep(HUDAction& action, float ms)
    {
        action.CommandBegin(T::Sleep);
        action.CommandPushNumber(ms);
        action.CommandEnd();
    }
    static void Start(HUDAction& action, const HUDTimer& timer)
    {
        action.CommandBegin(T::StartTimer);
        action.CommandPushHandle(timer.GetHandle());
        action.CommandEnd();
    }
    static void Call(HUDAction& action, const HUDAction& called, bool wait, float argument = 0)
    {
        action.CommandBegin(T::CallAction);
        action.CommandPushHandle(called.GetHandle());
        action.CommandPushBoolean(wait);
        action.CommandPushNumber(argument);
        action.CommandEnd();
    }
    static void Stop(HUDAction& action, const HUDAction& stopped)
    {
        action.CommandBegin(T::StopAction);
        action.CommandPushHandle(stopped.GetHandle());
        action.CommandEnd();
    }
    Ref<HUDTree> treeRef = MakeRef<HUDTree>();
    HUDTree& tree = *treeRef;
};

TEST_F(HUDActionsTest, RunsEveryListedActionOnceAnUpdateInStartOrder)
{
    HUDAction& empty = NewAction();
    HUDAction& sleeper = NewAction();
    HUDTimer& timer = NewTimer();
    Sleep(sleeper, 500);
    Start(sleeper, timer);

    EXPECT_TRUE(tree.CallAction(&empty));
    EXPECT_TRUE(tree.CallAction(&sleeper));
    EXPECT_FALSE(tree.CallAction(nullptr));
    tree.Update(0.25f);
    // The empty one ended at its first run, and the sleeper after it still ran.
    EXPECT_FALSE(tree.IsActionRunning(&empty));
    EXPECT_TRUE(tree.IsActionRunning(&sleeper));
    EXPECT_EQ(sleeper.GetElapsedTime(), 0.25f);
    tree.Update(0.25f);
    EXPECT_FALSE(timer.IsRunning());
    tree.Update(0.25f);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_FALSE(tree.IsActionRunning(&sleeper));

    // A sleep of no time yields in no frame.
    HUDAction& instant = NewAction();
    HUDTimer& second = NewTimer();
    Sleep(instant, 0);
    Start(instant, second);
    tree.CallAction(&instant);
    tree.Update(0.25f);
    EXPECT_TRUE(second.IsRunning());
}

TEST_F(HUDActionsTest, TimersStartTheirActionsInTheOrderTheyWereMade)
{
    HUDElement& label = *tree.CreateComponent(HUDElementKind::Label);
    const auto setText = [&](const char* tag, const char* text) {
        HUDAction& action = *tree.CreateAction(tag);
        action.CommandBegin(T::SetLabelText);
        action.CommandPushHandle(label.GetHandle());
        action.CommandPushString(text);
        action.CommandEnd();
        return &action;
    };
    HUDAction* second = setText("second", "second");
    HUDAction* first = setText("first", "first");
    for (HUDAction* action : {first, second}) {
        HUDTimer& timer = *tree.CreateTimer();
        timer.SetAction(action);
        timer.SetTickTime(0.5f);
        timer.Start();
    }
    tree.Update(0.25f);
    EXPECT_EQ(label.GetText(), "");
    // Both fire, and both actions run in this update, the second timer's last.
    tree.Update(0.25f);
    EXPECT_EQ(label.GetText(), "second");
    EXPECT_FALSE(tree.IsActionRunning(first) || tree.IsActionRunning(second));
}

TEST_F(HUDActionsTest, ARunningActionIsNotRestartedButAStoppedOneIs)
{
    HUDAction& action = NewAction();
    Sleep(action, 1000);
    tree.CallAction(&action);
    tree.Update(0.5f);
    EXPECT_FALSE(tree.CallAction(&action));
    EXPECT_EQ(action.GetElapsedTime(), 0.5f);

    tree.StopAction(&action, false);
    EXPECT_FALSE(tree.IsActionRunning(&action));
    EXPECT_TRUE(tree.CallAction(&action));
    EXPECT_EQ(action.GetElapsedTime(), 0.0f);

    // Paused, it stays listed and keeps its place.
    tree.PauseAllActions();
    tree.Update(0.5f);
    EXPECT_TRUE(tree.IsActionRunning(&action));
    EXPECT_EQ(action.GetElapsedTime(), 0.0f);
    tree.ResumeAllActions();
    tree.Update(0.5f);
    EXPECT_EQ(action.GetElapsedTime(), 0.5f);
}

TEST_F(HUDActionsTest, DeferredStopsTakeEffectAtTheUpdate)
{
    // One stops itself: it runs on to its sleep, and is gone after the update.
    HUDAction& self = NewAction();
    HUDTimer& timer = NewTimer();
    Stop(self, self);
    Start(self, timer);
    Sleep(self, 1000);
    tree.CallAction(&self);
    tree.Update(0.1f);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_FALSE(tree.IsActionRunning(&self));

    // One stopped before the update does not run in it; a stop and a call in one program do not restart it.
    HUDAction& waiting = NewAction();
    HUDTimer& untouched = NewTimer();
    Start(waiting, untouched);
    tree.CallAction(&waiting);
    tree.StopAction(&waiting, true);
    EXPECT_FALSE(tree.CallAction(&waiting));
    tree.Update(0.1f);
    EXPECT_FALSE(untouched.IsRunning());
    EXPECT_FALSE(tree.IsActionRunning(&waiting));

    // Nor do they start one that was not running: the call is taken, and the update drops it unrun.
    HUDAction& idle = NewAction();
    HUDTimer& unstarted = NewTimer();
    Start(idle, unstarted);
    HUDAction& program = NewAction();
    Stop(program, idle);
    Call(program, idle, false);
    tree.CallAction(&program);
    tree.Update(0.1f);
    EXPECT_FALSE(unstarted.IsRunning());
    EXPECT_FALSE(tree.IsActionRunning(&idle));
    // The stop held for that update only; an immediate stop of all leaves an idle one's stop in place until then.
    tree.StopAction(&idle, true);
    tree.StopAllActions(false);
    EXPECT_TRUE(tree.CallAction(&idle));
    tree.Update(0.1f);
    EXPECT_FALSE(unstarted.IsRunning());
    EXPECT_TRUE(tree.CallAction(&idle));
    tree.Update(0.1f);
    EXPECT_TRUE(unstarted.IsRunning());
}

TEST_F(HUDActionsTest, ACallWaitsForTheActionItCalled)
{
    HUDAction& caller = NewAction();
    HUDAction& called = NewAction();
    HUDTimer& after = NewTimer();
    Sleep(called, 500);
    Call(caller, called, true, 7);
    Start(caller, after);

    tree.CallAction(&caller);
    tree.Update(0.25f);
    EXPECT_TRUE(tree.IsActionRunning(&called));
    EXPECT_TRUE(caller.IsWaiting());
    EXPECT_EQ(called.GetCallArgument(0)->GetNumber(), 7.0f);
    tree.Update(0.25f);
    EXPECT_FALSE(after.IsRunning());
    // The called one ends after the caller has looked at it, and the caller goes on in the next update.
    tree.Update(0.25f);
    EXPECT_FALSE(tree.IsActionRunning(&called));
    EXPECT_FALSE(after.IsRunning());
    tree.Update(0.25f);
    EXPECT_TRUE(after.IsRunning());
    EXPECT_FALSE(tree.IsActionRunning(&caller));
}

TEST_F(HUDActionsTest, ACallToARunningActionReplacesItsArgumentsWithoutRestartingIt)
{
    HUDAction& caller = NewAction();
    HUDAction& called = NewAction();
    Sleep(called, 1000);
    Call(caller, called, false, 3);
    tree.CallAction(&called);
    tree.Update(0.5f);
    tree.CallAction(&caller);
    tree.Update(0.25f);
    EXPECT_EQ(called.GetCallArgument(0)->GetNumber(), 3.0f);
    EXPECT_EQ(called.GetElapsedTime(), 0.75f);
}

TEST_F(HUDActionsTest, CallCyclesAndSelfCallsEnd)
{
    // Each calls the other and ends; without a bound this update would never return.
    HUDAction& ping = NewAction();
    HUDAction& pong = NewAction();
    Call(ping, pong, false);
    Call(pong, ping, false);
    tree.CallAction(&ping);
    tree.Update(0.1f);
    EXPECT_TRUE(tree.IsActionRunning(&ping) || tree.IsActionRunning(&pong));
    tree.StopAllActions(false);
    EXPECT_FALSE(tree.IsActionRunning(&ping) || tree.IsActionRunning(&pong));

    // Waiting for itself, an action waits until it is stopped.
    HUDAction& self = NewAction();
    Call(self, self, true);
    tree.CallAction(&self);
    for (int update = 0; update < 10; ++update)
        tree.Update(0.1f);
    EXPECT_TRUE(tree.IsActionRunning(&self));
    tree.StopAction(&self, true);
    tree.Update(0.1f);
    EXPECT_FALSE(tree.IsActionRunning(&self));
}

TEST_F(HUDActionsTest, OperandsOfAnotherTreeOrThatAreGoneAreIgnored)
{
    const Ref<HUDTree> other = MakeRef<HUDTree>();
    HUDAction foreign;
    foreign.SetOwner(other.Get());
    HUDTimer foreignTimer;
    foreignTimer.SetOwner(other.Get());

    HUDAction& caller = NewAction();
    Call(caller, foreign, true, 5);
    Start(caller, foreignTimer);
    auto gone = std::make_unique<HUDTimer>();
    gone->SetOwner(&tree);
    Start(caller, *gone);
    gone.reset();
    HUDTimer& later = NewTimer(); // may stand where the other was
    tree.CallAction(&caller);
    tree.Update(0.1f);

    EXPECT_FALSE(caller.IsWaiting());
    EXPECT_FALSE(tree.IsActionRunning(&caller));
    EXPECT_EQ(foreign.GetCallArgumentCount(), 0);
    EXPECT_FALSE(foreignTimer.IsRunning());
    EXPECT_FALSE(later.IsRunning());
    EXPECT_FALSE(tree.CallAction(&foreign));
}

TEST_F(HUDActionsTest, MissingSurplusAndUnknownOperandsRunNoPayloadAsCommands)
{
    HUDAction& action = NewAction();
    HUDTimer& timer = NewTimer();
    // A sleep without its duration sleeps for no time; surplus operands and unknown commands are passed over whole,
    // even when their payloads hold command bytes.
    action.CommandBegin(T::Sleep);
    action.CommandEnd();
    action.CommandBegin(T::Sleep);
    action.CommandPushNumber(0);
    action.CommandPushString("\x0F\xFF\x0D");
    action.CommandPushNumber(99999);
    action.CommandEnd();
    for (uint8_t type : {0, 1, 66, 200}) {
        action.CommandBegin(type);
        action.CommandPushNumber(13);
        action.CommandPushHandle(timer.GetHandle());
        action.CommandEnd();
    }
    // A stray end marker, before a command whose type byte would read as a string's tag.
    HUDElement& label = *tree.CreateComponent(HUDElementKind::Label);
    action.CommandBegin(kHUDEndOfCommand);
    action.CommandBegin(HUDCommandType::SetOpacity);
    action.CommandPushHandle(label.GetHandle());
    action.CommandPushNumber(7);
    action.CommandEnd();
    Start(action, timer);
    tree.CallAction(&action);
    tree.Update(0.1f);
    EXPECT_EQ(label.GetOpacity(), 7);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_FALSE(tree.IsActionRunning(&action));

    // A command that lacks its end marker does not run, and the action ends there.
    HUDAction& cut = NewAction();
    HUDTimer& never = NewTimer();
    cut.CommandBegin(T::StartTimer);
    cut.CommandPushHandle(never.GetHandle());
    tree.CallAction(&cut);
    tree.Update(0.1f);
    EXPECT_FALSE(never.IsRunning());
    EXPECT_FALSE(tree.IsActionRunning(&cut));
}

TEST_F(HUDActionsTest, ProgramsOfRandomBytesRunCleanAndEnd)
{
    std::mt19937 random(18);
    HUDTimer& timer = NewTimer();
    for (int round = 0; round < 500; ++round) {
        HUDAction& action = NewAction();
        const int size = int(random() % 64);
        // Bytes that are often tags, types, end markers and small numbers.
        const uint8_t common[] = {0, 1, 2, 8, 9, 10, 11, 13, 15, 24, 0xFF};
        for (int index = 0; index < size; ++index) {
            const uint8_t byte = random() % 2 ? common[random() % std::size(common)] : uint8_t(random());
            action.CommandBegin(byte);
        }
        if (random() % 2) {
            action.CommandBegin(T::StartTimer);
            action.CommandPushHandle(timer.GetHandle());
            action.CommandEnd();
        }
        tree.CallAction(&action);
        for (int update = 0; update < 3; ++update)
            tree.Update(1000.0f);
        tree.StopAllActions(false);
    }
    SUCCEED();
}

class HUDEventsTest : public GameFixture {
protected:
    HUDEventsTest() { AddUserAI(AIModelWriter("Listener").Handler("onSay(...)", "probe.trace(unpack(arg))")); }

    // An event for the user's "Listener", with a handler name or none.
    void Send(HUDAction& action, HUDHandle target, const char* handler)
    {
        action.CommandBegin(T::SendEventToUser);
        action.CommandPushHandle(target);
        action.CommandPushString("Listener");
        action.CommandPushString(handler);
        action.CommandPushBoolean(true);
        action.CommandPushNumber(3);
        action.CommandPushString("x");
        action.CommandPushHandle(action.GetHandle());
        action.CommandPushRuntimeArgument(uint8_t(HUDRuntimeValue::CallArgument3));
        action.CommandEnd();
    }
};

TEST_F(HUDEventsTest, SendsEventsWithTheirArgumentsToALivingTarget)
{
    HUDTree& tree = *GetUser().GetHUDTree();
    HUDAction action;
    action.SetOwner(&tree);
    const HUDHandle user = {TokenKind::User, GetUser().IssueToken()};
    Send(action, user, "onSay");
    Send(action, user, nullptr);
    Send(action, {TokenKind::Object, user.token}, "onSay");
    Send(action, {}, "onSay");
    Step();
    tree.CallAction(&action);
    EXPECT_EQ(Step(2), "true,3,x,true");

    // Without a running game the event is dropped, with a warning.
    tree.CallAction(&action);
    tree.Update(kFrameTime);
    EXPECT_TRUE(log.Contains("Could not send message to ai : \"Listener\""));
    EXPECT_EQ(Step(2), "");
}

TEST_F(HUDEventsTest, SendsEventsToAnObjectOnlyWhileItLives)
{
    const Ref<AIModel> model = LoadAI(AIModelWriter("Sentry").Handler("onSay(word)", "probe.trace('sentry', word)"));
    Object* object = &Spawn(model);
    HUDTree& tree = *GetUser().GetHUDTree();
    HUDAction action;
    action.SetOwner(&tree);
    action.CommandBegin(HUDCommandType::SendEventToObject);
    action.CommandPushHandle({TokenKind::Object, object->IssueToken()});
    action.CommandPushString("Sentry");
    action.CommandPushString("onSay");
    action.CommandPushString("hello");
    action.CommandEnd();
    Step();
    tree.CallAction(&action);
    EXPECT_EQ(Step(2), "sentry,hello");

    InGame([&] { game->DestroyRuntimeObject(object->GetID(), false, true); });
    Spawn(model); // may take the place of the other
    Step();
    tree.CallAction(&action);
    EXPECT_EQ(Step(2), "");
}

} // namespace
} // namespace Corvane::Testing
