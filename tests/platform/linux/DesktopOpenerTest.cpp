// The desktop's opener as a game in a window reaches it: the player runs under Xvfb with an xdg-open of the test's own
// first on the PATH.
#include "support/TestData.h"
#include "support/TestGames.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <sys/wait.h>

namespace Corvane::Testing {
namespace {

using testing::HasSubstr;
namespace fs = std::filesystem;

std::vector<std::string> Lines(const std::string& text)
{
    std::istringstream stream(text);
    std::vector<std::string> lines;
    for (std::string line; std::getline(stream, line);)
        lines.push_back(line);
    return lines;
}

size_t Count(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != text.npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

class DesktopOpenerTest : public testing::Test {
protected:
    // The opener's script, run as xdg-open; `player.sh` runs the player with the arguments that it is given.
    std::string Run(const std::string& opener, const std::string& player)
    {
        WriteText(folder / "opener/xdg-open", "#!/bin/sh\n" + opener);
        fs::permissions(folder / "opener/xdg-open", fs::perms::owner_all);
        WriteText(folder / "player.sh", player);
        const std::string command =
            "cd '" + folder.Path().string() +
            "' && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME=\"$PWD/data\" timeout -s KILL "
            "120 xvfb-run -a env LSAN_OPTIONS=detect_leaks=0 PATH=\"$PWD/opener:$PATH\" sh "
            "player.sh '" CORVANE_PLAYER "' --size 16x16 Game >errors.txt 2>&1";
        const int status = std::system(command.c_str());
        EXPECT_EQ(WEXITSTATUS(status), 0);
        return ReadText(folder / "errors.txt");
    }

    void SaveGame(const Authoring::AIModelWriter& model)
    {
        WriteBytes(folder / "Game/VZRMain.qmk", MakeGamePack(model).Build());
    }

    TemporaryFolder folder;
};

// Each address in the form that the opener gets is the one checked: a backslash, which a browser takes for a slash and
// the opener gets as %5C, and a blank host keep an address from it. It starts as a launched program does, holding no
// file of the player's and with no signal ignored or blocked.
TEST_F(DesktopOpenerTest, TheOpenerGetsCheckedAddressesAloneAndNothingOfThePlayers)
{
    const std::vector<std::string> refused = {R"(http://evil\@/etc/passwd)", R"(http://a\@:80/x)",
                                              R"(http://a\@?q=/etc/passwd)", R"(http://a\@#/etc/passwd)",
                                              R"(https://x\@/etc/passwd)",   "http:// /x",
                                              "http://a@ /etc/passwd",       R"(http://host.example\@evil.example/)"};
    std::string calls;
    for (const std::string& address : refused)
        calls += "system.openURL([[" + address + "]], '') ";
    calls += R"(system.openURL("http://a.example/x\ny", "") system.openURL("https://a.example/b?c=d e", "")
                system.openURL("https://a.example/" .. string.rep(" ", 50000), "") log.message("asked"))";
    SaveGame(MainModel().Handler("onInit", calls));
    // The shell reads its own status, as a command that it started would see the signals that it blocks to start it.
    const std::string errors = Run(R"sh(exec >>"${0%/*}/../opened.txt"
        while read -r key value; do case $key in SigIgn:|SigBlk:) echo "$key $value" ;; esac; done </proc/$$/status
        printf 'address %s\n' "$1"
        ls -l /proc/$$/fd)sh",
                                   R"sh("$@" & player=$!
        for i in $(seq 400); do grep -q 'too long' errors.txt && grep -q address opened.txt && break; sleep 0.05; done
        kill -TERM $player; wait $player)sh");

    std::vector<std::string> addresses;
    size_t descriptors = 0;
    size_t signalSets = 0;
    for (const std::string& line : Lines(ReadText(folder / "opened.txt"))) {
        if (line.starts_with("address ")) {
            addresses.push_back(line.substr(8));
        } else if (const size_t arrow = line.find(" -> "); arrow != line.npos) {
            const size_t start = line.rfind(' ', arrow - 1) + 1;
            const std::string descriptor = line.substr(start, arrow - start);
            ++descriptors;
            EXPECT_TRUE(descriptor == "0" || descriptor == "1" || descriptor == "2" || line.ends_with("/xdg-open"))
                << line << ": the opener holds no file but its standard ones, and the script that it runs";
        } else if (line.starts_with("Sig")) {
            ++signalSets;
            EXPECT_THAT(line, testing::AnyOf("SigIgn: 0000000000000000", "SigBlk: 0000000000000000"));
        }
    }
    EXPECT_THAT(addresses, testing::ElementsAre("https://a.example/b?c=d%20e"));
    EXPECT_GE(descriptors, 3u);
    EXPECT_EQ(signalSets, 2u);
    for (const std::string& address : refused)
        EXPECT_EQ(Count(errors, "system.openURL : '" + address + "' is not the address of a web page or a mail\n"), 1u)
            << address << '\n'
            << errors;
    EXPECT_THAT(errors, HasSubstr("system.openURL : 'http://a.example/x\\ny' is not the address of a web page or a "
                                  "mail\n"));
    // The size that the opener would get, each blank escaped.
    EXPECT_THAT(errors, HasSubstr("system.openURL : an address of 150018 bytes is too long for the desktop's opener, "
                                  "xdg-open: 'https://a.example/%20%20"));
}

// Openers that take long, one asked for in each frame: only a few run at once, the others are refused with one line,
// and each that ends is waited for, so that none stays a zombie of the player's.
TEST_F(DesktopOpenerTest, OnlyAFewOpenersRunAtOnceAndNoneThatEndedStaysAZombie)
{
    SaveGame(MainModel().Number("frames").Handler("onEnterFrame", R"(this.frames(this.frames() + 1)
        if this.frames() <= 200 then system.openURL("https://a.example/" .. this.frames(), "") end)"));
    // Few descriptors, as a player without a bound would use them up with those of the openers' ends.
    const std::string errors = Run(R"(echo + >>running.txt; sleep 1; echo - >>running.txt)",
                                   R"sh(ulimit -n 64; "$@" & player=$!
        sleep 3
        for i in $(seq 200); do
            [ "$(grep -c + running.txt)" = "$(grep -c -e - running.txt)" ] && break; sleep 0.05
        done
        sleep 0.5; ps -o stat= --ppid $player >children.txt
        kill -TERM $player; wait $player)sh");

    size_t running = 0;
    size_t most = 0;
    size_t started = 0;
    for (const std::string& line : Lines(ReadText(folder / "running.txt"))) {
        running = line == "+" ? running + 1 : running - 1;
        started += line == "+";
        most = std::max(most, running);
    }
    EXPECT_GE(started, 4u);
    EXPECT_LE(most, 4u);
    EXPECT_EQ(running, 0u);
    EXPECT_EQ(Count(errors, "system.openURL : the desktop's opener, xdg-open, is opening 4 addresses still: no other "
                            "opens until one of them is done\n"),
              1u)
        << errors;
    EXPECT_THAT(Lines(ReadText(folder / "children.txt")), testing::Each(testing::Not(testing::StartsWith("Z"))));
}

// The opener's failures are told under an allowance of their own: past 300 of them, what the game's folders refuse is
// still told.
TEST_F(DesktopOpenerTest, FailingOpenersLeaveTheRefusalsOfTheGamesPathsTold)
{
    SaveGame(MainModel().Number("frames").Handler("onEnterFrame", R"(this.frames(this.frames() + 1)
        local n = this.frames()
        if n <= 600 and n % 2 == 0 then system.openURL("https://fails.example/" .. n, "")
        elseif n == 700 then loadfile("/etc/passwd") system.openURL("file:///etc/passwd", "") log.message("all asked") end)"));
    const std::string errors = Run("exit 3", R"sh("$@" & player=$!
        for i in $(seq 1500); do grep -q "all asked" errors.txt && break; sleep 0.05; done
        kill -TERM $player; wait $player)sh");

    const size_t failed = Count(errors, "did not open 'https://fails.example/");
    EXPECT_GT(failed, 0u);
    EXPECT_LE(failed, 256u);
    EXPECT_THAT(errors, HasSubstr("loadfile : '/etc/passwd' is outside the game's folders"));
    EXPECT_THAT(errors,
                HasSubstr("system.openURL : 'file:///etc/passwd' is not the address of a web page or a mail\n"));
}

} // namespace
} // namespace Corvane::Testing
