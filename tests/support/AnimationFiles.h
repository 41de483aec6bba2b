// Clip and bank files written by a program of their own (tests/support/anim_files.py), not by the engine's writer.
#pragma once

#include <filesystem>
#include <string>

namespace Corvane::Testing {

// The description is the script's JSON. The file's folders are created; a failing script fails the test.
void WriteAnimationFile(const std::filesystem::path& path, const std::string& description);

} // namespace Corvane::Testing
