// Saves and loads environments and player files in the save folder.
//
// TODO(network): each public operation goes to the environment server, or the data server, when one is configured.
#include "ClientCore/Game/GameManager.h"

#include "ClientCore/Game/EnvironmentFile.h"
#include "ClientCore/Messaging/MessageParser_HTTP.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::ClientCore {

namespace {

using Status = GamePlayer::VariableStatus;

constexpr LogCategory kLog = LogCategory::Loading;

// Names come from scripts and servers.
bool StaysInFolder(const String& name)
{
    return !(String("/") + name.CStr() + '/').Contains("/../");
}

void ForEachMatch(AIHashTable& variables, const String& pattern, auto action)
{
    for (uint32_t index = 0; index < variables.GetCount(); ++index) {
        const String& name = variables.GetKeyAt(index);
        if (pattern.Contains('*') ? name.MatchesWildcard(pattern) : name == pattern.View())
            action(name, variables.GetAt(index));
    }
}

// Among the files of that name in the sub-folders. Empty when there is none.
String FindNewestFile(const String& folder, const String& fileName)
{
    Array<String> subFolders;
    ListDirectories(folder, subFolders);
    String newest;
    FileDateTime newestTime;
    for (const String& subFolder : subFolders) {
        const String path = folder + subFolder + '/' + fileName;
        if (FileDateTime time; GetFileModificationTime(path, time) && CompareFileDateTime(time, newestTime) > 0) {
            newest = path;
            newestTime = time;
        }
    }
    return newest;
}

} // namespace

bool GameManager::SaveEnvironment(GamePlayer& player)
{
    return WriteLocalPlayerEnvironment(player.GetEnvironment().name, player.GetEnvironment().variables);
}

bool GameManager::LoadEnvironment(GamePlayer& player)
{
    player.ClearEnvironment();
    std::optional<AIHashTable> saved = LoadLocalPlayerEnvironment(player.GetEnvironment().name);
    if (!saved)
        return false;
    if (saved->IsEmpty())
        saved->AddEmpty(MessageParser_HTTP::kPlaceholderVariable);
    player.GetEnvironment().variables = std::move(*saved);
    return true;
}

bool GameManager::SaveEnvironmentVariables(GamePlayer& player, const String& pattern)
{
    GamePlayer::Environment& environment = player.GetEnvironment();
    AIHashTable saved = LoadLocalPlayerEnvironment(environment.name).value_or(AIHashTable());
    // They are ready even if the write fails, since a script may be waiting for that.
    ForEachMatch(environment.variables, pattern, [&](const String& name, AIVariable& value) {
        value.SetStatus(ToUnderlying(Status::Ready));
        if (!saved.Set(name, value))
            saved.Add(name, value);
    });
    return WriteLocalPlayerEnvironment(environment.name, saved);
}

bool GameManager::LoadEnvironmentVariables(GamePlayer& player, const String& pattern)
{
    GamePlayer::Environment& environment = player.GetEnvironment();
    // What is loaded replaces this status together with the value.
    ForEachMatch(environment.variables, pattern,
                 [](const String&, AIVariable& value) { value.SetStatus(ToUnderlying(Status::None)); });
    std::optional<AIHashTable> saved = LoadLocalPlayerEnvironment(environment.name);
    if (saved) {
        ForEachMatch(*saved, pattern, [&](const String& name, AIVariable& value) {
            player.SetEnvironmentVariable(name, std::move(value));
        });
    }
    return saved.has_value();
}

bool GameManager::SavePlayerFile(GamePlayer&, const String& fileName, const Buffer& bytes)
{
    const String path = GetSaveFolder() + fileName;
    if (!StaysInFolder(fileName) || !WriteFile(path, bytes))
        return false;
    Log::MessageF(kLog, "Write local GamePlayerFile %s.", path.CStr());
    return true;
}

const String& GameManager::GetSaveFolder()
{
    if (!m_saveFolderCreated)
        m_saveFolderCreated = CreateDirectory(m_saveFolder);
    return m_saveFolder;
}

bool GameManager::WriteLocalPlayerEnvironment(const String& name, const AIHashTable& variables)
{
    const String path = GetSaveFolder() + name + EnvironmentFile::kExtension;
    const std::optional<Buffer> content = EnvironmentFile::Encode(variables);
    if (!content) {
        Log::WarningF(kLog, "Failed to compress local player environment %s.", path.CStr());
        return false;
    }
    if (!StaysInFolder(name) || !WriteFile(path, *content)) {
        Log::WarningF(kLog, "Failed to write local player environment %s.", path.CStr());
        return false;
    }
    Log::MessageF(kLog, "Wrote local player environment %s.", path.CStr());
    return true;
}

std::optional<AIHashTable> GameManager::LoadLocalPlayerEnvironment(const String& name)
{
    const String fileName = name + EnvironmentFile::kExtension;
    String path = GetSaveFolder() + fileName;
    Buffer content;
    if (!StaysInFolder(name) || !ReadEnvironmentFile(fileName, path, content)) {
        Log::WarningF(kLog, "Failed to load local player environment %s.", path.CStr());
        return std::nullopt;
    }
    std::optional<AIHashTable> variables = EnvironmentFile::Decode(content.GetBytes());
    if (variables)
        Log::MessageF(kLog, "Loaded local player environment %s.", path.CStr());
    else
        Log::WarningF(kLog, "Corrupted local player environment %s.", path.CStr());
    return variables;
}

// Looks in the save folder, then wherever earlier versions of the player saved. `path` is the last one tried.
bool GameManager::ReadEnvironmentFile(const String& fileName, String& path, Buffer& content)
{
    const String byKey = String(".saves/") + m_applicationKeyText + '/';
    const String byAddress = String(".save/") + m_storageID + "0/";
    for (const String& folder : {m_saveFolder, Kernel::GetInstance().GetHomeDirectory() + byKey, byKey, byAddress,
                                 byAddress + String::Format("%x/", m_localUserID)}) {
        if (ReadFile(path = folder + fileName, content))
            return true;
    }
    // An embedded player must not see what other applications saved.
    if (!m_network || m_network->GetPlayerMode() == PlayerMode::Embedded)
        return false;
    const String newest = FindNewestFile(".save/", fileName);
    return !newest.IsEmpty() && ReadFile(path = newest, content);
}

} // namespace Corvane::ClientCore
