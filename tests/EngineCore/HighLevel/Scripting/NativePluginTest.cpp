#include "EngineCore/HighLevel/Scripting/Native/NativeValues.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"
#include "EngineCore/LowLevel/Resource/PluginExtractor.h"
#include "ScriptFixture.h"
#include "authoring/PackWriter.h"

#include <atomic>
#include <dlfcn.h>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <sys/stat.h>

namespace {

// Runs once when armed, at the next call of the loader: after the engine has read and checked a library, before it is
// mapped. Other threads may call the loader too.
std::function<void()> beforeNextLoad;
std::atomic<bool> beforeNextLoadIsArmed;

} // namespace

// The loader's entry, taken over in this program, which the engine's calls reach first.
extern "C" void* dlopen(const char* file, int mode) noexcept
{
    static const auto next = reinterpret_cast<void* (*)(const char*, int)>(dlsym(RTLD_NEXT, "dlopen"));
    if (beforeNextLoadIsArmed.exchange(false))
        beforeNextLoad();
    return next(file, mode);
}

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

class NativePlugin : public ScriptFixture {
protected:
    std::string Register(const std::string& path)
    {
        return Evaluate("application.registerNativePlugin('" + path + "')");
    }

    // Opens a pack that carries the library as the plug-in of that name, which extracts it, as the client does. Gives
    // the library's path within the game's plug-in folder.
    std::string Carry(const std::string& name, const Bytes& library)
    {
        const std::string contents = "Plugins/" + name + "/Contents/";
        EXPECT_TRUE(Authoring::PackWriter()
                        .Add(contents + "Manifest.xml", "<manifest></manifest>\n")
                        .Add(contents + std::string(kPluginPlatformName) + "/" + name + ".so", library)
                        .Save(home / "carrier.stk"));
        String folder(home / "");
        EXPECT_TRUE(PakFile().Open(String(home / "carrier.stk"), {.pluginFolder = &folder}));
        game->SetPluginFolder(folder);
        return name + "/Contents/" + std::string(kPluginPlatformName) + "/" + name + ".so";
    }

    std::filesystem::path PluginFolder() const { return game->GetPluginFolder().CStr(); }
};

TEST_F(NativePlugin, IsCalledFromLuaAndCallsTwins)
{
    ASSERT_EQ(Register(Carry("Sample", ReadBytes(CURRENT_PLUGIN))), "true");
    Expect({
        {"sample.kAnswer, sample.kName", "42,sample"},
        {"sample.echo(1.5, 'text', false, nil, me, {})", "1.5,text,false,nil,handle,nil"},
        {"sample.call('math.vectorAdd', 1, 2, 3, '10 ', '20x')", "11,2,3"},
        {"sample.call('string.upper', 1e10)", "1E+10"},
        {"sample.call('string.encodeBase64', '4d61', 0)", "TWE="},
        {"sample.call('user.isLocal', sample.call('application.getCurrentUser'))", "true"},
        {"sample.call('user.isLocal', 1)", "false"},
        {"sample.call('system.getLanguage')", "missing"}, // hidden
        {"sample.call('math.nothing')", "missing"},
    });
}

TEST_F(NativePlugin, ThatTheGameFileNamesIsLoadedAtEveryStart)
{
    Carry("Sample", ReadBytes(CURRENT_PLUGIN));
    const Authoring::GameWriter file{.name = "Extended", .nativePlugins = {"Sample"}};
    WriteText(home / file.GetPath(), file.Build());
    game = kernel.GetGameFactory()->CreateGame(file.name);

    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(game->Start());
        EXPECT_EQ(RunScript("probe.trace(sample.call('math.abs', -3))"), "3");
        game->Stop();
    }
    EXPECT_TRUE(NativePlugins::GetLibraryPath(game->GetPluginFolder(), "../Sample").IsEmpty());
}

