#include "EngineCore/HighLevel/HUD/HUDTimer.h"
#include "EngineCore/HighLevel/HUD/HUDAction.h"

#include <gmock/gmock.h>

#include <limits>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

std::vector<int> Firings(HUDTimer& timer, float step, int updates)
{
    std::vector<int> fired;
    for (int update = 1; update <= updates; ++update) {
        if (timer.Update(step))
            fired.push_back(update);
    }
    return fired;
}

TEST(HUDTimerTest, FiresOncePerTickAndDropsTheExcess)
{
    HUDTimer timer;
    EXPECT_THAT(Firings(timer, 0.4f, 3), testing::ElementsAre());
    timer.Start();
    EXPECT_THAT(Firings(timer, 0.4f, 7), testing::ElementsAre(3, 6));

    timer.SetTickTime(0);
    EXPECT_THAT(Firings(timer, 0.0f, 2), testing::ElementsAre(1, 2));
}

// A script's 0 / 0: no time ever reaches such a tick.
TEST(HUDTimerTest, ATickTimeThatIsNotANumberNeverFires)
{
    HUDTimer timer;
    timer.SetTickTime(std::numeric_limits<float>::quiet_NaN());
    timer.Start();
    EXPECT_THAT(Firings(timer, 0.5f, 4), testing::ElementsAre());
    timer.SetTickTime(1.0f);
    EXPECT_THAT(Firings(timer, 0.5f, 1), testing::ElementsAre(1));
}

TEST(HUDTimerTest, APausedTimerGoesOnWhereItStoodAndAStoppedOneStartsAgain)
{
    HUDTimer timer;
    timer.Start();
    timer.Update(0.75f);
    timer.Pause();
    EXPECT_FALSE(timer.Update(5.0f));
    EXPECT_TRUE(timer.IsPaused() && !timer.IsRunning());
    timer.Start();
    EXPECT_TRUE(timer.Update(0.25f));

    timer.Update(0.75f);
    timer.Stop();
    EXPECT_EQ(timer.GetElapsedTime(), 0.75f);
    timer.Start();
    EXPECT_FALSE(timer.Update(0.5f));

    timer.Update(0.25f);
    timer.Start(); // a running timer starts again from 0
    EXPECT_FALSE(timer.Update(0.5f));
}

TEST(HUDTimerTest, ForgetsAnActionThatIsGone)
{
    HUDTimer timer;
    {
        HUDAction action;
        timer.SetAction(&action);
        EXPECT_EQ(timer.GetAction(), &action);
    }
    EXPECT_EQ(timer.GetAction(), nullptr);
    EXPECT_TRUE(timer.HasAction());
    HUDAction other; // may take the same address
    EXPECT_EQ(timer.GetAction(), nullptr);
}

} // namespace
} // namespace Corvane::Testing
