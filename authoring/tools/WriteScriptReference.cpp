// Writes the reference of the engine's script API to the file given: `cmake --build build --target script-reference`
// runs it for docs/ScriptAPI.md.
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "authoring/ScriptReference.h"

#include <filesystem>
#include <fstream>
#include <iostream>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: write-script-reference FILE\n";
        return 2;
    }
    // A complete new file, or none.
    const std::filesystem::path path = argv[1];
    const std::filesystem::path part = path.string() + ".part";
    const Corvane::EngineCore::AIScriptAPI api;
    std::ofstream file(part);
    file << Corvane::Authoring::WriteScriptReference(api.GetPackages());
    file.close();
    std::error_code error;
    if (!file || (std::filesystem::rename(part, path, error), error)) {
        std::cerr << "write-script-reference: cannot write " << path << '\n';
        return 1;
    }
    return 0;
}
