#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Core/Thread.h"
#include "support/DrivenClock.h"
#include "support/TestData.h"

#include <gmock/gmock.h>

#include <cmath>
#include <semaphore>

namespace Corvane::EngineCore {
namespace {

TEST(Saturate, StopsAtTheLimits)
{
    EXPECT_EQ(Saturate<int32_t>(-2.9f), -2);
    EXPECT_EQ(Saturate<int32_t>(0x1p31f), INT32_MAX);
    EXPECT_EQ(Saturate<int32_t>(-INFINITY), INT32_MIN);
    EXPECT_EQ(Saturate<int32_t>(NAN), 0);
    EXPECT_EQ(Saturate<uint32_t>(-1.0f), 0u);
    EXPECT_EQ(Saturate<uint32_t>(4e9f), 4'000'000'000u);
    EXPECT_EQ(Saturate<uint8_t>(256.0), 255);
}

TEST(Log, WritesStampedLinesAtOnce)
{
    const Testing::TemporaryFolder folder;
    std::FILE* stream = std::fopen((folder / "log").c_str(), "w");
    Log::SetFile(stream);
    Log::Warning(LogCategory::Game, "100%s");
    Log::Message(LogCategory::Game, nullptr);
    Log::ErrorF(LogCategory::Game, "%s", std::string(5000, 'x').c_str());
    Log::SetFile(nullptr);

    const std::string stamp = R"(\[[01][0-9]/[0-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2}\])";
    EXPECT_THAT(Testing::ReadText(folder / "log"),
                testing::MatchesRegex(stamp + " !!! 100%s\n" + stamp + " XXX x{2047}\n"));
    std::fclose(stream);
}

TEST(Timer, MeasuresFromItsLastReset)
{
    Testing::DrivenClock clock;
    Timer timer;
    clock.Advance(1.5);
    EXPECT_EQ(timer.Update(), 1.5f);
    clock.Advance(1.0);
    EXPECT_EQ(timer.Update(), 2.5f);
    timer.Reset();
    clock.Advance(0.25);
    EXPECT_EQ(timer.Update(), 0.25f);
}

TEST(WorkerThreads, OneBodyRunsAtATimeAndMayRunAgain)
{
    struct Worker : Thread {
        void Run() override
        {
            mayFinish.acquire();
            ++runs;
        }
        std::counting_semaphore<> mayFinish{0};
        int runs = 0;
    } worker;

    EXPECT_TRUE(worker.Start() && worker.Start() && worker.IsRunning());
    worker.mayFinish.release(2);
    worker.Join();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.runs, 1);

    EXPECT_TRUE(worker.Start());
    worker.Join();
    EXPECT_EQ(worker.runs, 2);
}

} // namespace
} // namespace Corvane::EngineCore
