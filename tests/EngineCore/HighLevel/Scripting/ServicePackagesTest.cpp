#include "EngineCore/HighLevel/Scripting/Native/AINativeAPI.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "ScriptFixture.h"

#include <ctime>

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

using CachePackage = ScriptFixture;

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

} // namespace
} // namespace Corvane::Testing
