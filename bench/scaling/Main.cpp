// Times what scripts fill, walk and empty, each at a count n and at 8n, in one handler: what grows in proportion to
// its count takes about eight times as long at 8n. Each figure is the processor time of the main thread, the best of a
// few rounds, each round in a process of its own with a game of its own.
//   corvane-bench-scaling [WORD...]     the cases whose names hold one of the words; all when none is given

#include "ClientCore/Game/EnvironmentFile.h"
#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "authoring/AIModelWriter.h"
#include "authoring/GameWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace Corvane;
using namespace Corvane::EngineCore;

namespace {

constexpr int kRounds = 2;
constexpr double kGoal = 10; // about the 8 of a cost in proportion to the count, with room for the rest

double ThreadSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// What the player does without a script: the seconds of the part that it times.
using Native = double (*)(Game& game, uint32_t n);

// The end of a game destroys all runtime objects.
double DestroyAllRuntimeObjects(Game& game, uint32_t)
{
    const double start = ThreadSeconds();
    game.DestroyAllRuntimeObjects();
    return ThreadSeconds() - start;
}

// A saved environment, read in one call.
double LoadEnvironment(Game&, uint32_t n)
{
    AIHashTable variables;
    for (uint32_t i = 1; i <= n; ++i)
        variables.Add("k" + std::to_string(i), AIVariable(float(i)));
    const std::optional<Buffer> file = ClientCore::EnvironmentFile::Encode(variables);
    const double start = ThreadSeconds();
    const std::optional<AIHashTable> loaded = ClientCore::EnvironmentFile::Decode(file->GetBytes());
    const double seconds = ThreadSeconds() - start;
    return loaded && loaded->GetCount() == n ? seconds : HUGE_VAL;
}

// A script sees its count as `n`, the user as `u`, the current scene as `s`, and the model's variables `t` (a table),
// `h` (a hash table) and `x` (an XML document). `prepare`, when there is one, runs in a handler before the timed one,
// which `native`, when there is one, replaces.
struct Case {
    const char* name;
    uint32_t n;
    const char* timed;
    const char* prepare = "";
    Native native = nullptr;
};

#define DOCUMENT_OF_N                                                                                                  \
    R"(xml.createFromString(x, "<r>" .. string.rep("<a/>", n) .. "</r>") local r = xml.getRootElement(x) )"
#define TAGGED_OBJECTS                                                                                                 \
    "for i = 1, n do scene.setRuntimeObjectTag(s, scene.createRuntimeObject(s, \"\"), \"t\" .. i) end "
#define LABELS "local c = {} for i = 1, n do c[i] = hud.newComponent(u, hud.kComponentTypeLabel) end "

const Case kCases[] = {
    // What grows one item at a time.
    {"application.getCurrentUser, n handles", 100000, "for i = 1, n do application.getCurrentUser() end"},
    {"xml.getElementChildAt over n children", 50000,
     DOCUMENT_OF_N "for i = 0, n - 1 do xml.getElementChildAt(r, i) end"},
    {"xml.getElementFirstChild, NextSibling over n children", 50000,
     DOCUMENT_OF_N "local c = xml.getElementFirstChild(r) while c do c = xml.getElementNextSibling(c) end"},
    {"scene.getObjectAt over n objects", 50000, "for i = 0, n - 1 do scene.getObjectAt(s, i) end", TAGGED_OBJECTS},
    {"scene.getTaggedObject of n tags", 50000, "for i = 1, n do scene.getTaggedObject(s, \"t\" .. i) end",
     TAGGED_OBJECTS},
    {"string.explode into n pieces", 125000, R"(string.explode(string.rep("ab,", n), t, ","))"},
    {"hud.addListItem, n items", 10000,
     R"(local l = hud.newComponent(u, hud.kComponentTypeList) for i = 1, n do hud.addListItem(l, "item") end)"},
    {"hud.newComponent, n labels", 10000, LABELS},
    {"hud.newTimer, n timers", 10000, "for i = 1, n do hud.newTimer(u) end"},
    {"hashtable.add of n keys in ascending order", 10000, R"(for i = 1, n do hashtable.add(h, "k" .. i, i) end)"},
    {"environment variables, n named in ascending order", 10000,
     R"(for i = 1, n do application.setCurrentUserEnvironmentVariable("k" .. i, i) end)"},
    {"a saved environment of n variables loaded", 10000, "", "", LoadEnvironment},
    // Insertions and removals at the front.
    {"hashtable.add of n keys in descending order", 3000, R"(for i = n, 1, -1 do hashtable.add(h, "k" .. i, i) end)"},
    {"environment variables, n named in descending order", 5000,
     R"(for i = n, 1, -1 do application.setCurrentUserEnvironmentVariable("k" .. i, i) end)"},
    {"hud.removeListItemAt(l, 0) of n items", 20000,
     R"(local l = hud.newComponent(u, hud.kComponentTypeList) for i = 1, n do hud.addListItem(l, "item") end
        for i = 1, n do hud.removeListItemAt(l, 0) end)"},
    {"xml.insertElementChildAt(r, 0), n children", 20000,
     R"(xml.createFromString(x, "<r/>") local r = xml.getRootElement(x)
        for i = 1, n do xml.insertElementChildAt(r, 0, "a", "") end)"},
    {"xml.removeElementChildAt(r, 0) of n children", 50000,
     DOCUMENT_OF_N "for i = 1, n do xml.removeElementChildAt(r, 0) end"},
    // Searches from the first child.
    {"xml.removeElementChildAt from the last down, n children", 10000,
     DOCUMENT_OF_N "for i = n - 1, 0, -1 do xml.removeElementChildAt(r, i) end"},
    {"xml.getElementNextSiblingWithName over n <a/><b/> pairs", 5000,
     R"(xml.createFromString(x, "<r>" .. string.rep("<a/><b/>", n) .. "</r>") local r = xml.getRootElement(x)
        local c = xml.getElementFirstChildWithName(r, "a") while c do c = xml.getElementNextSiblingWithName(c, "a") end)"},
    // Handles checked against every node.
    {"xml.empty after a walk of n children", 10000,
     DOCUMENT_OF_N "for i = 0, n - 1 do xml.getElementChildAt(r, i) end xml.empty(x)"},
    {"xml.createFromString over a walked document of n children", 10000,
     DOCUMENT_OF_N R"(for i = 0, n - 1 do xml.getElementChildAt(r, i) end xml.createFromString(x, "<r/>"))"},
    {"xml.removeElementChild of n children", 10000,
     DOCUMENT_OF_N "for i = 1, n do xml.removeElementChild(r, xml.getElementFirstChild(r)) end"},
    {"hud.destroyComponent of n labels made in the call", 5000,
     LABELS "for i = 1, n do hud.destroyComponent(c[i]) end"},
    // Orders kept by sorting everything.
    {"hud.setComponentZOrder of n labels", 2000, LABELS "for i = 1, n do hud.setComponentZOrder(c[i], i % 97) end"},
    {"hud.setComponentContainer of n labels into one", 1250,
     LABELS "local box = hud.newComponent(u, hud.kComponentTypeContainer) "
            "for i = 1, n do hud.setComponentContainer(c[i], box) end"},
    // The same changes, and then a pick, which reads the roots and the children of the container under the point.
    {"hud.setComponentZOrder of n labels, then a pick", 2000,
     LABELS "for i = 1, n do hud.setComponentZOrder(c[i], i % 97) end hud.getComponentAtPoint(u, 50, 50)"},
    {"hud.setComponentZOrder of n children, then a pick", 2000,
     LABELS "local box = hud.newComponent(u, hud.kComponentTypeContainer) hud.setComponentSize(box, 100, 100) "
            "for i = 1, n do hud.setComponentContainer(c[i], box) end "
            "for i = 1, n do hud.setComponentZOrder(c[i], i % 97) end hud.getComponentAtPoint(u, 50, 50)"},
    // Runtime objects' tags.
    {"the end of n tagged runtime objects", 30000, "", TAGGED_OBJECTS, DestroyAllRuntimeObjects},
};

[[noreturn]] void Fail(const char* text)
{
    std::fprintf(stderr, "corvane-bench-scaling: %s\n", text);
    _exit(EXIT_FAILURE);
}

void WriteFile(const std::filesystem::path& path, const std::string& content)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

// Seconds of the timed part, in a kernel and a game of this process's own.
double Run(const Case& which, uint32_t n)
{
    const std::filesystem::path home =
        std::filesystem::temp_directory_path() / ("corvane-bench-scaling-" + std::to_string(getpid()));
    std::filesystem::remove_all(home);
    Log::SetErrorCallback([](LogCategory, const char* text) { Fail(text); });
    Kernel& kernel = Kernel::GetInstance();
    if (!kernel.Init(RunMode::Player))
        Fail("the kernel does not start");
    kernel.SetDefaultBasePath(home.string());

    const Authoring::GameWriter file{.name = "Bench"};
    WriteFile(home / file.GetPath(), file.Build());
    Ref<Game> game = kernel.GetGameFactory()->CreateGame(file.name);
    if (!game)
        Fail("no game");
    game->Start();
    std::filesystem::create_directories(home / "Scenes");
    Scene* scene = game->AddReferencedScene("Level");
    if (!scene->Save() || !scene->Load())
        Fail("no scene");
    game->SetCurrentUserScene(scene);

    const std::string locals = "local n = " + std::to_string(n) +
                               " local u = application.getCurrentUser() local s = application.getCurrentUserScene()"
                               " local t, h, x = this.t(), this.h(), this.x() ";
    Authoring::AIModelWriter writer("Bench");
    writer.Table("t").HashTable("h").XML("x");
    writer.Handler("onPrepare", locals + which.prepare).Handler("onTimed", locals + which.timed);
    for (const auto& [name, content] : writer.Build())
        WriteFile(home / name, content);
    const Ref<AIModel> model = Resource::GetFactory().GetResource<AIModel>(writer.GetName());
    AIInstance* instance = model ? game->GetCurrentPlayer()->GetAIController().AddAIInstance(model) : nullptr;
    if (!instance)
        Fail("the model does not load");

    kernel.SetCurrentGame(game);
    instance->CallHandler("onPrepare");
    double seconds = 0;
    if (which.native) {
        seconds = which.native(*game, n);
    } else {
        const double start = ThreadSeconds();
        instance->CallHandler("onTimed");
        seconds = ThreadSeconds() - start;
    }
    std::filesystem::remove_all(home);
    return seconds;
}

// The best of the rounds, each in a child process; HUGE_VAL when one failed.
double BestOfRounds(const Case& which, uint32_t n)
{
    double best = HUGE_VAL;
    for (int round = 0; round < kRounds; ++round) {
        int channel[2];
        if (pipe(channel) != 0)
            return HUGE_VAL;
        const pid_t child = fork();
        if (child == 0) {
            const double figure = Run(which, n);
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

} // namespace

int main(int argc, char** argv)
{
    std::printf("%-58s %8s %10s %10s %8s\n", "processor seconds of one handler", "n", "at n", "at 8n", "8n / n");
    for (const Case& which : kCases) {
        const bool chosen = argc == 1 || std::any_of(argv + 1, argv + argc, [&](const char* word) {
                                return std::string_view(which.name).find(word) != std::string_view::npos;
                            });
        if (!chosen)
            continue;
        std::printf("%-58s %8u", which.name, which.n);
        std::fflush(stdout);
        const double atN = BestOfRounds(which, which.n);
        std::printf(" %10.3f", atN);
        std::fflush(stdout);
        const double at8N = BestOfRounds(which, 8 * which.n);
        const double ratio = at8N / atN;
        std::printf(" %10.3f %8.1f%s\n", at8N, ratio, ratio <= kGoal ? "" : "   MISSED");
    }
    return EXIT_SUCCESS;
}
