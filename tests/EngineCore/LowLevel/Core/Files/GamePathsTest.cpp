#include "EngineCore/LowLevel/Core/Files/GamePaths.h"

#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

constexpr auto Read = PathUse::Read;
constexpr auto Write = PathUse::Write;

// A home with its saves and links, the folder of the packs beside it, and the rest of the user's files.
class GamePaths : public testing::Test {
protected:
    GamePaths()
    {
        for (const char* folder : {"home/Saves", "packs", "outside"})
            fs::create_directories(root.Path() / folder);
        WriteText(root / "home/in.txt", "home");
        WriteText(root / "packs/beside.txt", "pack");
        WriteText(root / "outside/secret.txt", "the user's");
        fs::create_directory_symlink(root / "outside", root / "home/out");
        fs::create_symlink(root / "outside/new.txt", root / "home/dangling");
        fs::create_directory_symlink(root / "home/Saves", root / "home/alias");
        fs::create_directory_symlink(root / "packs", root / "home/toPacks");
        fs::create_directory_symlink(root / "home", root / "homeLink");
    }

    std::optional<std::string> Resolve(std::string_view path, PathUse use, std::string_view packs = "packs/",
                                       std::string_view home = "home/", std::span<const String> engineOwn = {}) const
    {
        const std::string homeFolder = root / home;
        const std::string packFolder = packs.empty() ? "" : root / packs;
        const std::optional<String> resolved = ResolveGamePath(path, use, {homeFolder, packFolder, engineOwn});
        return resolved ? std::optional(std::string(resolved->View())) : std::nullopt;
    }

    TemporaryFolder root;
};

TEST_F(GamePaths, APathLiesInTheHomeOrIsReadBesideThePacks)
{
    const std::string home = root / "home/";
    const std::string packs = root / "packs/";
    const std::tuple<std::string, PathUse, std::string> cases[] = {
        {"in.txt", Read, home + "in.txt"},
        {"file://in.txt", Read, home + "in.txt"},
        {"file://" + home + "in.txt", Read, home + "in.txt"},
        {"./Saves//../in.txt", Read, home + "in.txt"},
        {"../home/in.txt", Read, home + "in.txt"},
        {"Saves/new.xml", Write, home + "Saves/new.xml"},
        {"Saves/new/deeper.xml", Write, home + "Saves/new/deeper.xml"},
        {"alias/new.xml", Write, home + "Saves/new.xml"},
        {"missing.txt", Read, home + "missing.txt"},
        {"beside.txt", Read, packs + "beside.txt"},
        {"beside.txt", Write, home + "beside.txt"},
        {packs + "beside.txt", Read, packs + "beside.txt"},
        {"toPacks/beside.txt", Read, packs + "beside.txt"},
        {home, Read, home},
    };
    for (const auto& [path, use, expected] : cases) {
        SCOPED_TRACE(path + (use == Write ? " to write" : " to read"));
        EXPECT_EQ(Resolve(path, use), expected);
    }
    EXPECT_EQ(Resolve("beside.txt", Read, ""), home + "beside.txt");
    // The packs and the cache know their files by the home as the engine was given it.
    EXPECT_EQ(Resolve("in.txt", Read, "packs/", "homeLink/"), root / "homeLink/in.txt");
}

TEST_F(GamePaths, NothingElseOfTheUsersIsReachedByAnyRoad)
{
    const std::string secret = root / "outside/secret.txt";
    const std::pair<std::string, PathUse> cases[] = {
        {secret, Read},
        {"file://" + secret, Read},
        {"../outside/secret.txt", Read},
        {"file://../outside/new.txt", Write},
        {"Saves/../../outside/secret.txt", Read},
        {"out/secret.txt", Read},
        {"out/new.txt", Write},
        {"out", Read},
        {"dangling", Write},            // a link to a file that writing would create outside
        {"Saves/no/../../../x", Write}, // climbing out of what does not exist yet
        {"../packs/beside.txt", Write},
        {"toPacks/new.txt", Write},
        {root / "packs/beside.txt", Write},
        {"/", Read},
        {"/etc/hostname", Read},
        {"", Read},
        {"file://", Read},
        {std::string("in.txt\0/../../outside", 21), Read},
    };
    for (const auto& [path, use] : cases) {
        SCOPED_TRACE(path + (use == Write ? " to write" : " to read"));
        EXPECT_EQ(Resolve(path, use), std::nullopt);
    }
    EXPECT_EQ(Resolve("in.txt", Read, "", "nowhere/"), std::nullopt);
}

TEST_F(GamePaths, TheEnginesOwnFilesAreReadButNeverWritten)
{
    const std::string home = root / "home/";
    WriteText(home + "VZRClient.cfg", "RenderLevel=2\n");
    fs::create_directories(home + "Cache");
    // As the engine names them: doubled slashes, folders with their final one, a folder yet to be made.
    const String engineOwn[] = {String(home + "/VZRClient.cfg"), String(home + "Cache/"), String(home + "Plugins/")};
    const auto resolve = [&](std::string_view path, PathUse use, std::string_view homeFolder = "home/") {
        return Resolve(path, use, "packs/", homeFolder, engineOwn);
    };

    for (const std::string& path :
         {std::string("VZRClient.cfg"), "file://" + home + "VZRClient.cfg", std::string("Saves/../VZRClient.cfg"),
          std::string("alias/../VZRClient.cfg"), std::string("Cache"), std::string("Cache/0123456789abcdef1"),
          std::string("Plugins/Native/Contents/Linux/libnative.so")}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(resolve(path, Write), std::nullopt);
        EXPECT_EQ(resolve(path, Write, "homeLink/"), std::nullopt);
    }
    for (const char* path : {"VZRClient.cfg.old", "Cached.txt", "Plugins.txt", "Saves/VZRClient.cfg"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(resolve(path, Write), home + path);
    }
    EXPECT_EQ(resolve("VZRClient.cfg", Read), home + "VZRClient.cfg");
}

TEST(GameNames, StayInTheirFolderWithoutAnyPartThatClimbs)
{
    LogCapture log;
    for (const char* name : {"Rock", "Cars/Wheel", "..Rock", "Rock..", "./Rock", "Cars/.hidden/Wheel"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(CheckNameStaysInFolder(name, "Resource"));
    }
    EXPECT_THAT(log.Problems(), testing::IsEmpty());

    for (const std::string_view name : std::initializer_list<std::string_view>{
             "..", "../Rock", "Cars/../../Rock", "Cars/..", "/etc/Rock", std::string_view("Rock\0/../..", 11)}) {
        SCOPED_TRACE(name);
        log.Clear();
        EXPECT_FALSE(CheckNameStaysInFolder(name, "Scene"));
        EXPECT_THAT(log.Problems(), testing::ElementsAre(testing::HasSubstr("leads out of its folder")));
    }
}

} // namespace
} // namespace Corvane::EngineCore
