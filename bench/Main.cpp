// Prints how the engine compares with a bare OpenGL ES loop. Every measurement has a process of its own, so that none
// inherits another's memory or warm driver.
//   corvane-bench WORK-FOLDER [SAMPLE]         makes the games and times both contestants; and the sample game's pack,
//                                              when given, as the player plays it headless
//   corvane-bench --count bare|engine N WORK   plays a few frames for callgrind, which run.sh starts, to count the
//                                              instructions of the main thread in CountFrames

#include "Allocations.h"
#include "BareLoop.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "authoring/HeadlessClient.h"
#include "platform/linux/CommandLine.h"
#include "platform/linux/FrameCapture.h"
#include "platform/linux/HeadlessSurface.h"

#include <GLES2/gl2.h>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <valgrind/callgrind.h>

using namespace Corvane;
using namespace Corvane::Bench;
using std::filesystem::path;

namespace {

constexpr int kRoundCount = 5;
constexpr int kWarmUpFrames = 10;
constexpr int kTimedFrames = 30;
constexpr int kCountedWarmUpFrames = 10;
constexpr int kCountedFrames = 4;

struct Figures {
    double firstFrameMs = HUGE_VAL;
    double frameMs = HUGE_VAL; // the median
    double peakMB = HUGE_VAL;
    uint64_t allocations = 0; // by the engine, in all timed frames

