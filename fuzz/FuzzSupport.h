// What the fuzzing programs share: a home folder of their own and a quiet log.
#pragma once

#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <cstdio>
#include <filesystem>
#include <span>
#include <string>
#include <unistd.h>

namespace Corvane::Fuzzing {

// A folder for this process, made once and set as the home directory.
inline const std::filesystem::path& Home()
{
    static const std::filesystem::path home = [] {
        std::filesystem::path path =
            std::filesystem::temp_directory_path() / ("corvane-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(path);
        EngineCore::FileContext::Get().SetHomeDirectory(path.string() + "/");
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

} // namespace Corvane::Fuzzing
