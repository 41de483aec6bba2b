#include "authoring/Workshop.h"

#include "EngineCore/LowLevel/Resource/PakFile.h"
#include "support/TestData.h"

#include <gmock/gmock.h>

#include <map>

namespace Corvane::Authoring {
namespace {

namespace fs = std::filesystem;
using namespace Testing;

using Files = std::map<std::string, std::string>;

// Every file below the folder, by its relative path, with its text.
Files ReadFolder(const fs::path& folder)
{
    Files files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        files[entry.path().lexically_relative(folder).generic_string()] =
            entry.is_regular_file() ? ReadText(entry) : "";
    return files;
}

std::vector<std::string> PackedNames(const fs::path& pack)
{
    EngineCore::PakFile file;
    EXPECT_TRUE(file.Open(EngineCore::String(pack.string())));
    std::vector<std::string> names;
    for (const EngineCore::PakFileEntry& entry : file.GetEntries())
        names.emplace_back(entry.name.CStr());
    std::ranges::sort(names);
    return names;
}

// Runs a workshop in the working folder given, as the build tools do.
class WorkingIn {
public:
    explicit WorkingIn(const fs::path& folder) : m_previous(fs::current_path()) { fs::current_path(folder); }
    WorkingIn(const WorkingIn&) = delete;
    WorkingIn& operator=(const WorkingIn&) = delete;
    ~WorkingIn() { fs::current_path(m_previous); }

private:
    fs::path m_previous;
};

void MakeGame(Workshop& workshop, std::string_view modelName)
{
    workshop.Save(AIModelWriter(modelName).Handler("onInit", "log.message('hello')"));
    workshop.Save(GameWriter{.name = "Game", .userAIModels = {std::string(modelName)}});
}

TEST(Workshop, RefusesAFolderThatItDidNotMakeAndLeavesEveryFileInIt)
{
    const TemporaryFolder user;
    WriteText(user / "Scripts/Boat.lua", "function Boat.onInit()\nend\n");
    WriteText(user / "Scripts/Notes/todo.txt", "sails");
    WriteText(user / "notes.txt", "mine");
    const Files before = ReadFolder(user.Path());
    const WorkingIn working(user.Path() / "Scripts");

    // The scripts' own folder, by its name and as the working folder, the user's folder with the scripts in it, and a
    // file.
    for (const fs::path& work :
         {user.Path() / "Scripts", fs::path("."), fs::path("Notes/.."), fs::path(".."), user.Path() / "notes.txt"}) {
        SCOPED_TRACE(work);
        try {
            Workshop workshop(work);
            ADD_FAILURE() << "the folder was taken";
        } catch (const std::runtime_error& refusal) {
            EXPECT_THAT(refusal.what(), testing::HasSubstr("will not use the work folder"));
            EXPECT_THAT(refusal.what(), testing::HasSubstr("Give a new or empty folder"));
        }
        EXPECT_EQ(ReadFolder(user.Path()), before);
    }
}

TEST(Workshop, TakesANewOrEmptyFolderAndEmptiesItsOwnOnTheNextRun)
{
    const TemporaryFolder scratch;
    fs::create_directories(scratch.Path() / "empty");
    for (const char* name : {"new/work", "empty"}) {
        SCOPED_TRACE(name);
        const fs::path work = scratch.Path() / name;
        {
            Workshop workshop(work);
            MakeGame(workshop, "First");
            workshop.Pack(scratch.Path() / "first.qmk");
        }
        // What the game's own program wrote there goes too.
        WriteText(work / "Extra/data.xml", "<level/>");
        {
            Workshop workshop(work);
            MakeGame(workshop, "Second");
            workshop.Pack(scratch.Path() / "second.qmk");
        }
        EXPECT_TRUE(fs::exists(work / "Resources/AIModels/Second.aim"));
        EXPECT_FALSE(fs::exists(work / "Resources/AIModels/First.aim"));
        EXPECT_FALSE(fs::exists(work / "Extra"));
        EXPECT_THAT(ReadText(work / ".workshop"), testing::HasSubstr("Keep nothing of your own here"));

        // The mark stays out of the pack.
        const std::vector<std::string> packed = PackedNames(scratch.Path() / "second.qmk");
        EXPECT_THAT(packed, testing::Contains("Resources/AIModels/Second.aim"));
        EXPECT_THAT(packed, testing::Not(testing::Contains(testing::HasSubstr("workshop"))));
    }
}

TEST(Workshop, PutsAPackWithoutAFolderInTheWorkingFolderAndReplacesAnOldOne)
{
    const TemporaryFolder scratch;
    WriteText(scratch / "out.qmk", "an old pack");
    const WorkingIn working(scratch.Path());
    {
        Workshop workshop("work");
        MakeGame(workshop, "Main");
        workshop.Pack("out.qmk");
        workshop.Pack("Game/VZRMain.qmk");
    }
    EXPECT_TRUE(fs::is_directory(scratch.Path() / "work/Games"));
    for (const char* pack : {"out.qmk", "Game/VZRMain.qmk"})
        EXPECT_THAT(PackedNames(scratch.Path() / pack), testing::Contains("Resources/AIModels/Main.aim")) << pack;
    EXPECT_FALSE(fs::exists(scratch.Path() / "out.qmk.part"));
}

} // namespace
} // namespace Corvane::Authoring
