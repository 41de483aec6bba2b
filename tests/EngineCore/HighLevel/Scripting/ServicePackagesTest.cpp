#include "ClientCore/Cache/CacheManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/HighLevel/Scripting/Native/AINativeAPI.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"
#include "ScriptFixture.h"

#include <sys/utsname.h>

#include <ctime>
#include <iomanip>
#include <regex>
#include <sstream>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

using LogPackage = ScriptFixture;

TEST_F(LogPackage, JoinsItsValuesIntoOneBoundedLine)
{
    Run("local long = string.rep('x', 600) "
        "log.warning('100%s') log.error('a', 1.5, true, nil, {}, application.getCurrentUserScene()) "
        "log.warning(long) log.warning(long, '.') log.warning(long, long, long, long, long)");
    EXPECT_THAT(log.Problems(), testing::ElementsAre("100%s", "a1.5truenilLevel", std::string(600, 'x'),
                                                     std::string(512, 'x') + '.', std::string(2047, 'x')));
}

TEST_F(LogPackage, NamesAnObjectWithoutAModelByItsIdentifier)
{
    std::ostringstream expected;
    expected << "0x" << std::hex << std::setw(8) << std::setfill('0') << Spawn().GetID() << "|12";
    Run("log.message(scene.getObjectAt(application.getCurrentUserScene(), 0), '|', 12)");
    EXPECT_THAT(log.Messages(), testing::Contains(expected.str()));
}

using SystemPackage = ScriptFixture;

TEST_F(SystemPackage, ListsFilesAndFoldersInDescendingOrder)
{
    for (const std::string name : {"a.txt", "b.png", "c/file", "d/file", "e.jpeg"})
        WriteText(home / ("files/" + name), "");
    const auto find = [&](const std::string& function, const std::string& filter) {
        return "table.empty(list) or system." + function + "(list, '" + home / "files" + "', '" + filter +
               "'), table.getRangeAt(list, 0, 9)";
    };
    Expect({
        {find("findFiles", "*"), "true,e.jpeg,d,c,b.png,a.txt"},
        {find("findFiles", "*.txt"), "true,a.txt"},
        {find("findFiles", "*.jpeg"), "false"},
        {find("findDirectories", ""), "true,d,c"},
        {"system.findFiles(map, '" + home / "files" + "', '*')", "false"},
    });
}

TEST_F(SystemPackage, TellsTheTimeAndKnowsNoPlaceUntilAsked)
{
    EXPECT_NEAR(std::stod(Evaluate("system.getUnixTimestampString()")), double(std::time(nullptr)), 60.0);
    Expect({
        {"system.getLastKnownHeading(), system.getLastKnownTrueHeading(), system.getLastKnownLocation()",
         "-1,-1,0,0,0"},
        {"system.getOSType(), system.getClientType(), system.getSupportedScreenResolutionAt(9)", "7,0,nil,nil"},
    });
}

// A Linux release such as "6.12.0-1-amd64" has numbers of any width, and more behind them.
TEST_F(SystemPackage, ReadsUpToThreeNumbersOfTheOSVersion)
{
    utsname names{};
    ASSERT_EQ(uname(&names), 0);
    std::cmatch numbers;
    ASSERT_TRUE(std::regex_search(names.release, numbers, std::regex(R"(^(\d+)(?:\.(\d+))?(?:\.(\d+))?)")));
    const auto number = [&](int i) { return numbers[i].matched ? std::to_string(std::stoul(numbers[i])) : "0"; };
    EXPECT_EQ(Evaluate("system.getOSVersion()"), number(1) + ',' + number(2) + ',' + number(3));
}

TEST_F(SystemPackage, CountsMonthsAndWeekdaysFromZero)
{
    const auto describe = [] {
        const std::time_t now = std::time(nullptr);
        const std::tm local = *std::localtime(&now);
        return std::string(String::Format("%d,%d,%d,%d,%d", 1900 + local.tm_year, local.tm_mon, local.tm_mday,
                                          local.tm_wday, 60 * local.tm_hour + local.tm_min)
                               .View());
    };
    const std::string before = describe();
    const std::string told = Evaluate("system.getYear(), system.getMonth(), system.getDayOfMonth(), "
                                      "system.getDayOfWeek(), math.floor(system.getTimeOfDay() / 60)");
    EXPECT_THAT(told, testing::AnyOf(before, describe()));
}

TEST_F(SystemPackage, AnswersAsADeviceWithoutSensorsOrAClientWould)
{
    Run("system.setClipboardText('kept') system.setClipboardText('') system.setClipboardText()");
    Expect({
        {"system.getClipboardText(), system.getPicturesDirectory(), system.hasPersistentStorageManager()",
         "kept,,false"},
        {"system.enableHeadingUpdates(true), system.areHeadingUpdatesEnabled()", "false,false"},
        {"system.launch('a', 'none'), system.isInstalled('a'), system.getInstallationStatus('a')", "false,false,0"},
    });
    EXPECT_EQ(log.Problems(),
              (LogCapture::Lines{"Pack install system not available...", "(the last line came 2 times more)"}));
}

using InputPackage = ScriptFixture;

