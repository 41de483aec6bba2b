#include "platform/linux/GameFiles.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/LowLevel/Platform/Platform.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"

#include <cctype>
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

// The name comes from the pack, and must not lead the folder anywhere else.
std::string ToFolderName(std::string_view name)
{
    constexpr size_t kMaxLength = 64;
    std::string folder;
    for (const char character : name.substr(0, kMaxLength)) {
        const bool plain = std::isalnum(static_cast<unsigned char>(character)) || std::strchr(" -_.", character);
        folder += plain ? character : '_';
    }
    if (folder.empty() || folder.front() == '.')
        folder.insert(0, "_");
    return folder;
}

// A game is known by its name and application identifier, wherever its pack lies and whatever it is called. Empty when
// the pack holds no game.
std::string FindIdentity(const fs::path& mainPack)
{
    PakFile pack;
    String name(GameFactory::GetFolder());
    if (!pack.Open(mainPack.c_str(), {.mainEntry = &name}) || name == GameFactory::GetFolder())
        return {};
    pack.SetEnabled(true);
    Buffer file;
    uint32_t size = 0;
    const String entry = String(GameFactory::GetFolder()) + name + '.' + GameFactory::GetExtension();
    const uint32_t id = pack.OpenFile(entry.View(), file, size) ? Game::ReadApplicationID(file.GetBytes()) : 0;
    return ToFolderName(name.View()) + (id != 0 ? String::Format("-%.8x", id).CStr() : "");
}

fs::path GetDefaultHome(const GameFiles& files)
{
    const char* variable = std::getenv("XDG_DATA_HOME");
    const fs::path data = variable && fs::path(variable).is_absolute()
                              ? fs::path(variable)
                              : fs::path(Platform::GetHomeDirectory().CStr()) / ".local/share";
    const std::string identity = FindIdentity(files.mainPack);
    return data / "corvane" / (identity.empty() ? ToFolderName(files.title) : identity);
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
