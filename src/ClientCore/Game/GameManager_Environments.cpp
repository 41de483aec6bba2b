// Saves and loads environments and player files: on the environment server, or the data server, when one is
// configured, and otherwise in the save folder.
#include "ClientCore/Game/GameManager.h"

#include "ClientCore/Game/EnvironmentFile.h"
#include "ClientCore/Messaging/MessageBuilder_HTTP.h"
#include "ClientCore/Messaging/MessageParser_HTTP.h"
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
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

// A form field of the environment server. Both sides are encoded, so that no "&", "=" or "+" adds or cuts a field.
void AddField(HTTPConnectionManager& http, std::string_view name, std::string_view value)
{
    http.AddPostValue(String(name).EncodeURL().View(), String(value).EncodeURL().View());
}

String GetValueText(const AIVariable& value)
{
    switch (value.GetType()) {
    case AIVariable::Type::String: return value.GetStringValue();
    case AIVariable::Type::Boolean: return value.GetBooleanValue() ? "true" : "false";
    case AIVariable::Type::Number: return String::Format("%f", double(value.GetNumberValue()));
    default: return {};
    }
}

} // namespace

ServerInfos* GameManager::FindServer(bool dataServer)
{
    if (!m_network || !m_network->GetHTTPManager())
        return nullptr;
    m_network->SyncWithKernelNetworkInfos();
    NetworkInfos& infos = m_network->GetNetworkInfos();
    return dataServer ? infos.GetDataServerInfos() : infos.GetCurrentServerInfos();
}

// The form goes to the server, and its answer, when one is read, becomes the pending document.
bool GameManager::PostToServer(const ServerInfos& server, bool readsAnswer)
{
    const String address = server.address;
    const String session = server.session;
    HTTPHooks hooks;
    if (readsAnswer) {
        m_awaitingEnvironment = true;
        hooks = {.data = &GameManager::OnNetworkEnvironment, .dataUser1 = this};
    }
    m_network->GetHTTPManager()->CreatePostRequest(address, session, hooks);
    return true;
}

bool GameManager::SaveToServer(GamePlayer& player, const ServerInfos& server, const String* pattern)
{
    HTTPConnectionManager& http = *m_network->GetHTTPManager();
    GamePlayer::Environment& environment = player.GetEnvironment();
    http.ClearPostData();
    if (!m_environmentPOST) {
        Buffer xml;
        const bool built =
            pattern ? MessageBuilder_HTTP::WriteEnvironmentFiltered(&player, environment.name, *pattern, &xml)
                    : MessageBuilder_HTTP::WriteEnvironment(&player, environment.name, &xml);
        if (!built) {
            Log::Warning(kLog, "fail to build XML Player Environment");
            return false;
        }
        AddField(http, "stm", xml.GetText());
        return PostToServer(server, false);
    }
    AddField(http, "SAVE_ENVNAME", environment.name);
    AddField(http, "SAVE_PLAYER", String::Format("%u", player.GetUserID()));
    for (uint32_t index = 0; index < environment.variables.GetCount(); ++index) {
        const String& name = environment.variables.GetKeyAt(index);
        if (!pattern || (pattern->Contains('*') ? name.MatchesWildcard(*pattern) : name == pattern->View()))
            AddField(http, name, GetValueText(environment.variables.GetAt(index)));
    }
    return PostToServer(server, false);
}

bool GameManager::LoadFromServer(GamePlayer& player, const ServerInfos& server, const String* pattern)
{
    HTTPConnectionManager& http = *m_network->GetHTTPManager();
    http.ClearPostData();
    AddField(http, "ENVNAME", player.GetEnvironment().name);
    AddField(http, "PLAYER", String::Format("%u", player.GetUserID()));
    if (pattern)
        AddField(http, "VAR", *pattern);
    return PostToServer(server, true);
}

bool GameManager::SaveEnvironment(GamePlayer& player)
{
    if (const ServerInfos* server = FindServer(false); server && !server->address.IsEmpty())
        return SaveToServer(player, *server, nullptr);
    return WriteLocalPlayerEnvironment(player.GetEnvironment().name, player.GetEnvironment().variables);
}

bool GameManager::LoadEnvironment(GamePlayer& player)
{
    player.ClearEnvironment();
    if (const ServerInfos* server = FindServer(false))
        return server->address.IsEmpty() || LoadFromServer(player, *server, nullptr);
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
    if (const ServerInfos* server = FindServer(false); server && !server->address.IsEmpty()) {
        // Saving, until the server's answer is read; nothing reads it yet.
        ForEachMatch(environment.variables, pattern,
                     [](const String&, AIVariable& value) { value.SetStatus(ToUnderlying(Status::Saving)); });
        return SaveToServer(player, *server, &pattern);
    }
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
    if (const ServerInfos* server = FindServer(false); server && !server->address.IsEmpty()) {
        ForEachMatch(environment.variables, pattern,
                     [](const String&, AIVariable& value) { value.SetStatus(ToUnderlying(Status::Loading)); });
        return LoadFromServer(player, *server, &pattern);
    }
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
    if (const ServerInfos* server = FindServer(true); server && !server->address.IsEmpty()) {
        const String address = server->address;
        const String session = server->session;
        m_network->GetHTTPManager()->CreateFilePostRequest(address, session, bytes, fileName, {});
        return true;
    }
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
        // The folders of earlier players are only looked into; saves go to this one.
        Log::WarningF(kLog, "Failed to load local player environment %s.", (GetSaveFolder() + fileName).CStr());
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