TEST_F(InputPackage, OnlyALocalUserDrivesTheVirtualMouse)
{
    game->CreatePlayer(4)->SetLocal(false);
    const INPDevice& device = *kernel.GetINPDevice();
    const auto drive = [&](const std::string& user) {
        return Run("local who = " + user +
                   " input.setVirtualMousePosition(who, 0.25, -3) input.setVirtualMouseButtonDown(who, 256 + 2, true) "
                   "probe.trace(input.enableVirtualMouse(who, true), input.enableMultiTouch(who, true), "
                   "input.getJoypadType(who, 256), input.getJoypadType(who, 1))");
    };
    EXPECT_EQ(drive("application.getUser(4)"), "false,false,0,0");
    EXPECT_FALSE(device.IsVirtualMouseEnabled() || device.IsMultiTouchEnabled());

    EXPECT_EQ(drive("me"), "true,true,3,0");
    EXPECT_EQ(device.GetMousePosition(), Vector2(0.25f, -3));
    EXPECT_TRUE(device.IsMouseButtonDown(2) && device.IsMultiTouchEnabled());

    EXPECT_EQ(Evaluate("input.enableVirtualMouse(me, false)"), "true");
    EXPECT_FALSE(device.IsMouseButtonDown(2));
}

using CachePackage = ScriptFixture;

TEST_F(CachePackage, PassesOnTheHeaderAndStreamsOnlyMovies)
{
    std::vector<std::string> requests;
    kernel.SetAddFileCallback(
        {[](const String& name, const String& uri, const String& header, bool stream, void* list) {
             static_cast<std::vector<std::string>*>(list)->emplace_back(
                 (name + '|' + uri + '|' + header + (stream ? "|stream" : "")).View());
         },
         &requests});
    Run("cache.addFile('a.txt', 'one') cache.addFile('b.scn', 'two', 'x=1') cache.addFile('short', 'three') "
        "cache.addStreamFile('c.txt', 'four') cache.addStreamFile('d.ogg', 'five')");
    EXPECT_THAT(requests, testing::ElementsAre("a.txt|one|", "Scenes/b.scn|two|x=1", "c.txt|four|",
                                               "Resources/Movies/d.ogg|five||stream"));
    EXPECT_EQ(Evaluate("cache.getFileStatus('a.txt')"), "-1");
    EXPECT_THAT(log.Problems(),
                testing::ElementsAre("Cache : invalid file name ( 'short' ) : format must be 'filename.ext'",
                                     "Cache system not available..."));
}

TEST_F(CachePackage, ReadsAWholeFileForScriptsAndPlugIns)
{
    const std::string content("two\0\nlines", 10);
    const std::string path = home / "notes.txt";
    WriteText(path, content);
    EXPECT_EQ(
        Evaluate("string.len(cache.getFileContentAsString('" + path + "')), cache.getFileContentAsString('no.txt')"),
        "10,");

    std::string memory(content.size(), '?');
    const VZRX::AIVariable arguments[] = {path.c_str(), VZRX::AIVariable::FromHandle(uintptr_t(memory.data()))};
    VZRX::AIVariable result;
    ASSERT_EQ(kernel.GetNativeAPI()->FindFunction(Crc32::Compute("cache.copyFileIntoMemory"))(2, arguments, &result),
              1);
    EXPECT_TRUE(result.boolean);
    EXPECT_EQ(memory, content);

    // A script's handle would be taken for an address.
    EXPECT_EQ(Evaluate("cache.copyFileIntoMemory, cache.storeFileFromMemory"), "nil,nil");
}

// A plug-in's bytes that the cache keeps in memory count for the scripts: past their bound the store is refused and
// told, and the file keeps what it had.
TEST_F(CachePackage, StoresAPlugInsBytesOnlyWithinTheScriptsBound)
{
    ClientCore::NetworkManager network;
    ClientCore::CacheManager cache;
    cache.Init(network, kernel);
    cache.SetApplication("Game");
    const auto store = [&](const char* name, std::string& bytes) {
        const VZRX::AIVariable arguments[] = {name, VZRX::AIVariable::FromHandle(uintptr_t(bytes.data())),
                                              float(bytes.size())};
        VZRX::AIVariable result;
        EXPECT_EQ(
            kernel.GetNativeAPI()->FindFunction(Crc32::Compute("cache.storeFileFromMemory"))(3, arguments, &result), 1);
        return result.boolean;
    };
    std::string first(1000, 'a'), second(3000, 'b');
    const size_t before = ScriptMemory::GetValueBytes();
    ASSERT_TRUE(store("temp/plugin.dat", first));
    EXPECT_EQ(ScriptMemory::GetValueBytes() - before, 1000u);
    {
        ScriptMemory::CountValues(int64_t(ScriptMemory::kValueBound));
        EXPECT_FALSE(store("temp/plugin.dat", second));
        EXPECT_FALSE(store("temp/other.dat", second));
        ScriptMemory::CountValues(-int64_t(ScriptMemory::kValueBound));
    }
    EXPECT_THAT(log.Problems(), testing::ElementsAre(testing::HasSubstr("A plug-in's call : not enough memory")));
    EXPECT_EQ(ScriptMemory::GetValueBytes() - before, 1000u);
    EXPECT_EQ(kernel.GetCacheFileStatus("temp/other.dat"), -1.0f);
    EXPECT_TRUE(store("temp/plugin.dat", second));
    EXPECT_EQ(ScriptMemory::GetValueBytes() - before, 3000u);
}

} // namespace
} // namespace Corvane::Testing
