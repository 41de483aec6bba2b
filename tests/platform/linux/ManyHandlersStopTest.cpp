// A signal that comes while a frame has many slow handlers still to run, played by the player from a shell.
#include "authoring/Workshop.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace Corvane::Testing {
namespace {

using namespace Authoring;
namespace fs = std::filesystem;

// The player is to end within a second of the signal; a loaded machine gets twice that, and an unoptimised build with
// its sanitizers, which runs the call that the signal finds, the farewell and the shutdown several times slower, twice
// that again.
#ifdef NDEBUG
constexpr int kStopMilliseconds = 2000;
#else
constexpr int kStopMilliseconds = 4000;
#endif

constexpr int kSlowCallBytes = 10'000'000;
constexpr int kObjects = 300;

// The first object's handler to run loops on its slow call, holding the frame with the other objects still to run.
void SaveGame(const fs::path& pack, const fs::path& files)
{
    Workshop workshop(files);
    workshop.Save(
        AIModelWriter("Main")
            .Handler("onInit", "application.loadCurrentUserEnvironment('Runs') "
                               "application.setCurrentUserScene('Level')")
            .Handler("onApplicationWillQuit", "log.message('farewell') application.saveCurrentUserEnvironment()"));
    const std::string slowCall = "string.rep('x', " + std::to_string(kSlowCallBytes) + ")";
    workshop.Save(
        AIModelWriter("Slow").Handler("onEnterFrame", "local s = " + slowCall +
                                                          " if not looping then looping = true log.message('ready') "
                                                          "while true do s = " +
                                                          slowCall + " end end"));
    const Ref<Scene> scene = workshop.MakeScene("Level");
    for (int i = 0; i < kObjects; ++i) {
        const Ref<Object> object = workshop.MakeObject({});
        workshop.AddAI(*object, "Slow");
        scene->AddObject(*object);
    }
    workshop.Save(*scene);
    workshop.Save(GameWriter{.name = "Game", .userAIModels = {"Main"}, .scenes = {"Level"}});
    workshop.Pack(pack);
}

// The script times the player from the signal to its end, by a clock that it reads without starting a program, which a
// loaded machine could be slow to do, and kills it if it takes far longer.
TEST(ManyHandlersStopTest, ASignalEndsAFrameOfManySlowHandlersWithinASecondAndTheFarewellSaves)
{
    const TemporaryFolder folder;
    SaveGame(folder / "Game/VZRMain.qmk", folder / "files");
    WriteText(folder / "stop.sh", R"("$@" & player=$!
        until grep -q '^ready' errors.txt; do sleep 0.02; done; sleep 0.5
        (sleep 30; kill -KILL $player) 2>/dev/null & guard=$!
        start=${EPOCHREALTIME/./}; kill -TERM $player; wait $player; status=$? end=${EPOCHREALTIME/./}
        echo $(( (end - start) / 1000 )) >took.txt; kill $guard; exit $status)");

    const std::string command = "cd '" + folder.Path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                "XDG_DATA_HOME=\"$PWD/data\" LSAN_OPTIONS=detect_leaks=0 timeout -s KILL 120 " +
                                "bash stop.sh '" CORVANE_PLAYER "' --headless --size 16x16 Game >errors.txt 2>&1";
    const int status = std::system(command.c_str());
    const std::string errors = ReadText(folder / "errors.txt");
    ASSERT_TRUE(WIFEXITED(status)) << errors;
    EXPECT_EQ(WEXITSTATUS(status), 0) << errors;
    EXPECT_NE(errors.find("ready\n"), std::string::npos) << errors;
    EXPECT_NE(errors.find("farewell\n"), std::string::npos) << errors;
    EXPECT_LT(std::stoi(ReadText(folder / "took.txt")), kStopMilliseconds) << errors;
    ASSERT_TRUE(fs::exists(folder / "data/corvane"));
    EXPECT_TRUE(fs::exists(fs::directory_iterator(folder / "data/corvane")->path() / "Saves/Runs.qms"));
}

} // namespace
} // namespace Corvane::Testing
