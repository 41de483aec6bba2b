#include "EngineCore/HighLevel/Game/StopRequest.h"
#include "support/DrivenClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using namespace std::chrono_literals;

// A host whose request comes as a byte on its descriptor, or at its third look when it has none.
struct Host {
    static void LookOut(void* userData)
    {
        Host& host = *static_cast<Host*>(userData);
        char byte = 0;
        if (++host.looks == 3 || read(host.events[0], &byte, 1) == 1)
            StopRequest::Raise();
    }

    Host() { EXPECT_EQ(pipe2(events, O_NONBLOCK | O_CLOEXEC), 0); }
    ~Host()
    {
        StopRequest::SetLookout({}, -1);
        StopRequest::Clear();
        close(events[0]), close(events[1]);
    }

    int looks = 0;
    int events[2] = {-1, -1};
};

TEST(StopRequestTest, AnEndlessPauseEndsOnceTheHostFindsARequestAmongItsEvents)
{
    for (const bool hasDescriptor : {true, false}) {
        SCOPED_TRACE(hasDescriptor ? "woken by its descriptor" : "looking ten times a second");
        Host host;
        StopRequest::SetLookout({&Host::LookOut, &host}, hasDescriptor ? host.events[0] : -1);
        std::thread event([&] {
            std::this_thread::sleep_for(20ms);
            if (hasDescriptor) {
                EXPECT_EQ(write(host.events[1], "q", 1), 1);
            }
        });
        const auto start = std::chrono::steady_clock::now();
        StopRequest::Pause(3600);
        const auto took = std::chrono::steady_clock::now() - start;
        event.join();
        EXPECT_TRUE(StopRequest::IsRaised());
        EXPECT_LT(took, 1s);
        if (!hasDescriptor) {
            EXPECT_GE(took, 150ms); // at the start, and then twice a tenth of a second later
        }
    }

    // Where the test drives the time, pauses pass it at once, and the host looks once.
    DrivenClock clock;
    Host host;
    StopRequest::SetLookout({&Host::LookOut, &host}, host.events[0]);
    StopRequest::Pause(3600);
    EXPECT_EQ(clock.Now(), 3600);
    EXPECT_EQ(host.looks, 1);
    EXPECT_FALSE(StopRequest::IsRaised());
}

// A frame's pause costs the host nothing: its own loop looks at its events as the pause ends.
TEST(StopRequestTest, AShortPauseLeavesTheHostAlone)
{
    Host host;
    StopRequest::SetLookout({&Host::LookOut, &host}, host.events[0]);
    ASSERT_EQ(write(host.events[1], "e", 1), 1);
    const auto start = std::chrono::steady_clock::now();
    StopRequest::Pause(0.05);
    EXPECT_GE(std::chrono::steady_clock::now() - start, 50ms);
    EXPECT_EQ(host.looks, 0);
    EXPECT_FALSE(StopRequest::IsRaised());
}

// A stop that stands as a farewell begins gives that farewell its time, and only that one: the games that say farewell
// after it have what is left, so that the end does not wait half a second for each of them.
TEST(StopRequestTest, AStopGivesOneFarewellItsTime)
{
    StopRequest::Raise();
    {
        const StopRequest::Farewell first;
        std::this_thread::sleep_for(std::chrono::duration<double>(StopRequest::kGrace) + 100ms);
        EXPECT_FALSE(StopRequest::IsOverdue());
    }
    std::this_thread::sleep_for(std::chrono::duration<double>(StopRequest::kFarewellTime));
    {
        const StopRequest::Farewell second;
        EXPECT_TRUE(StopRequest::IsOverdue());
    }
    StopRequest::Clear();
    StopRequest::Raise();
    {
        const StopRequest::Farewell afterAnotherStop;
        EXPECT_FALSE(StopRequest::IsOverdue());
    }
    StopRequest::Clear();
}

// A signal's handler runs on whichever thread the system chose.
TEST(StopRequestThreads, ARequestFromAnotherThreadEndsAPause)
{
    std::thread other([] {
        std::this_thread::sleep_for(20ms);
        StopRequest::Raise();
    });
    StopRequest::Pause(3600);
    other.join();
    EXPECT_TRUE(StopRequest::IsRaised());
    StopRequest::Clear();
    EXPECT_FALSE(StopRequest::IsRaised());
}

} // namespace
} // namespace Corvane::Testing