TEST_F(NativePlugin, OnlyFromWhatTheGamesPacksCarryAndWithNothingMappedOtherwise)
{
    const std::string carried = Carry("Sample", ReadBytes(CURRENT_PLUGIN));
    const std::filesystem::path folder = PluginFolder();
    // Inside the folder, but not put there by a pack: copied in by hand, or written over a carried library.
    WriteBytes(folder / "Planted.so", ReadBytes(CURRENT_PLUGIN));
    const std::string overwritten = Carry("Future", ReadBytes(FUTURE_PLUGIN));
    WriteBytes(folder / overwritten, ReadBytes(CURRENT_PLUGIN));
    // A folder whose name begins with the plug-in folder's, and a link from inside it to a library outside.
    const std::filesystem::path sibling = folder.parent_path().string() + "Extra/Sample.so";
    WriteBytes(sibling, ReadBytes(CURRENT_PLUGIN));
    std::filesystem::create_symlink(sibling, folder / "Link.so");

    unsetenv("CORVANE_MAPPED_PLUGINS");
    const std::string outside[] = {
        CURRENT_PLUGIN,
        std::filesystem::relative(CURRENT_PLUGIN),         // as from the working folder
        std::filesystem::relative(CURRENT_PLUGIN, folder), // up and out of the plug-in folder
        sibling,
        "Link.so",
        "Sample",
        "Planted.so",
        overwritten,
    };
    for (const std::string& path : outside) {
        log.Clear();
        EXPECT_EQ(Register(path), "false") << path;
        EXPECT_THAT(log.Problems(), testing::ElementsAre(testing::HasSubstr(path)));
    }
    EXPECT_EQ(getenv("CORVANE_MAPPED_PLUGINS"), nullptr);
    EXPECT_EQ(dlopen(CURRENT_PLUGIN, RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_EQ(Evaluate("sample"), "nil");

    // Named by its path in the folder, or in full: the second time it is the library already loaded.
    EXPECT_EQ(Register(carried), "true");
    EXPECT_STREQ(getenv("CORVANE_MAPPED_PLUGINS"), "sample;");
    EXPECT_EQ(Register(folder / carried), "true");
    EXPECT_STREQ(getenv("CORVANE_MAPPED_PLUGINS"), "sample;");
    EXPECT_EQ(Evaluate("sample.kAnswer"), "42");
}

TEST_F(NativePlugin, IsOneLibraryForEachFileWhateverItsBytes)
{
    const std::string carried = Carry("Sample", ReadBytes(CURRENT_PLUGIN));
    const std::string twin = Carry("Twin", ReadBytes(CURRENT_PLUGIN));

    unsetenv("CORVANE_MAPPED_PLUGINS");
    EXPECT_EQ(Register(carried), "true");
    EXPECT_EQ(Register(PluginFolder() / carried), "true");
    EXPECT_STREQ(getenv("CORVANE_MAPPED_PLUGINS"), "sample;");
    EXPECT_EQ(Register(twin), "true");
    EXPECT_STREQ(getenv("CORVANE_MAPPED_PLUGINS"), "sample;sample;");
}

TEST_F(NativePlugin, ThatTheGameFileNamesEachBringTheirOwnPackageInAnyOrder)
{
    Carry("Sample", ReadBytes(CURRENT_PLUGIN));
    Carry("Second", ReadBytes(SECOND_PLUGIN));
    Carry("Future", ReadBytes(FUTURE_PLUGIN));

    const std::vector<std::vector<std::string>> orders = {
        {"Sample", "Second"},           {"Second", "Sample"},           {"Future", "Sample", "Second"},
        {"Sample", "Future", "Second"}, {"Second", "Sample", "Future"},
    };
    for (const std::vector<std::string>& order : orders) {
        const std::string names = testing::PrintToString(order);
        const Authoring::GameWriter file{.name = "Extended" + std::to_string(&order - orders.data()),
                                         .nativePlugins = order};
        WriteText(home / file.GetPath(), file.Build());
        game = kernel.GetGameFactory()->CreateGame(file.name);
        log.Clear();
        ASSERT_TRUE(game->Start()) << names;
        EXPECT_EQ(RunScript("probe.trace(sample.kName, second.kName, sample.echo(1), second.echo(2), future)"),
                  "sample,second,1,2,nil")
            << names;
        if (std::ranges::count(order, "Future"))
            EXPECT_THAT(log.Problems(), testing::Contains(testing::AllOf(testing::HasSubstr("Future"),
                                                                         testing::HasSubstr("another version"))))
                << names;
        else
            EXPECT_THAT(log.Problems(), testing::IsEmpty()) << names;
        game->Stop();
    }
}

// The copies of the library that the process maps, and the descriptors that it holds of them.
std::pair<size_t, size_t> CountCopies(const std::string& name)
{
    std::set<std::string> mapped;
    std::istringstream maps(ReadText("/proc/self/maps"));
    for (std::string line; std::getline(maps, line);) {
        if (line.find("/memfd:" + name + " ") == line.npos)
            continue;
        std::istringstream fields(line);
        std::string inode;
        for (int field = 0; field < 5; ++field) // the inode is the fifth
            fields >> inode;
        mapped.insert(inode);
    }
    size_t held = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code error;
        held += std::filesystem::read_symlink(entry.path(), error).string().starts_with("/memfd:" + name + " ");
    }
    return {mapped.size(), held};
}

TEST_F(NativePlugin, ThatTheLoaderKeepsAfterItsGameStopsIsNotTakenForTheNextOne)
{
    Carry("Resident", ReadBytes(RESIDENT_PLUGIN));
    Carry("Second", ReadBytes(SECOND_PLUGIN));

    const std::pair<std::string, std::string> games[] = {
        {"Resident", "resident,nil"},
        {"Second", "nil,second"},
        {"Resident", "resident,nil"},
    };
    for (const auto& [plugin, packages] : games) {
        const Authoring::GameWriter file{.name = "With" + plugin, .nativePlugins = {plugin}};
        WriteText(home / file.GetPath(), file.Build());
        game = kernel.GetGameFactory()->CreateGame(file.name);
        ASSERT_TRUE(game->Start());
        EXPECT_EQ(RunScript("probe.trace(resident and resident.kName, second and second.kName)"), packages) << plugin;
        game->Stop();
        // Kept, as its unique symbol asks, and only once: a restart leaves no other copy mapped or held open.
        EXPECT_EQ(CountCopies("Resident.so"), (std::pair<size_t, size_t>(1, 1))) << plugin;
    }
}

TEST_F(NativePlugin, IsMappedFromTheBytesThatWereCheckedWhateverIsWrittenOverItsFile)
{
    const std::string carried = Carry("Sample", ReadBytes(CURRENT_PLUGIN));
    const std::filesystem::path file = PluginFolder() / carried;
    // In place, as another process that may write to the folder could.
    const auto writeOver = [&](const Bytes& bytes) {
        struct stat before {
        }, after{};
        stat(file.c_str(), &before);
        std::ofstream(file, std::ios::binary | std::ios::trunc)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        ASSERT_EQ(stat(file.c_str(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(uintmax_t(after.st_size), bytes.size());
    };

    unsetenv("CORVANE_MAPPED_PLUGINS");
    beforeNextLoad = [&] { writeOver(ReadBytes(SECOND_PLUGIN)); };
    beforeNextLoadIsArmed = true;
    EXPECT_EQ(Register(carried), "true");
    EXPECT_FALSE(beforeNextLoadIsArmed); // it was written over
    EXPECT_STREQ(getenv("CORVANE_MAPPED_PLUGINS"), "sample;");
    EXPECT_EQ(Evaluate("sample.kName, second"), "sample,nil");

    // While the library runs, nothing of its file is code any more.
    writeOver(Bytes(ReadBytes(CURRENT_PLUGIN).size(), 0));
    Expect({
        {"sample.echo(1.5, 'text')", "1.5,text"},
        {"sample.call('math.abs', -3)", "3"},
    });
    EXPECT_STREQ(getenv("CORVANE_MAPPED_PLUGINS"), "sample;");
}

TEST_F(NativePlugin, OfAnotherVersionOrNoLibraryAtAllIsRefused)
{
    const std::string future = Carry("Future", ReadBytes(FUTURE_PLUGIN));
    WriteText(PluginFolder() / "text.so", "no library");
    for (const std::string& path : {future, std::string("text.so"), std::string("missing.so")}) {
        log.Clear();
        EXPECT_EQ(Register(path), "false");
        EXPECT_THAT(log.Problems(), testing::ElementsAre(testing::HasSubstr(path)));
    }
    EXPECT_EQ(Evaluate("future"), "nil");
}

TEST(NativeStringRing, KeepsRecentTextsWhileItWrapsAndRefusesOneThatIsTooLarge)
{
    constexpr size_t kRingSize = 512 * 1024;
    std::string previous = "first";
    const char* previousCopy = VZRX::CopyBytesToPool(previous);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string text(kRingSize / 5, letter);
        const char* copy = VZRX::CopyBytesToPool(text);
        ASSERT_TRUE(copy == text && previousCopy == previous) << letter;
        previous = text;
        previousCopy = copy;
    }

    LogCapture log;
    EXPECT_NE(VZRX::CopyBytesToPool(std::string(kRingSize - 1, 'x')), nullptr);
    EXPECT_EQ(VZRX::CopyBytesToPool(std::string(kRingSize, 'x')), nullptr);
    EXPECT_EQ(log.Problems().size(), 1u);
}

} // namespace
} // namespace Corvane::Testing
