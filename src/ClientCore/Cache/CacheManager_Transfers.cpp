// The ways by which bytes come into the cache and leave it.
#include "ClientCore/Cache/CacheManager.h"

#include "ClientCore/Addresses.h"
#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::ClientCore {

using enum CacheEntry::Flag;
using Kind = CacheEntry::Kind;

CacheFileEntry* CacheManager::InsertFileEntry(const String& name)
{
    Owned<CacheFileEntry> entry = MakeOwned<CacheFileEntry>();
    if (!entry)
        return nullptr;
    entry->SetFriendlyName(name);
    entry->manager = this;
    m_game.files.Add(name, std::move(entry));
    return m_game.GetFileEntry(name);
}

CacheFileEntry* CacheManager::CreateFileEntry(const String& name)
{
    CacheFileEntry* entry = InsertFileEntry(name);
    if (!entry)
        return nullptr;
    const bool hasApplication = !m_game.name.IsEmpty();
    if (!entry->IsInMemory() && FindOnDisk(*entry)) {
        entry->SetPresent();
        if (hasApplication && !entry->LoadPack() && !entry->flags.Has(PreloadQueued))
            entry->SetAbsent();
    }
    if (!entry->flags.Has(Complete))
        CreateFolder();
    if (entry->IsPack() && !hasApplication)
        entry->flags.Set(PackLoaded);
    return entry;
}

bool CacheManager::FindOnDisk(CacheFileEntry& entry)
{
    entry.path = GetCacheFilePath(entry.GetFriendlyName());
    NormalizeLocalPath(entry.path);
    if (!FileExists(entry.path))
        return false;

    const bool isOwnFile = entry.path.BeginsWith(m_cacheFolder);
    if (entry.LoadHeader(entry.path)) {
        // Its validators stay, so that the server can confirm it without sending it again.
        entry.flags.Set(HeaderDirty, entry.headerDay != m_today);
        return isOwnFile && !m_revalidate;
    }
    if (isOwnFile && !entry.CheckDataFile(entry.path))
        return false;
    if (!isOwnFile) {
        entry.dataOffset = 0;
        entry.flags.Set(Local);
    }
    entry.flags.Clear(HeaderDirty);
    return true;
}

// Adding

void CacheManager::OnAddFile(const String& name, const String& url, const String& postData, bool stream)
{
    if (!name.IsEmpty() && !IsCacheName(name))
        return;
    const String absolute = m_network->BuildAbsoluteURL(url);
    String source = absolute;
    if (!absolute.IsEmpty() && !IsDownloadAddress(absolute)) {
        const std::optional<String> local = ResolveGamePath(absolute, PathUse::Read);
        if (!local)
            return RefuseFile(name.IsEmpty() ? absolute : name);
        source = String(kFileScheme) + *local;
    }
    // A pack is known by the file that its address leads to, as the script's questions about it are.
    AddFile({.key = name.IsEmpty() ? source : name,
             .url = source,
             .postData = postData,
             .stream = stream,
             .install = name.IsEmpty()});
}

// What the name held goes, and its status tells that nothing will come.
void CacheManager::RefuseFile(const String& key)
{
    const std::scoped_lock lock(m_mutex);
    CacheFileEntry* entry = m_game.GetFileEntry(key);
    if (!entry && !(entry = InsertFileEntry(key)))
        return;
    entry->DropBuffers();
    entry->SetFailed();
}

void CacheManager::AddFile(const Request& request)
{
    if (request.url.IsEmpty())
        return;
    if (request.hooks.data || request.hooks.dataUser1) {
        if (HTTPConnectionManager* http = GetHTTP()) {
            if (request.postData.IsEmpty())
                return http->CreateGetRequest(request.url, {}, request.hooks);
            http->ClearPostData();
            http->AddPostData(request.postData);
            http->CreatePostRequest(request.url, {}, request.hooks);
        }
        return;
    }
    const std::scoped_lock lock(m_mutex);
    const String& key = request.key.IsEmpty() ? request.url : request.key;
    CacheFileEntry* entry = m_game.GetFileEntry(key);
    if (!entry && !(entry = CreateFileEntry(key)))
        return;

    if (request.install)
        entry->kind = Kind::ApplicationPack;
    if (entry->IsPack() && entry->IsAvailable())
        return;
    entry->flags.Clear({Removed, ReaderClosed});
    entry->DropBuffers();
    if (IsDownloadAddress(request.url))
        StartDownload(*entry, request);
    else
        UseLocalFile(*entry, WithoutFileScheme(request.url));
}

