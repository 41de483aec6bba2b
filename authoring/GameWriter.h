// Writes a game file of the newest version. It shares no code with the runtime's reader. An option that the file cannot
// hold throws std::runtime_error.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Corvane::Authoring {

struct GameWriter {
    std::string GetPath() const { return "Games/" + name + ".gam"; }
    std::string Build() const;

    std::string name;
    uint32_t applicationID = 0;
    std::vector<std::string> userAIModels = {};
    // The file names no scene to start in: a script chooses it.
    std::vector<std::string> scenes = {};
    std::vector<std::string> nativePlugins = {};
    std::map<std::string, float> numberVariables = {}; // of the initial environment
    // Those that differ from the engine's defaults, by number. The textures and shadows qualities are written as the
    // options that they set.
    std::map<uint32_t, uint32_t> options = {};
};

} // namespace Corvane::Authoring
