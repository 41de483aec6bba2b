// make-lagoon as a user runs it, given paths that would have cost them files, or run twice at once.
#include "EngineCore/LowLevel/Resource/PakFile.h"
#include "support/TestData.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <future>
#include <map>

#include <sys/wait.h>

namespace Corvane::Testing {
namespace {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;

constexpr const char* kModels[] = {"Models/Boat.mdo", "Models/Buoy.mdo", "Models/Kite.mdo", "Models/Sparks.mdo"};

struct Outcome {
    int status;
    std::string said;
};

// Every file below the folder, by its relative path, with its bytes; a folder or a link to one as "".
Files ReadFolder(const fs::path& folder)
{
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().lexically_relative(folder).generic_string()] =
            entry.is_regular_file() ? ReadText(entry) : "";
    return files;
}

// What a run made in its work folder, which its pack is to hold.
std::vector<std::string> MadeFiles(const fs::path& work)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(work))
        if (entry.is_regular_file() && entry.path().filename() != ".workshop")
            names.push_back(entry.path().lexically_relative(work).generic_string());
    std::ranges::sort(names);
    return names;
}

std::vector<std::string> PackedNames(const fs::path& pack)
{
    EngineCore::PakFile file;
    EXPECT_TRUE(file.Open(EngineCore::String(pack.string()))) << pack;
    std::vector<std::string> names;
    for (const EngineCore::PakFileEntry& entry : file.GetEntries())
        names.emplace_back(entry.name.CStr());
    std::ranges::sort(names);
    return names;
}

class MakeLagoonTest : public testing::Test {
protected:
    MakeLagoonTest() { fs::copy(SourcePath("samples/Lagoon/Scripts"), user.Path() / "S"); }

    // Runs the tool in the user's folder, as `make-lagoon SCRIPTS WORK PACK`, after the shell commands of `setUp`
    // where they are given, in a mount namespace of its own.
    Outcome Make(const std::string& scripts, const std::string& work, const std::string& pack,
                 const std::string& setUp = "") const
    {
        const std::string said = logs / ("said" + std::to_string(++m_runs));
        std::string launcher;
        if (!setUp.empty()) {
            WriteText(logs / "setup.sh", "set -e\n" + setUp + "\nexec \"$@\"\n");
            launcher = "unshare -m sh '" + logs / "setup.sh" + "' ";
        }
        const std::string command = "cd '" + user.Path().string() + "' && " + launcher + "'" CORVANE_MAKE_LAGOON "' '" +
                                    scripts + "' '" + work + "' '" + pack + "' >'" + said + "' 2>&1";
        const int status = std::system(command.c_str());
        return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, ReadText(said)};
    }

    // The pack holds all that the run made, the four models among it.
    void ExpectWhole(const std::string& pack, const std::string& work) const
    {
        const std::vector<std::string> made = MadeFiles(user.Path() / work);
        for (const char* model : kModels)
            EXPECT_THAT(made, testing::Contains(model)) << pack;
        EXPECT_EQ(PackedNames(user.Path() / pack), made) << pack;
    }

    TemporaryFolder user;
    TemporaryFolder logs;

private:
    mutable std::atomic<int> m_runs = 0;
};

TEST_F(MakeLagoonTest, RefusesPathsThatWouldCostTheUserFilesAndLeavesEveryOneAsItWas)
{
    ASSERT_EQ(Make("S", "W", "old.qmk").status, 0);
    // The scripts moved into the work folder, and a pack left there.
    fs::copy(user.Path() / "S", user.Path() / "W/S");
    fs::copy_file(user.Path() / "old.qmk", user.Path() / "W/game.qmk");
    WriteText(user / "mine.txt", "mine");
    const Files before = ReadFolder(user.Path());

    const struct {
        const char* scripts;
        const char* work;
        const char* pack;
        const char* why;
    } cases[] = {
        {"W/S", "W", "out.qmk", "will not use the work folder"},
        {"S", "S/W", "out.qmk", "will not use the work folder"},
        {"S", "W", "W/game.qmk", "will not write the pack W/game.qmk: it lies in the work folder"},
        {"S", "W", "S/game.qmk", "will not write the pack S/game.qmk: it lies in S"},
        {"S", "W", "S/Boat.lua", "will not write the pack S/Boat.lua: it lies in S"},
        {"S", "W", "mine.txt", "will not write the pack mine.txt: it is a file that is not a pack"},
        {"S", "W", "newdir/", "will not write the pack newdir/: it is spelled as a folder"},
        {"S", "W", "newdir/.", "will not write the pack newdir/.: it is spelled as a folder"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(std::string(test.scripts) + " " + test.work + " " + test.pack);
        const Outcome run = Make(test.scripts, test.work, test.pack);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.said, testing::StartsWith(std::string("make-lagoon: ") + test.why));
        EXPECT_EQ(ReadFolder(user.Path()), before);
    }
}