void CacheManager::StartDownload(CacheFileEntry& entry, const Request& request)
{
    entry.path = GetCacheFilePath(entry.GetFriendlyName());
    NormalizeLocalPath(entry.path);
    // A local file that the name stands for is not the cache's to overwrite.
    if (!IsInCacheFolder(entry.path)) {
        Log::WarningF(LogCategory::Network, "Cannot download '%s' : its name is not one of the cache",
                      entry.GetFriendlyName().CStr());
        return entry.SetFailed();
    }
    m_kernel->GetFileManager()->AcquireCachedFile(entry.path);
    entry.flags.Clear({PackLoaded, PreloadQueued, Complete, HeaderCompared, Local});
    entry.SetDownloadProgress(0, 0, false);
    entry.announcedLength = 0;
    entry.url = request.url;
    entry.postData = request.postData;
    if (request.stream)
        entry.kind = Kind::Stream;

    HTTPConnectionManager* http = GetHTTP();
    if (!http) {
        Log::WarningF(LogCategory::Network, "Cannot download '%s' : networking system not available",
                      entry.GetFriendlyName().CStr());
        return entry.SetFailed();
    }
    entry.downloadID = ++m_lastDownloadID;
    const bool pack = request.key.IsEmpty() || entry.IsPack();
    void* const download = reinterpret_cast<void*>(uintptr_t(entry.downloadID));
    const HTTPHooks hooks{.data = pack ? &CacheManager::OnPackData : &CacheManager::OnFileData,
                          .dataUser1 = &entry,
                          .dataUser2 = download,
                          .resume = &CacheManager::IsReceivingPaused,
                          .resumeUser1 = &entry,
                          .resumeUser2 = download};
    if (request.postData.IsEmpty())
        return http->CreateGetRequest(request.url, {}, hooks);
    http->ClearPostData();
    http->AddPostData(request.postData);
    http->CreatePostRequest(request.url, {}, hooks);
}

void CacheManager::UseLocalFile(CacheFileEntry& entry, String path)
{
    if (!FileExists(path))
        path = m_kernel->GetHomeDirectory() + path;
    entry.flags.Clear(HeaderDirty);
    entry.flags.Set(Local);
    entry.dataOffset = 0;
    if (!FileExists(path))
        return entry.SetAbsent();

    entry.path = path;
    entry.SetPresent();
    if (Buffer content; entry.kind == Kind::Temporary && ReadFile(path, content))
        entry.SetContent(std::move(content));
    // The entry's flags keep the outcome: a pack that does not open is marked as failed there.
    (void)entry.LoadPack();
}

// Storing and sending

bool CacheManager::ReceiveFile(const String& name, const Buffer& bytes)
{
    if (!IsCacheName(name))
        return false;
    const std::scoped_lock lock(m_mutex);
    CacheFileEntry* entry = m_game.GetFileEntry(name);
    if (!entry && !(entry = InsertFileEntry(name)))
        return false;
    entry->SetFriendlyName(name);
    String path = GetCacheFilePath(name);
    NormalizeLocalPath(path);

    if (entry->kind == Kind::Temporary) {
        if (!entry->StoreContent(bytes))
            return false;
    } else {
        CreateFolder();
        Buffer content;
        if (!content.AddData(kCacheDataTag) || !content.AddData(bytes.GetBytes()) || !WriteFile(path, content)) {
            Log::WarningF(LogCategory::LoadSave, "Could not write file '%s'", path.CStr());
            return false;
        }
        m_kernel->GetFileManager()->AddToCache(path, content.GetBytes());
        entry->DropBuffers();
        entry->dataOffset = kCacheDataTag.size();
        entry->flags.Set(PackLoaded);
    }
    entry->path = path;
    entry->flags.Clear({HeaderDirty, Removed});
    if (!IsLocalAddress(name))
        entry->flags.Clear(Local);
    entry->SetPresent(bytes.GetSize());
    return true;
}

