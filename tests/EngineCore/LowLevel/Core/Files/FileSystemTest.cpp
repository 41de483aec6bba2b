#include "EngineCore/LowLevel/Core/Files/FileSystem.h"

#include "support/FileServices.h"

#include <gmock/gmock.h>

#include <utime.h>

namespace Corvane::EngineCore {
namespace {

using namespace Testing;
using testing::ElementsAre;

class FileSystem : public testing::Test {
protected:
    String PathOf(std::string_view name) const { return String(folder / name); }

    std::vector<std::string> List(auto list, std::string_view name) const
    {
        Array<String> names;
        const bool found = list(PathOf(name), names);
        EXPECT_EQ(found, !names.IsEmpty());
        return {names.begin(), names.end()};
    }

    TemporaryFolder folder;
};

TEST_F(FileSystem, CreateDirectoryIsTrueOnlyWhenTheFolderIsThere)
{
    const LogCapture log;
    EXPECT_TRUE(CreateDirectory(PathOf("a/b/c/")));
    EXPECT_TRUE(std::filesystem::is_directory(folder / "a/b/c"));
    EXPECT_FALSE(FileExists(PathOf("a")));
    EXPECT_TRUE(log.Problems().empty());

    WriteText(folder / "file", "x");
    EXPECT_FALSE(CreateDirectory(PathOf("file")));
    EXPECT_FALSE(CreateDirectory(PathOf("file/below")));
    EXPECT_TRUE(log.Contains("Could not create directory: '" + folder / "file/below" + "' (errno: 20)"));
}

TEST_F(FileSystem, ListingsAreFilteredAndDescending)
{
    for (const char* name : {"alpha/x", "beta/x", "a.dds", ".dds", "b.ddsx", "c.DDS", ".hidden", ".x.abc"})
        WriteText(folder / name, "x");

    EXPECT_THAT(List(ListDirectories, ""), ElementsAre("beta", "alpha"));
    EXPECT_THAT(List(ListFolderFiles, "*.dds"), ElementsAre("a.dds", ".dds"));
    EXPECT_THAT(List(ListFolderFiles, "*"), ElementsAre("c.DDS", "beta", "b.ddsx", "alpha", "a.dds", ".x.abc", ".dds"));
    EXPECT_THAT(List(ListFolderFiles, "missing/*"), ElementsAre());
}

TEST_F(FileSystem, ModificationTimesAreLocalWithMonthsFromZero)
{
    WriteText(folder / "file", "x");
    std::tm local = {};
    strptime("2011-01-31 13:14:15", "%F %T", &local);
    local.tm_isdst = -1;
    const utimbuf times = {0, std::mktime(&local)};
    utime((folder / "file").c_str(), &times);

    FileDateTime time;
    ASSERT_TRUE(GetFileModificationTime(PathOf("file"), time));
    EXPECT_EQ(time.dayOfWeek, 1);
    EXPECT_EQ(CompareFileDateTime(time, {2011, 0, 5, 31, 13, 14, 15}), 0);
    EXPECT_EQ(CompareFileDateTime(time, {2011, 1, 0, 1}), -1);
    EXPECT_EQ(CompareFileDateTime(time, {2010, 11, 0, 31, 23}), 1);
}

TEST_F(FileSystem, NormalizeLocalPathDropsTheSchemeAndTheFinalSlash)
{
    for (const auto& [given, expected] :
         {std::pair{"file:///var/x/", "/var/x"}, {"file:///", "/"}, {"abc/", "abc"}, {"/", "/"}, {"", ""}}) {
        String path = given;
        NormalizeLocalPath(path);
        EXPECT_EQ(path.View(), expected);
    }
}

} // namespace
} // namespace Corvane::EngineCore
