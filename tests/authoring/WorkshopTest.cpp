#include "authoring/Workshop.h"

#include "EngineCore/LowLevel/Resource/PakFile.h"
#include "authoring/PackWriter.h"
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

// What a workshop made in its folder, which its pack is to hold.
std::vector<std::string> MadeFiles(const fs::path& work)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(work))
        if (entry.is_regular_file() && entry.path().filename() != ".workshop")
            names.push_back(entry.path().lexically_relative(work).generic_string());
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

// A pack as the runtime reads one, with one file in it.
void WriteOldPack(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    ASSERT_TRUE(PackWriter().Add("Games/Old.gam", "an old game").Save(path));
}

TEST(Workshop, PutsAPackWithoutAFolderInTheWorkingFolderAndReplacesAnOldOne)
{
    const TemporaryFolder scratch;
    WriteOldPack(scratch.Path() / "out.qmk");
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

// What a user had there, refused in every way before anything was changed: the old packs are whole too.
TEST(Workshop, RefusesPathsThatOverlapAndAPackThatWouldReplaceAnotherFileBeforeItChangesAnything)
{
    const TemporaryFolder user;
    const auto at = [&](std::string_view name) { return user.Path() / name; };
    {
        Workshop workshop(at("Work"));
        MakeGame(workshop, "Main");
        workshop.Pack(at("old.qmk"));
    }
    // Another game's work folder, which its next run empties.
    {
        Workshop other(at("Other"));
    }
    WriteText(at("Scripts/Boat.lua"), "function Boat.onInit()\nend\n");
    WriteText(at("Work/Moved/Boat.lua"), "function Boat.onInit()\nend\n");
    fs::copy_file(at("old.qmk"), at("Work/game.qmk"));
    WriteText(at("mine.txt"), "mine");
    WriteText(at("short.qmk"), "PK");
    fs::create_directories(at("Folder"));
    fs::create_directory_symlink("Work", at("ToWork"));
    fs::create_directory_symlink("Scripts", at("ToScripts"));
    fs::create_directory_symlink("../Scripts", at("Work/ToScripts")); // which emptying the folder would remove
    fs::create_symlink("mine.txt", at("mine.qmk"));
    fs::create_symlink("nowhere", at("dangling.qmk"));
    const Files before = ReadFolder(user.Path());

    struct Case {
        const char* work;
        const char* source;
        const char* pack;
        const char* why;
    };
    const Case cases[] = {
        {"Work", "Work/Moved", "new.qmk", "it holds"},
        {"Work", "ToWork/Moved", "new.qmk", "it holds"},
        {"ToWork", "Work/Moved", "new.qmk", "it holds"},
        {"Work", "Work/ToScripts", "new.qmk", "it holds"},
        {".", "Scripts", "new.qmk", "it holds"},
        {"Scripts/Work", "Scripts", "new.qmk", "it lies in Scripts"},
        {"ToScripts/Work", "Scripts", "new.qmk", "it lies in Scripts"},
        {"Work", "Scripts", "Work/game.qmk", "it lies in the work folder"},
        {"Work", "Scripts", "ToWork/game.qmk", "it lies in the work folder"},
        {"Work", "Scripts", "Work/New/game.qmk", "it lies in the work folder"},
        {"Work", "Scripts", "Work", "it lies in the work folder"},
        {"Work", "Scripts", "Other/game.qmk", "a work folder that a workshop empties"},
        {"Work", "Scripts", "Other/New/game.qmk", "a work folder that a workshop empties"},
        {"Work", "Scripts", "Scripts/game.qmk", "it lies in Scripts"},
        {"Work", "Scripts", "ToScripts/Boat.lua", "it lies in Scripts"},
        {"Work", "Scripts", "mine.txt", "is not a pack"},
        {"Work", "Scripts", "mine.qmk", "is not a pack"},
        {"Work", "Scripts", "short.qmk", "is not a pack"},
        {"Work", "Scripts", "Folder", "it is a folder"},
        {"Work", "Scripts", "dangling.qmk", "it is not a plain file"},
    };
    const WorkingIn working(user.Path());
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.work) + " " + test.source + " " + test.pack);
        try {
            Workshop workshop(test.work, {.sources = {test.source}, .packs = {test.pack}});
            ADD_FAILURE() << "the paths were taken";
        } catch (const std::runtime_error& refusal) {
            EXPECT_THAT(refusal.what(), testing::HasSubstr(test.why));
        }
        EXPECT_EQ(ReadFolder(user.Path()), before);
    }

    // A pack named only when it is made.
    Workshop workshop("Work", {.sources = {"Scripts"}, .packs = {}});
    MakeGame(workshop, "Main");
    for (const char* pack : {"mine.txt", "Scripts/game.qmk", "ToWork/game.qmk"}) {
        SCOPED_TRACE(pack);
        EXPECT_THROW(workshop.Pack(pack), std::runtime_error);
    }
    EXPECT_EQ(ReadText(at("mine.txt")), "mine");
    EXPECT_FALSE(fs::exists(at("Scripts/game.qmk")));
    EXPECT_EQ(ReadText(at("old.qmk")), before.at("old.qmk"));
}