bool CacheManager::SendFile(const String& name, const String& target)
{
    if (!IsCacheName(name))
        return false;
    const std::scoped_lock lock(m_mutex);
    CacheFileEntry* entry = FindUnderHome(name);
    if (!entry || !entry->IsAvailable())
        return false;

    if (!IsLocalAddress(target))
        return Upload(*entry, name, target);
    // Only what the engine stored itself may be copied out, and only into the game's home.
    if (entry->kind != Kind::Temporary && entry->dataOffset != kCacheDataTag.size())
        return false;
    const std::optional<String> path = ResolveGamePath(target, PathUse::Write);
    if (!path) {
        entry->SetSendProgress(CacheEntry::kFailed, false);
        return false;
    }

    const std::optional<Buffer> data = ReadData(*entry);
    const bool written = data && WriteFile(*path, *data);
    entry->sendTotal = data ? data->GetSize() : 0;
    entry->SetSendProgress(written ? int32_t(entry->sendTotal) : CacheEntry::kFailed, written);
    return written;
}

std::optional<Buffer> CacheManager::ReadData(const CacheFileEntry& entry) const
{
    Buffer data;
    if (entry.kind == Kind::Temporary) {
        entry.CopyContent(data);
        return data;
    }
    const FileManager* fileManager = m_kernel->GetFileManager();
    if (!(fileManager && fileManager->ReadCachedFile(entry.path, data)) && !ReadFile(entry.path, data))
        return std::nullopt;
    data.RemoveLeft(std::min<uint32_t>(entry.dataOffset, data.GetSize()));
    return data;
}

// Reading

bool CacheManager::OnFileStream(String& name, File& file, float& progress, uint32_t& dataOffset, uint32_t& totalSize)
{
    const std::scoped_lock lock(m_mutex);
    // A name may have gathered the folders of the files that led to it.
    CacheFileEntry* entry = FindUnderHome(name);
    std::string_view rest = name;
    for (size_t slash; !entry && (slash = rest.find('/')) != std::string_view::npos;) {
        rest.remove_prefix(slash + 1);
        entry = m_game.GetFileEntry(rest);
    }
    if (!entry || entry->flags.Has(Removed) || entry->received == CacheEntry::kFailed)
        return false;

    // Its bytes went to a reader, or to nobody: a reader that opens it again after the last one closed it, as a movie
    // that rewinds does, gets it downloaded again from its first byte.
    if (entry->kind == Kind::Stream && dataOffset == 0 && entry->flags.Has(ReaderClosed) &&
        !entry->HoldsStreamStart()) {
        entry->DropBuffers();
        StartDownload(*entry, {.key = entry->GetFriendlyName(),
                               .url = String(entry->url),
                               .postData = String(entry->postData),
                               .stream = true});
    }
    entry->flags.Clear(ReaderClosed);
    const float actualProgress = entry->GetProgress(true);
    if (!entry->flags.Has(Complete) && actualProgress < progress)
        return false;
    progress = actualProgress;
    totalSize = entry->expected;

    if (entry->kind == Kind::Stream) {
        entry->TakeStreamBytes(file.GetBuffer());
    } else if (entry->kind == Kind::Temporary) {
        entry->CopyContent(file.GetBuffer());
        dataOffset = entry->dataOffset;
    } else if (dataOffset == 0) {
        dataOffset = entry->dataOffset;
        name = entry->path;
    }
    return true;
}

bool CacheManager::OnFileClose(const String& name, bool)
{
    const std::scoped_lock lock(m_mutex);
    CacheFileEntry* entry = FindUnderHome(name);
    if (entry)
        entry->flags.Set(ReaderClosed);
    return entry != nullptr;
}

} // namespace Corvane::ClientCore