// Emptying the work folder would reach into what is mounted in it: a copy of the scripts bound there from elsewhere,
// or a disk of its own.
TEST_F(MakeLagoonTest, RefusesAWorkFolderThatHoldsAMountBeforeItChangesAnything)
{
    if (std::system("unshare -m true 2>/dev/null") != 0)
        GTEST_SKIP() << "this machine gives no private mount namespace (unshare -m), which a test of a mount needs";
    ASSERT_EQ(Make("S", "W", "old.qmk").status, 0);
    fs::copy(user.Path() / "S", user.Path() / "Copy");
    fs::create_directories(user.Path() / "W/Games/m");
    const Files before = ReadFolder(user.Path());

    for (const char* setUp : {"mount --bind Copy W/Games/m", "mount -t tmpfs none W/Games/m; echo x >W/Games/m/x"}) {
        SCOPED_TRACE(setUp);
        const Outcome run = Make("S", "W", "new.qmk", setUp);
        EXPECT_EQ(run.status, 1);
        EXPECT_THAT(run.said, testing::StartsWith("make-lagoon: will not use the work folder "));
        EXPECT_THAT(run.said, testing::HasSubstr("W/Games/m, which is mounted from elsewhere"));
        EXPECT_EQ(ReadFolder(user.Path()), before);
    }
    EXPECT_EQ(ReadFolder(user.Path() / "Copy"), ReadFolder(user.Path() / "S"));
}

TEST_F(MakeLagoonTest, ARebuiltPackKeepsThePermissionsOfTheOldOne)
{
    const auto permissions = [&](const char* pack) { return fs::status(user.Path() / pack).permissions(); };
    ASSERT_EQ(Make("S", "W", "game.qmk").status, 0);
    for (const fs::perms kept : {fs::perms::owner_read | fs::perms::owner_write, fs::perms::owner_read}) {
        fs::permissions(user.Path() / "game.qmk", kept);
        ASSERT_EQ(Make("S", "W", "game.qmk").status, 0);
        EXPECT_EQ(permissions("game.qmk"), kept);
    }
    ExpectWhole("game.qmk", "W");

    // Nor may more read the new pack while it is written: a run stopped by the bound of a file's size, past every file
    // of the work folder and short of the pack, leaves what it wrote of it.
    fs::permissions(user.Path() / "game.qmk", fs::perms::owner_read | fs::perms::owner_write);
    uintmax_t largest = 0;
    for (const auto& entry : fs::recursive_directory_iterator(user.Path() / "W"))
        largest = std::max(largest, entry.is_regular_file() ? entry.file_size() : 0);
    const uintmax_t packSize = fs::file_size(user.Path() / "game.qmk");
    ASSERT_LT(largest, packSize);
    const std::string old = ReadText(user / "game.qmk");
    const std::string command = "cd '" + user.Path().string() +
                                "' && prlimit --fsize=" + std::to_string((largest + packSize) / 2) +
                                " '" CORVANE_MAKE_LAGOON "' S W game.qmk >/dev/null 2>&1";
    EXPECT_NE(std::system(command.c_str()), 0);
    size_t parts = 0;
    for (const auto& entry : fs::directory_iterator(user.Path())) {
        if (entry.path().extension() != ".part")
            continue;
        ++parts;
        EXPECT_EQ(entry.status().permissions() & ~(fs::perms::owner_read | fs::perms::owner_write), fs::perms::none)
            << entry.path();
    }
    EXPECT_EQ(parts, 1u);
    EXPECT_EQ(ReadText(user / "game.qmk"), old);
}

TEST_F(MakeLagoonTest, WritesThePackUnderANameOfItsOwnAndNeverThroughALink)
{
    WriteText(user / "out.qmk.part", "mine");
    WriteText(user / "precious.txt", "precious");
    fs::create_symlink("precious.txt", user.Path() / "link.qmk.part");
    for (const char* pack : {"out.qmk", "link.qmk"}) {
        ASSERT_EQ(Make("S", "W", pack).status, 0) << pack;
        ExpectWhole(pack, "W");
    }
    EXPECT_EQ(ReadText(user / "out.qmk.part"), "mine");
    EXPECT_EQ(ReadText(user / "precious.txt"), "precious");
    EXPECT_EQ(fs::read_symlink(user.Path() / "link.qmk.part"), "precious.txt");
}

TEST_F(MakeLagoonTest, ASecondRunIntoTheSameWorkFolderIsRefusedWhileTheFirstMakesItsPack)
{
    std::future<Outcome> first = std::async(std::launch::async, [&] { return Make("S", "W", "first.qmk"); });
    // The first holds the folder once it has made its subfolders.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(user.Path() / "W/Games") &&
           first.wait_for(std::chrono::milliseconds(10)) == std::future_status::timeout)
        ASSERT_LT(std::chrono::steady_clock::now(), deadline);

    const Outcome second = Make("S", "W", "second.qmk");
    EXPECT_EQ(second.status, 1);
    EXPECT_THAT(second.said, testing::HasSubstr("another workshop is making a game in it now"));
    EXPECT_FALSE(fs::exists(user.Path() / "second.qmk"));

    const Outcome made = first.get();
    ASSERT_EQ(made.status, 0) << made.said;
    ExpectWhole("first.qmk", "W");
}

} // namespace
} // namespace Corvane::Testing
