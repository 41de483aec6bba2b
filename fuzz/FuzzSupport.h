// What the fuzzing programs share: a home folder of their own and a quiet log.
#pragma once

#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <span>
#include <string>
#include <unistd.h>
#include <vector>

namespace Corvane::Fuzzing {

// A folder for this process, made once and set as the home directory. It goes when the process ends; one that an
// earlier process of the same number left behind is emptied first.
inline const std::filesystem::path& Home()
{
    // Never destroyed, so that the exit handler still has it.
    static const std::filesystem::path& home = *[] {
        auto* path = new std::filesystem::path(std::filesystem::temp_directory_path() /
                                               ("corvane-fuzz-" + std::to_string(getpid())));
        std::error_code ignored;
        std::filesystem::remove_all(*path, ignored);
        std::filesystem::create_directories(*path);
        std::atexit([] {
            std::error_code failed;
            std::filesystem::remove_all(Home(), failed);
        });
        EngineCore::FileContext::Get().SetHomeDirectory(path->string() + "/");
        return path;
    }();
    return home;
}

inline void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes)
{
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

// Writes the input to a file in the home folder and gives its path.
inline EngineCore::String WriteInput(const char* name, const uint8_t* data, size_t size)
{
    const std::filesystem::path path = Home() / name;
    WriteFile(path, {data, size});
    return EngineCore::String(path.string());
}

// Takes away, when it goes, every file and folder of the home folder that was not there when it came, so that what one
// input saved cannot change what the next one does.
class HomeScope {
public:
    HomeScope()
    {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Home()))
            m_kept.insert(entry.path());
    }
    HomeScope(const HomeScope&) = delete;
    HomeScope& operator=(const HomeScope&) = delete;
    ~HomeScope()
    {
        std::vector<std::filesystem::path> added;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(Home())) {
            if (!m_kept.contains(entry.path()))
                added.push_back(entry.path());
        }
        std::error_code ignored;
        for (const std::filesystem::path& path : added)
            std::filesystem::remove_all(path, ignored);
    }

private:
    std::set<std::filesystem::path> m_kept;
};

} // namespace Corvane::Fuzzing
