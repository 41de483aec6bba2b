#include "platform/linux/GameFiles.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Platform/Platform.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"

#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace Corvane::Linux {

using namespace EngineCore;
namespace fs = std::filesystem;

namespace {

constexpr const char* kMainPackName = "VZRMain.qmk";
constexpr const char* kStartUpPackName = "VZRStartup.qmk";

// Null for a sound pack.
const char* FindFault(const fs::path& pack)
{
    if (access(pack.c_str(), R_OK) != 0)
        return std::strerror(errno);
    return PakFile::CheckFile(pack.c_str()) ? nullptr : "not a game pack, or not a whole one";
}

// The checksum keeps games of the same name apart.
fs::path GetDefaultHome(const GameFiles& files)
{
    const char* variable = std::getenv("XDG_DATA_HOME");
    const fs::path data = variable && fs::path(variable).is_absolute()
                              ? fs::path(variable)
                              : fs::path(Platform::GetHomeDirectory().CStr()) / ".local/share";
    return data / "corvane" / (files.title + String::Format("-%.8x", Crc32::Compute(files.mainPack.c_str())).CStr());
}

fs::path Resolve(const fs::path& path)
{
    std::error_code error;
    const fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : resolved;
}

} // namespace

std::variant<GameFiles, std::string> GameFiles::Locate(const fs::path& game, const fs::path& home)
{
    std::error_code error;
    GameFiles files;
    files.mainPack = Resolve(game);
    if (const fs::path folder = files.mainPack; fs::is_directory(folder, error)) {
        files.mainPack = folder / kMainPackName;
        if (fs::exists(folder / kStartUpPackName, error))
            files.startUpPack = folder / kStartUpPackName;
    }
    for (const fs::path& pack : {files.mainPack, files.startUpPack}) {
        if (const char* fault = pack.empty() ? nullptr : FindFault(pack))
            return pack.string() + ": " + fault;
    }

    const fs::path& pack = files.mainPack;
    files.title = pack.filename() == kMainPackName ? pack.parent_path().filename() : pack.stem();
    files.home = Resolve(home.empty() ? GetDefaultHome(files) : home);
    if (fs::create_directories(files.home, error); error)
        return files.home.string() + ": " + error.message();
    return files;
}

} // namespace Corvane::Linux
