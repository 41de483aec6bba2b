// Runs the player on games that fill their scripts' memory to the bound, as a person would, from a shell. Each run
// holds about a gigabyte.
#include "support/TestData.h"
#include "support/TestGames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

namespace Corvane::Testing {
namespace {

using testing::HasSubstr;

// Fills Lua's memory to the bound, with distinct texts of 1 MB, and then of half as much, down to 8 bytes. What it
// calls is made beforehand, so that the loop goes on at the bound.
constexpr const char* kFillLua = R"(function fillLua() fill, count, size = {}, 0, 1000000
    local function grow() while true do count = count + 1 fill[count] = string.rep('f', size) .. count end end
    while size >= 8 do if not pcall(grow) then size = size / 2 end end end )";

// Fills a hashtable with texts of 1 MB until it refuses one more.
constexpr const char* kFillValues = R"(local mb = string.rep('y', 1000000) local h = this.values()
    for i = 1, 2000 do hashtable.add(h, 'k' .. i, mb) if hashtable.getSize(h) < i then break end end
    log.message('values: ', hashtable.getSize(h)) )";

class ScriptBoundTest : public testing::Test {
protected:
    struct Outcome {
        int status;
        std::string errors;
    };

    Outcome Play(const Authoring::AIModelWriter& model, const std::string& options = "--frames 4")
    {
        WriteBytes(folder / "Game/VZRMain.qmk", MakeGamePack(model).Build());
        const std::string command = "cd '" + folder.Path().string() + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                    "XDG_DATA_HOME=\"$PWD/data\" timeout -s KILL 300 '" CORVANE_PLAYER "' " +
                                    "--headless --size 16x16 " + options + " Game >errors.txt 2>&1";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), ReadText(folder / "errors.txt")};
    }

    TemporaryFolder folder;
};

