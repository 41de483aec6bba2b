#include "support/TestData.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace Corvane::Testing {

namespace fs = std::filesystem;

namespace {

// No test plays through a sound card, run by ctest or not: those that listen mix on their own.
[[maybe_unused]] const bool kSilentSoundDevice = setenv("ALSOFT_DRIVERS", "null", 0) == 0;

} // namespace

fs::path SourcePath(const fs::path& relativeToRepository)
{
    return fs::path(CORVANE_SOURCE_DIR) / relativeToRepository;
}

std::string ReadText(const fs::path& path)
{
    std::ostringstream text;
    text << std::ifstream(path, std::ios::binary).rdbuf();
    return text.str();
}

Bytes ReadBytes(const fs::path& path)
{
    const std::string text = ReadText(path);
    return {text.begin(), text.end()};
}

void WriteText(const fs::path& path, std::string_view text)
{
    fs::create_directories(path.parent_path());
    if (!(std::ofstream(path, std::ios::binary) << text << std::flush))
        throw std::runtime_error("cannot write " + path.string());
}

void WriteBytes(const fs::path& path, std::span<const uint8_t> bytes)
{
    WriteText(path, {reinterpret_cast<const char*>(bytes.data()), bytes.size()});
}

TemporaryFolder::TemporaryFolder()
{
    std::string pattern = (fs::temp_directory_path() / "corvane-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create " + pattern);
    m_path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

} // namespace Corvane::Testing
