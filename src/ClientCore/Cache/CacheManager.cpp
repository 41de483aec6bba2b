// The manager's life, its folder, and the questions that it answers.
#include "ClientCore/Cache/CacheManager.h"

#include "ClientCore/Addresses.h"
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Text/Ascii.h"

#include <ctime>

namespace Corvane::ClientCore {

namespace {

constexpr std::string_view kFolderName = "Cache";

uint32_t GetDayOfYear()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return uint32_t(local.tm_yday);
}

// The manager's hook, or an empty one when there is no manager.
template <auto Method, class Target, class Hook>
void Connect(CacheManager* manager, Target& target, void (Target::*setter)(Hook))
{
    (target.*setter)(manager ? Hook::template Bind<Method>(*manager) : Hook());
}

void ConnectKernel(CacheManager* manager, Kernel& kernel)
{
    Connect<&CacheManager::OnAddFile>(manager, kernel, &Kernel::SetAddFileCallback);
    Connect<&CacheManager::OnRemoveFile>(manager, kernel, &Kernel::SetRemoveFileCallback);
    Connect<&CacheManager::OnPauseFileReceiving>(manager, kernel, &Kernel::SetPauseFileReceivingCallback);
    Connect<&CacheManager::OnResumeFileReceiving>(manager, kernel, &Kernel::SetResumeFileReceivingCallback);
    Connect<&CacheManager::OnFileStatus>(manager, kernel, &Kernel::SetFileStatusCallback);
    Connect<&CacheManager::OnFileSendStatus>(manager, kernel, &Kernel::SetFileSendStatusCallback);
    Connect<&CacheManager::ReceiveFile>(manager, kernel, &Kernel::SetReceiveFileCallback);
    Connect<&CacheManager::SendFile>(manager, kernel, &Kernel::SetSendFileCallback);
    Connect<&CacheManager::OnEmptyCache>(manager, kernel, &Kernel::SetEmptyCacheCallback);
}

} // namespace

CacheManager::CacheManager() : m_today(GetDayOfYear())
{
    SetCacheFolder(Kernel::GetInstance().GetHomeDirectory() + kFolderName);
}

CacheManager::~CacheManager()
{
    if (!m_kernel)
        return;
    ConnectKernel(nullptr, *m_kernel);
    File::SetStreamCallback({});
    File::SetCloseCallback({});
}

void CacheManager::Init(NetworkManager& network, Kernel& kernel)
{
    m_network = &network;
    m_kernel = &kernel;
    ConnectKernel(this, kernel);
    File::SetStreamCallback(File::StreamCallback::Bind<&CacheManager::OnFileStream>(*this));
    File::SetCloseCallback(File::CloseCallback::Bind<&CacheManager::OnFileClose>(*this));
}

void CacheManager::SetApplication(const String& name)
{
    CleanForApplicationChange();
    SetCacheFolder(m_kernel->GetHomeDirectory() + kFolderName);
    SetCurrentGame(name);
}

void CacheManager::SetCurrentGame(const String& name)
{
    // The requests' hooks point at the entries that go.
    if (HTTPConnectionManager* http = GetHTTP())
        http->CancelAllRequests(true);
    CleanForApplicationChange();
    const std::scoped_lock lock(m_mutex);
    m_game = {name, {}};
}

// The folder

void CacheManager::SetCacheFolder(String folder)
{
    NormalizeLocalPath(folder);
    m_cacheFolder = folder + '/';
    m_folderCreated = false;
}

void CacheManager::CreateFolder()
{
    if (!m_folderCreated)
        m_folderCreated = CreateDirectory(m_cacheFolder.GetPathPart(true, true));
}

String CacheManager::GetCacheFilePath(const String& name) const
{
    return IsLocalAddress(name) ? WithoutFileScheme(name) : m_cacheFolder + MakeStorageID(name);
}

bool CacheManager::IsInCacheFolder(std::string_view path) const
{
    return path.starts_with(m_cacheFolder.View()) && path.find("/..") == std::string_view::npos;
}

bool CacheManager::IsCacheName(const String& name) const
{
    const std::string_view text = name.View();
    const size_t schemeEnd = text.find("://");
    const bool hasScheme = schemeEnd != std::string_view::npos && schemeEnd > 0 && Ascii::IsAlpha(text[0]) &&
                           std::ranges::all_of(text.substr(0, schemeEnd), [](char c) {
                               return Ascii::IsAlpha(c) || Ascii::IsDigit(c) || c == '+' || c == '-' || c == '.';
                           });
    const bool serverScheme = !hasScheme || IsDownloadAddress(text);
    String path = GetCacheFilePath(name);
    NormalizeLocalPath(path);
    if (serverScheme && IsInCacheFolder(path))
        return true;
    Log::WarningF(LogCategory::Network, "Cache : '%s' is not a name of the cache", name.CStr());
    return false;
}