// The engine's own load takes the whole environment, although the scripts hold all that they may; a script that then
// needs memory is told, and once it has given its values back it reads the environment, and the game says farewell.
TEST_F(ScriptBoundTest, AnEnvironmentLoadedAtTheBoundIsWholeAndTheGameGoesOn)
{
    const Outcome saved = Play(MainModel().Handler("onInit", R"(application.setCurrentUserEnvironmentName('Slot')
        local mb = string.rep('x', 1000000)
        for i = 1, 100 do application.setCurrentUserEnvironmentVariable('v' .. i, mb) end
        application.setCurrentUserEnvironmentVariable('count', 100)
        log.message('saved: ', tostring(application.saveCurrentUserEnvironment())))"),
                               "--frames 1");
    ASSERT_EQ(saved.status, 0) << saved.errors;
    ASSERT_THAT(saved.errors, HasSubstr("saved: true"));

    const Outcome loaded = Play(MainModel()
                                    .HashTable("values")
                                    .Number("frames")
                                    .Handler("onInit", kFillValues + std::string(R"(
                                        application.loadCurrentUserEnvironment('Slot')
                                        local line = 'after the load: ' .. string.rep('z', 100000) log.message(line))"))
                                    .Handler("onEnterFrame", R"(this.frames(this.frames() + 1)
                                        if this.frames() ~= 2 then return end
                                        hashtable.empty(this.values())
                                        local whole = 0
                                        for i = 1, 100 do
                                            local v = application.getCurrentUserEnvironmentVariable('v' .. i)
                                            if v and string.getLength(v) == 1000000 then whole = whole + 1 end
                                        end
                                        log.message('read back: ', whole, ' of ',
                                            application.getCurrentUserEnvironmentVariableCount(), ', count ',
                                            application.getCurrentUserEnvironmentVariable('count')))")
                                    .Handler("onApplicationWillQuit", R"(
                                        application.setCurrentUserEnvironmentVariable('farewell', true)
                                        log.message('farewell: ', tostring(application.saveCurrentUserEnvironment())))"));
    EXPECT_EQ(loaded.status, 0) << loaded.errors;
    EXPECT_THAT(loaded.errors, testing::ContainsRegex("values: 9[0-9][0-9]|values: 1[0-9][0-9][0-9]"));
    EXPECT_THAT(loaded.errors, HasSubstr("not enough memory"));
    EXPECT_THAT(loaded.errors, testing::Not(HasSubstr("after the load")));
    EXPECT_THAT(loaded.errors, HasSubstr("read back: 100 of 101, count 100"));
    EXPECT_THAT(loaded.errors, HasSubstr("farewell: true"));

    const Outcome next = Play(MainModel().Handler("onInit", R"(application.loadCurrentUserEnvironment('Slot')
        log.message(application.getCurrentUserEnvironmentVariableCount(), ' ',
                    tostring(application.getCurrentUserEnvironmentVariable('farewell'))))"),
                              "--frames 1");
    EXPECT_THAT(next.errors, HasSubstr("102 true\n"));
}

// Lua's table of texts grew for many short-lived ones, and a collection at the bound finds no room to shrink it into.
TEST_F(ScriptBoundTest, AScriptThatFillsLuasMemoryIsToldAndTheNextFramesRun)
{
    const Outcome outcome = Play(
        MainModel()
            .Number("frames")
            .Handler("onInit", kFillLua + std::string("big = string.rep('a', 1000000) small = string.rep('b', 160000)"))
            .Handler("onEnterFrame", R"(this.frames(this.frames() + 1)
                                         log.message('frame')
                                         if this.frames() == 2 then
                                             local junk = {} for i = 1, 600000 do junk[i] = 'j' .. i end junk = nil
                                             fillLua()
                                             application.getCurrentUser()
                                             log.message('filled with ' .. count)
                                         elseif this.frames() == 3 then
                                             collectgarbage()
                                             log.message('collected')
                                         elseif this.frames() == 4 then
                                             fill = nil collectgarbage()
                                             log.message('given back, ', string.getLength(big), ' ', string.getLength(small))
                                         end)")
            .Handler("onApplicationWillQuit", "log.message('farewell')"),
        "--frames 6");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_EQ(outcome.errors,
              "frame\nframe\nMain.onEnterFrame: not enough memory (the game's scripts may hold 1024 MB)\n"
              "frame\ncollected\nframe\ngiven back, 1e+06 160000\nframe\nfarewell\n");
}

// A restart begins the game's scripts anew, with the room that the old ones held.
TEST_F(ScriptBoundTest, AGameRestartedAtTheBoundHasItsRoomBack)
{
    const Outcome outcome =
        Play(MainModel()
                 .Handler("onInit", kFillLua + std::string(R"(application.loadCurrentUserEnvironment('Slot')
                                         local runs = (application.getCurrentUserEnvironmentVariable('runs') or 0) + 1
                                         application.setCurrentUserEnvironmentVariable('runs', runs)
                                         log.message('run ', runs, ' holds MB: ', math.floor(gcinfo() / 1024))
                                         if runs > 1 then return end
                                         application.saveCurrentUserEnvironment()
                                         fillLua()
                                         application.restart())"))
                 .Handler("onApplicationWillQuit", R"(
                                         log.message('farewell in ', application.getCurrentUserEnvironmentName())
                                         application.saveCurrentUserEnvironment())"),
             "--frames 6");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    EXPECT_THAT(outcome.errors,
                HasSubstr("run 1 holds MB: 0\nfarewell in Slot\nrun 2 holds MB: 0\nfarewell in Slot\n"));
    EXPECT_THAT(outcome.errors, testing::Not(HasSubstr("not enough memory")));
}

// A game that fails at the bound right after asking for a restart is told so again in the restarted game, and each
// farewell saves to the environment that the game named.
TEST_F(ScriptBoundTest, AGameRestartedAtTheBoundIsToldOfItsFailuresAgainAndSavesItsFarewell)
{
    const Outcome outcome = Play(MainModel()
                                     .Handler("onInit", R"(application.loadCurrentUserEnvironment('Slot')
                                         local runs = (application.getCurrentUserEnvironmentVariable('runs') or 0) + 1
                                         application.setCurrentUserEnvironmentVariable('runs', runs)
                                         log.message('run ', runs)
                                         if runs > 2 then return end
                                         application.saveCurrentUserEnvironment()
                                         application.restart()
                                         local fill = {}
                                         while true do fill[#fill + 1] = string.rep('f', 1000000) .. #fill end)")
                                     .Handler("onApplicationWillQuit", R"(
                                         application.setCurrentUserEnvironmentVariable('farewells',
                                             (application.getCurrentUserEnvironmentVariable('farewells') or 0) + 1)
                                         log.message('farewell in ', application.getCurrentUserEnvironmentName(), ': ',
                                                     tostring(application.saveCurrentUserEnvironment())))"),
                                 "--frames 8");
    EXPECT_EQ(outcome.status, 0) << outcome.errors;
    const std::string told = "Main.onInit: not enough memory (the game's scripts may hold 1024 MB)\n";
    const std::string farewell = "farewell in Slot: true\n";
    EXPECT_THAT(outcome.errors,
                HasSubstr("run 1\n" + told + farewell + "run 2\n" + told + farewell + "run 3\n" + farewell));

    const Outcome next = Play(MainModel().Handler("onInit", R"(application.loadCurrentUserEnvironment('Slot')
        log.message(application.getCurrentUserEnvironmentVariable('runs'), ' ',
                    application.getCurrentUserEnvironmentVariable('farewells')))"),
                              "--frames 1");
    EXPECT_THAT(next.errors, HasSubstr("3 3\n"));
}

} // namespace
} // namespace Corvane::Testing