    // Whatever else runs on the machine only ever adds time.
    void KeepBest(const Figures& other)
    {
        firstFrameMs = std::min(firstFrameMs, other.firstFrameMs);
        frameMs = std::min(frameMs, other.frameMs);
        peakMB = std::min(peakMB, other.peakMB);
        allocations = std::max(allocations, other.allocations);
    }
};

double NowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void Require(bool condition, const char* failure)
{
    if (!condition) {
        std::fprintf(stderr, "corvane-bench: %s\n", failure);
        _exit(EXIT_FAILURE);
    }
}

// A software driver allocates and frees megabytes in every frame. Depending on what a process happened to free before,
// malloc gives them back to the system each time, and the page faults then cost several times as much as the frame.
void KeepFreedMemory()
{
    constexpr int kLargestHeapBlock = 32 << 20;
    mallopt(M_MMAP_THRESHOLD, kLargestHeapBlock);
    mallopt(M_TRIM_THRESHOLD, INT_MAX);
}

template <class Work>
void RunInOwnProcess(Work work)
{
    if (fork() == 0) {
        work();
        _exit(EXIT_SUCCESS);
    }
    int status = -1;
    wait(&status);
    Require(status == 0, "a measurement failed");
}

// Both contestants' frames end when the picture is read back, for the two pictures to be compared. The sample's end as
// the player's do, presented: what the surface waits for there is part of the frame.
struct Screen {
    Linux::ScreenSize size = kScreen;
    path screenshot; // empty when the frame is presented
};

template <class Contestant, class... Arguments>
Figures Time(const Screen& kind, const Arguments&... arguments)
{
    const double start = NowMs();
    const auto surface = Linux::CreateHeadlessSurface(kind.size, Linux::GLESVersion::ES2);
    Require(surface != nullptr, "no OpenGL ES 2.0 context");
    Contestant contestant(arguments...);
    Linux::FrameCapture capture;
    const auto timeFrame = [&] {
        const double before = NowMs();
        Require(contestant.RunFrame(), "a frame failed");
        if (kind.screenshot.empty()) {
            surface->Resolve();
            surface->Present();
        } else {
            capture.Read(*surface);
        }
        return NowMs() - before;
    };

    Figures figures;
    timeFrame();
    figures.firstFrameMs = NowMs() - start;
    for (int frame = 1; frame < kWarmUpFrames; ++frame)
        timeFrame();

    double times[kTimedFrames];
    const uint64_t allocations = CountAllocations();
    std::ranges::generate(times, timeFrame);
    figures.allocations = CountAllocations() - allocations;
    std::ranges::sort(times);
    figures.frameMs = times[kTimedFrames / 2];

    rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    figures.peakMB = usage.ru_maxrss / 1024.0;
    Require(kind.screenshot.empty() || capture.Save(kind.screenshot), "the screenshot cannot be written");
    return figures;
}

// callgrind counts only what the main thread does in here. glFinish makes the driver do its share of the frame.
template <class Contestant>
[[gnu::noinline]] bool CountFrames(Contestant& contestant, int frames)
{
    bool succeeded = true;
    for (int frame = 0; frame < frames; ++frame) {
        succeeded = succeeded && contestant.RunFrame();
        glFinish();
    }
    return succeeded;
}

template <class Contestant, class... Arguments>
void Count(const Arguments&... arguments)
{
    const auto surface = Linux::CreateHeadlessSurface(kScreen, Linux::GLESVersion::ES2);
    Require(surface != nullptr, "no OpenGL ES 2.0 context");
    Contestant contestant(arguments...);
    for (int frame = 0; frame < kCountedWarmUpFrames; ++frame) {
        Require(contestant.RunFrame(), "a frame failed");
        glFinish();
    }
    CALLGRIND_START_INSTRUMENTATION;
    Require(CountFrames(contestant, kCountedFrames), "a frame failed");
    CALLGRIND_STOP_INSTRUMENTATION;
    std::printf("%d frames\n", kCountedFrames);
}

template <class Contestant, class... Arguments>
Figures Measure(const Screen& screen, const Arguments&... arguments)
{
    static auto* const shared = static_cast<Figures*>(
        mmap(nullptr, sizeof(Figures), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0));
    RunInOwnProcess([&] { *shared = Time<Contestant>(screen, arguments...); });
    return *shared;
}

Figures MeasureGame(const path& folder)
{
    return Measure<Authoring::HeadlessClient>({.screenshot = folder / "Frame.bmp"}, folder / "Cubes.qmk",
                                              folder / "home", kScreen);
}

// The first visit warns that there is no logbook yet, and starts the one that the timed visits load.
void VisitSample(const path& pack, const path& work)
{
    RunInOwnProcess([&] {
        EngineCore::Log::SetWarningCallback([](EngineCore::LogCategory, const char*) {});
        const auto surface = Linux::CreateHeadlessSurface(kScreen, Linux::GLESVersion::ES2);
        Require(surface != nullptr, "no OpenGL ES 2.0 context");
        Require(Authoring::HeadlessClient(pack, work / "sample-home", kScreen).RunFrame(), "a frame failed");
    });
}

// At the player's default size.
Figures MeasureSample(const path& pack, const path& work)
{
    const Linux::ScreenSize size = Linux::CommandLine().size;
    return Measure<Authoring::HeadlessClient>({.size = size, .screenshot = {}}, pack, work / "sample-home", size);
}

// Figures mean nothing unless both draw the same. Rounding may move the odd pixel across an edge.
bool AreAlike(const path& first, const path& second)
{
    const auto read = [](const path& picture) {
        std::ifstream file(picture, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
    };
    const std::vector<uint8_t> a = read(first), b = read(second);
    size_t differences = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        differences += std::abs(a[i] - b[i]) > 8;
    return !a.empty() && a.size() == b.size() && differences < a.size() / 100;
}

void Report(const char* what, double figure, double goal)
{
    std::printf("%-58s %8.2f   goal %5.2f   %s\n", what, figure, goal, figure <= goal ? "met" : "MISSED");
}

} // namespace

int main(int argc, char** argv)
{
    // The figures must not depend on whether the machine has a sound card.
    setenv("ALSOFT_DRIVERS", "null", 0);
    // A game whose script has failed would run very fast.
    const auto fail = [](EngineCore::LogCategory, const char* text) { Require(false, text); };
    EngineCore::Log::SetWarningCallback(fail);
    EngineCore::Log::SetErrorCallback(fail);

    if (argc == 5 && std::string_view(argv[1]) == "--count") {
        const std::string_view contestant = argv[2];
        const int count = std::atoi(argv[3]);
        const path game = std::filesystem::absolute(argv[4]) / ("turning-" + std::to_string(count));
        Require(count > 0 && (contestant == "bare" || contestant == "engine"), "usage: --count bare|engine N WORK");
        if (contestant == "bare")
            Count<BareLoop>(CubeField{count});
        else
            Count<Authoring::HeadlessClient>(game / "Cubes.qmk", game / "home", kScreen);
        return EXIT_SUCCESS;
    }

    Require(argc == 2 || argc == 3, "usage: corvane-bench WORK-FOLDER [SAMPLE]");
    const path work = std::filesystem::absolute(argv[1]);
    const path sample = argc == 3 ? std::filesystem::absolute(argv[2]) : path();
    RunInOwnProcess([&] {
        for (const int count : {2000, 8000, 20000})
            MakeTurningCubes({count}, work / ("turning-" + std::to_string(count)));
        MakeFleetingCubes(2000, work / "fleeting-2000");
        MakeFleetingCubes(20000, work / "fleeting-20000");
        MakeFallingCubes({2000}, work / "falling-2000");
    });

    if (!sample.empty())
        VisitSample(sample, work);

    KeepFreedMemory();
    Figures bare, bareMany, turning, turningMany, turningMost, fleeting, fleetingMany, falling, played;
    for (int round = 0; round < kRoundCount; ++round) {
        bare.KeepBest(Measure<BareLoop>({.screenshot = work / "turning-2000/Bare.bmp"}, CubeField{2000}));
        turning.KeepBest(MeasureGame(work / "turning-2000"));
        turningMany.KeepBest(MeasureGame(work / "turning-8000"));
        bareMany.KeepBest(Measure<BareLoop>({.screenshot = work / "turning-20000/Bare.bmp"}, CubeField{20000}));
        turningMost.KeepBest(MeasureGame(work / "turning-20000"));
        fleeting.KeepBest(MeasureGame(work / "fleeting-2000"));
        fleetingMany.KeepBest(MeasureGame(work / "fleeting-20000"));
        falling.KeepBest(MeasureGame(work / "falling-2000"));
        if (!sample.empty())
            played.KeepBest(MeasureSample(sample, work));
    }

    Measure<BareLoop>({.screenshot = work / "turning-8000/Bare.bmp"}, CubeField{8000});
    for (const path& folder : {work / "turning-2000", work / "turning-8000", work / "turning-20000"})
        Require(AreAlike(folder / "Bare.bmp", folder / "Frame.bmp"), "the two pictures differ");

    std::printf("%-36s %10s %16s %10s\n", "", "frame, ms", "first frame, ms", "peak, MB");
    for (const auto& [name, figures] : {std::pair{"bare loop, 2,000 cubes", bare},
                                        {"engine, 2,000 cubes", turning},
                                        {"engine, 8,000 cubes", turningMany},
                                        {"bare loop, 20,000 cubes", bareMany},
                                        {"engine, 20,000 cubes", turningMost},
                                        {"creating and destroying 2,000", fleeting},
                                        {"creating and destroying 20,000", fleetingMany},
                                        {"engine, 2,000 falling, 20 labels", falling}})
        std::printf("%-36s %10.2f %16.1f %10.1f\n", name, figures.frameMs, figures.firstFrameMs, figures.peakMB);
    if (!sample.empty()) {
        const Linux::ScreenSize size = Linux::CommandLine().size;
        const std::string name =
            "sample, headless at " + std::to_string(size.width) + "x" + std::to_string(size.height);
        std::printf("%-36s %10.2f %16.1f %10.1f\n", name.c_str(), played.frameMs, played.firstFrameMs, played.peakMB);
    }

    std::puts("");
    Report("frame of 2,000 cubes, times the bare loop's", turning.frameMs / bare.frameMs, 1.3);
    Report("frame of 20,000 cubes, times the bare loop's", turningMost.frameMs / bareMany.frameMs, 1.35);
    Report("cost of a cube among 8,000, times that among 2,000", turningMany.frameMs / 4 / turning.frameMs, 1.2);
    Report("first frame, ms later than the bare loop's", turning.firstFrameMs - bare.firstFrameMs, 50);
    Report("peak memory, MB above the bare loop's", turning.peakMB - bare.peakMB, 15);
    Report("allocations in a steady frame",
           double(turning.allocations + turningMany.allocations + turningMost.allocations) / kTimedFrames, 0);
    Report("creating and destroying 20,000 objects, times 2,000", fleetingMany.frameMs / fleeting.frameMs, 15);
    std::printf("%-58s %8.2f\n", "frame of 2,000 falling cubes and 20 labels, times the bare loop's",
                falling.frameMs / bare.frameMs);
}
