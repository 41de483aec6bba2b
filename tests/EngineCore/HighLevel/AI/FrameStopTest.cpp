// What a frame begins once a stop's deadline has passed: no handler at all, whatever it was about to run.
#include "EngineCore/HighLevel/Game/StopRequest.h"
#include "support/GameFixture.h"

#include <chrono>
#include <thread>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

class FrameStopTest : public GameFixture {
protected:
    ~FrameStopTest() override { StopRequest::Clear(); }

    // The first object's handler calls the engine, which takes the stop and returns past its deadline, with the
    // frame's other objects still to run.
    void StopInTheFirstHandler()
    {
        engineCall = [this] {
            if (std::exchange(m_stopped, true))
                return;
            StopRequest::Raise();
            std::this_thread::sleep_for(std::chrono::duration<double>(StopRequest::kGrace) + kPastTheDeadline);
        };
    }

private:
    static constexpr auto kPastTheDeadline = std::chrono::milliseconds(20);
    bool m_stopped = false;
};

// The handler that runs at the deadline finishes its line within its grace; the objects after it neither step nor
// start, the user's model included, and once the request is cleared they all run, each new one from its onInit.
TEST_F(FrameStopTest, PastTheDeadlineTheFrameBeginsNoFurtherHandler)
{
    const Ref<AIModel> slow =
        LoadAI(AIModelWriter("Slow").Handler("onEnterFrame", "probe.engine() probe.trace('slow')"));
    const Ref<AIModel> busy = LoadAI(
        AIModelWriter("Busy").Handler("onInit", "probe.trace('init')").Handler("onEnterFrame", "probe.trace('frame')"));
    Spawn(slow.Get());
    for (int i = 0; i < 3; ++i)
        Spawn(busy.Get());
    EXPECT_EQ(Step(), "init init init"); // the first update starts an object

    for (int i = 0; i < 3; ++i)
        Spawn(busy.Get()); // to start in the frame of the stop
    StopInTheFirstHandler();
    EXPECT_EQ(Step(), "slow");
    EXPECT_TRUE(StopRequest::IsOverdue());

    StopRequest::Clear();
    EXPECT_EQ(Step(), "slow frame frame frame init init init");
    EXPECT_EQ(Step(), "slow frame frame frame frame frame frame");
}

// The user's models run before the scene's objects: a stop in one of them leaves the rest of the frame to itself.
TEST_F(FrameStopTest, AStopInAUserHandlerLeavesTheScenesObjectsAndTheOtherUserModelsUnbegun)
{
    AddUserAI(AIModelWriter("First").Handler("onEnterFrame", "probe.engine() probe.trace('first')"));
    AddUserAI(AIModelWriter("Second").Handler("onEnterFrame", "probe.trace('second')"));
    Spawn(LoadAI(AIModelWriter("Thing").Handler("onEnterFrame", "probe.trace('thing')")).Get());
    Step();
    StopInTheFirstHandler();
    EXPECT_EQ(Step(), "first");
}

} // namespace
} // namespace Corvane::Testing
