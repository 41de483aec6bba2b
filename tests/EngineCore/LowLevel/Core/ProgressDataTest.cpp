#include "EngineCore/LowLevel/Core/ProgressData.h"

#include <gtest/gtest.h>

#include <future>

namespace Corvane::EngineCore {
namespace {

TEST(ProgressData, CancelGoesToTheLastChildUntilAReset)
{
    ProgressData first, last, parent;
    parent.AddChild(first);
    parent.AddChild(last);
    parent.Cancel();
    EXPECT_TRUE(last.IsCancelled());
    EXPECT_FALSE(first.IsCancelled() || parent.IsCancelled());

    parent.Reset();
    parent.Cancel();
    EXPECT_TRUE(parent.IsCancelled());
}

TEST(ProgressDataThreads, CancelWaitsForTheBusySectionToEnd)
{
    ProgressData progress;
    progress.SetBusy(true);
    const auto cancelling = std::async(std::launch::async, [&] { progress.Cancel(); });
    EXPECT_EQ(cancelling.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    progress.SetBusy(false);
    cancelling.wait();
    EXPECT_TRUE(progress.IsCancelled());
}

} // namespace
} // namespace Corvane::EngineCore