TEST(Workshop, WritesAPackUnderANameOfItsOwnBesideItAndNeverThroughALink)
{
    const TemporaryFolder user;
    const auto at = [&](std::string_view name) { return user.Path() / name; };
    WriteText(at("out.qmk.part"), "mine");
    WriteText(at("precious.txt"), "precious");
    fs::create_symlink("precious.txt", at("link.qmk.part"));
    WriteText(at(".link.qmk.part"), "mine too");
    WriteOldPack(at("Packs/real.qmk"));
    fs::create_symlink("Packs/real.qmk", at("linked.qmk"));
    const WorkingIn working(user.Path());
    {
        Workshop workshop("Work");
        MakeGame(workshop, "Main");
        for (const char* pack : {"out.qmk", "link.qmk", "linked.qmk", "New/Deeper/game.qmk"})
            workshop.Pack(pack);
    }
    EXPECT_EQ(ReadText(at("out.qmk.part")), "mine");
    EXPECT_EQ(ReadText(at("precious.txt")), "precious");
    EXPECT_EQ(ReadText(at(".link.qmk.part")), "mine too");
    EXPECT_EQ(fs::read_symlink(at("link.qmk.part")), "precious.txt");
    // The pack that the link names is made anew, and the link stays.
    EXPECT_EQ(fs::read_symlink(at("linked.qmk")), "Packs/real.qmk");
    const std::vector<std::string> made = MadeFiles(at("Work"));
    EXPECT_THAT(made, testing::Contains("Resources/AIModels/Main.aim"));
    for (const char* pack : {"out.qmk", "link.qmk", "Packs/real.qmk", "New/Deeper/game.qmk"})
        EXPECT_EQ(PackedNames(at(pack)), made) << pack;

    // Nothing is left beside them.
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(user.Path()))
        if (!entry.path().lexically_relative(user.Path()).string().starts_with("Work"))
            names.push_back(entry.path().lexically_relative(user.Path()).generic_string());
    std::ranges::sort(names);
    EXPECT_THAT(names, testing::ElementsAre(".link.qmk.part", "New", "New/Deeper", "New/Deeper/game.qmk", "Packs",
                                            "Packs/real.qmk", "link.qmk", "link.qmk.part", "linked.qmk", "out.qmk",
                                            "out.qmk.part", "precious.txt"));
}

TEST(Workshop, HoldsItsFolderSoThatASecondWorkshopIsRefusedUntilTheFirstIsDone)
{
    const TemporaryFolder scratch;
    const fs::path work = scratch.Path() / "work";
    {
        Workshop first(work);
        MakeGame(first, "First");
        const Files made = ReadFolder(work);
        try {
            Workshop second(work);
            ADD_FAILURE() << "the folder was taken twice";
        } catch (const std::runtime_error& refusal) {
            EXPECT_THAT(refusal.what(), testing::HasSubstr("another workshop is making a game in it"));
        }
        EXPECT_EQ(ReadFolder(work), made);
        first.Pack(scratch.Path() / "first.qmk");
        EXPECT_THAT(MadeFiles(work), testing::Contains("Resources/AIModels/First.aim"));
        EXPECT_EQ(PackedNames(scratch.Path() / "first.qmk"), MadeFiles(work));
    }
    Workshop third(work);
    EXPECT_FALSE(fs::exists(work / "Resources/AIModels/First.aim"));
}

} // namespace
} // namespace Corvane::Authoring
