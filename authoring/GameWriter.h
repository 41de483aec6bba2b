// Writes a game file of the newest version. It shares no code with the runtime's reader.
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
    std::map<uint32_t, uint32_t> options = {};         // those that differ from the engine's defaults, by number
};

} // namespace Corvane::Authoring