std::optional<String> CacheManager::ResolveGamePath(std::string_view path, PathUse use) const
{
    const Game* game = m_kernel ? m_kernel->GetCurrentGame() : nullptr;
    Array<String> engineOwn = m_engineFiles;
    engineOwn.Add(m_cacheFolder);
    engineOwn.Add(FileContext::Get().pluginAuthorityFile);
    if (game) {
        engineOwn.Add(game->GetApplicationPath());
        engineOwn.Add(game->GetPluginFolder());
    }
    const GameFolders folders{.home = FileContext::Get().GetHomeDirectory().View(),
                              .packs = game ? game->GetApplicationFolder().View() : std::string_view(),
                              .engineOwn = engineOwn};
    std::optional<String> resolved = EngineCore::ResolveGamePath(path, use, folders);
    if (!resolved)
        WarnRefusalF(LogCategory::Network, "Cache : '%.*s' is outside the game's folders", int(path.size()),
                     path.data());
    return resolved;
}

void CacheManager::CleanForApplicationChange()
{
    if (m_emptyOnChange && !m_game.name.IsEmpty())
        CleanFolder(true);
}

void CacheManager::CleanFolder(bool all)
{
    Array<String> names;
    ListFolderFiles(m_cacheFolder + '*', names);
    for (const String& name : names) {
        if (const String path = m_cacheFolder + name; all || !IsValidCacheFile(path))
            RemoveFile(path);
    }
}

bool CacheManager::IsValidCacheFile(const String& path) const
{
    const Buffer start = CacheHeader::ReadStartOfFile(path);
    const std::optional<CacheHeader> header = CacheHeader::Parse(start.GetBytes());
    return header ? !CacheHeader::IsExpired(int32_t(header->day), int32_t(m_today))
                  : start.GetText().starts_with(kCacheDataTag);
}

// Entries

CacheFileEntry* CacheManager::FindUnderHome(std::string_view path) const
{
    return m_game.GetFileEntry(FileContext::Get().WithoutHomeDirectory(path));
}

float CacheManager::GetFileStatus(const String& name, bool loadPack)
{
    const std::scoped_lock lock(m_mutex);
    CacheFileEntry* entry = m_game.GetFileEntry(name);
    if (!entry && !(entry = CreateFileEntry(name)))
        return CacheStatus::kAbsent;
    return entry->GetProgress(loadPack && m_autoLoadPacks);
}

float CacheManager::OnFileStatus(const String& name)
{
    return name.IsEmpty() ? CacheStatus::kAbsent : GetFileStatus(name, true);
}

float CacheManager::OnFileSendStatus(const String& name)
{
    const std::scoped_lock lock(m_mutex);
    const CacheFileEntry* entry = m_game.GetFileEntry(name);
    return entry ? entry->GetSendProgress() : CacheStatus::kAbsent;
}

uint16_t CacheManager::GetFileDataOffset(const String& name) const
{
    const std::scoped_lock lock(m_mutex);
    const CacheFileEntry* entry = m_game.GetFileEntry(name);
    return entry ? entry->dataOffset : 0;
}

void CacheManager::SetPaused(const String& name, bool paused)
{
    const std::scoped_lock lock(m_mutex);
    if (CacheFileEntry* entry = m_game.GetFileEntry(name))
        entry->flags.Set(CacheEntry::Flag::Paused, paused);
}

bool CacheManager::OnRemoveFile(const String& name)
{
    if (!IsCacheName(name))
        return false;
    const std::scoped_lock lock(m_mutex);
    CacheFileEntry* entry = FindUnderHome(name);
    if (entry)
        entry->Remove(IsInCacheFolder(entry->path));
    return entry != nullptr;
}

void CacheManager::OnEmptyCache()
{
    const std::scoped_lock lock(m_mutex);
    // A local file that an entry used in place is not the cache's to delete.
    for (const Owned<CacheFileEntry>& entry : m_game.files.GetValues())
        entry->Remove(IsInCacheFolder(entry->path));
    CleanFolder(true);
}

} // namespace Corvane::ClientCore
