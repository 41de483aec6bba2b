// Times how long a HUD takes to go, whole or in part, for several counts of components side by side: the time of a
// teardown should grow as the count does, and the time of one destroy should not grow with the HUD around it. Each
// figure is the best of a few rounds, each round in a process of its own, which builds its HUD from fresh tokens; the
// building is not timed.
//   corvane-bench-hudteardown [COUNT...]     100000, 200000, 400000 and 800000 when none is given

#include "EngineCore/HighLevel/HUD/HUDTree.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Corvane::EngineCore;

namespace {

constexpr int kRounds = 3;
constexpr uint32_t kContainerCount = 1000;
constexpr uint32_t kSingleDestroys = 200;

double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string Tag(const char* prefix, uint32_t i)
{
    return prefix + std::to_string(i);
}

// A HUD that a scene builds, and what is timed of it. The count is that of all the objects made.
struct Scene {
    const char* name;
    std::function<void(HUDTree&, uint32_t)> build;
    std::function<void(Ref<HUDTree>&)> tearDown;
};

void ReleaseTree(Ref<HUDTree>& tree)
{
    tree = nullptr;
}

const Scene kScenes[] = {
    {"untagged roots, the HUD released",
     [](HUDTree& tree, uint32_t count) {
         for (uint32_t i = 0; i < count; ++i)
             tree.CreateComponent(HUDElementKind::Label);
     },
     ReleaseTree},
    {"tagged roots, the HUD released",
     [](HUDTree& tree, uint32_t count) {
         for (uint32_t i = 0; i < count; ++i)
             tree.CreateComponent(HUDElementKind::Label, Tag("c", i).c_str());
     },
     ReleaseTree},
    // Each container's children lie far apart in the order of creation.
    {"1000 containers' children, the HUD released",
     [](HUDTree& tree, uint32_t count) {
         std::vector<HUDElement*> containers;
         for (uint32_t i = 0; i < kContainerCount; ++i)
             containers.push_back(tree.CreateComponent(HUDElementKind::Container, Tag("box", i).c_str()));
         for (uint32_t i = kContainerCount; i < count; ++i)
             containers[i % kContainerCount]->SetContainer(
                 *tree.CreateComponent(HUDElementKind::Label, Tag("c", i).c_str()));
     },
     ReleaseTree},
    {"one container's children, the container destroyed",
     [](HUDTree& tree, uint32_t count) {
         HUDElement* container = tree.CreateComponent(HUDElementKind::Container, "box");
         for (uint32_t i = 1; i < count; ++i)
             container->SetContainer(*tree.CreateComponent(HUDElementKind::Label));
     },
     [](Ref<HUDTree>& tree) { tree->DestroyComponent(tree->GetElementFromTag("box")); }},
    {"a template instance's components, the instance destroyed",
     [](HUDTree& tree, uint32_t count) {
         for (uint32_t i = 0; i < count; ++i)
             tree.CreateComponent(HUDElementKind::Label, Tag("menu.c", i).c_str());
     },
     [](Ref<HUDTree>& tree) { tree->DestroyTemplateInstance("menu"); }},
    {"tagged actions and timers, the HUD released",
     [](HUDTree& tree, uint32_t count) {
         for (uint32_t i = 0; i < count / 2; ++i) {
             tree.CreateAction(Tag("a", i).c_str());
             tree.CreateTimer(Tag("t", i).c_str());
         }
     },
     ReleaseTree},
};

// The best of the rounds of what the work measures, each round in a child process; HUGE_VAL when one failed.
template <class Work>
double BestOfRounds(Work work)
{
    double best = HUGE_VAL;
    for (int round = 0; round < kRounds; ++round) {
        int channel[2];
        if (pipe(channel) != 0)
            return HUGE_VAL;
        const pid_t child = fork();
        if (child == 0) {
            const double figure = work();
            _exit(write(channel[1], &figure, sizeof figure) == sizeof figure ? EXIT_SUCCESS : EXIT_FAILURE);
        }
        close(channel[1]);
        double figure = HUGE_VAL;
        if (child < 0 || read(channel[0], &figure, sizeof figure) != sizeof figure)
            figure = HUGE_VAL;
        close(channel[0]);
        int status = 0;
        if (child > 0)
            waitpid(child, &status, 0);
        best = std::min(best, figure);
    }
    return best;
}

// Seconds.
double TimeTearDown(const Scene& scene, uint32_t count)
{
    return BestOfRounds([&] {
        Ref<HUDTree> tree = MakeRef<HUDTree>();
        scene.build(*tree, count);
        const double start = NowSeconds();
        scene.tearDown(tree);
        return NowSeconds() - start;
    });
}

// Microseconds that one destroy takes, in a HUD of that many tagged roots: the oldest or the newest each time.
double TimeSingleDestroy(uint32_t count, bool oldest)
{
    return BestOfRounds([&] {
        Ref<HUDTree> tree = MakeRef<HUDTree>();
        std::vector<HUDElement*> components;
        for (uint32_t i = 0; i < count; ++i)
            components.push_back(tree->CreateComponent(HUDElementKind::Label, Tag("c", i).c_str()));
        const double start = NowSeconds();
        for (uint32_t i = 0; i < kSingleDestroys; ++i)
            tree->DestroyComponent(oldest ? components[i] : components[count - 1 - i]);
        return (NowSeconds() - start) / kSingleDestroys * 1e6;
    });
}

} // namespace

int main(int argc, char** argv)
{
    std::vector<uint32_t> counts;
    for (int i = 1; i < argc; ++i)
        counts.push_back(uint32_t(std::strtoul(argv[i], nullptr, 10)));
    if (counts.empty())
        counts = {100000, 200000, 400000, 800000};

    std::printf("%-58s", "seconds to tear down, of so many objects");
    for (const uint32_t count : counts)
        std::printf(" %10u", count);
    std::printf("\n");
    for (const Scene& scene : kScenes) {
        std::printf("%-58s", scene.name);
        for (const uint32_t count : counts) {
            std::printf(" %10.3f", TimeTearDown(scene, count));
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    for (const bool oldest : {true, false}) {
        std::printf("%-58s",
                    oldest ? "microseconds to destroy the oldest root" : "microseconds to destroy the newest root");
        for (const uint32_t count : counts) {
            std::printf(" %10.1f", TimeSingleDestroy(count, oldest));
            std::fflush(stdout);
        }
        std::printf("\n");
    }
    return EXIT_SUCCESS;
}
