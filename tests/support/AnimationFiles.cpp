#include "support/AnimationFiles.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace Corvane::Testing {

void WriteAnimationFile(const std::filesystem::path& path, const std::string& description)
{
    std::filesystem::create_directories(path.parent_path());
    const std::string command =
        "python3 '" + SourcePath("tests/support/anim_files.py").string() + "' '" + path.string() + "'";
    std::FILE* script = popen(command.c_str(), "w");
    ASSERT_NE(script, nullptr) << command;
    std::fwrite(description.data(), 1, description.size(), script);
    EXPECT_EQ(pclose(script), 0) << description;
}

} // namespace Corvane::Testing
