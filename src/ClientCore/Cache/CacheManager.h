// The download cache: the files that the current application has fetched, stored or named, under their friendly names.
// The engine reaches it through the kernel's hooks and File's callbacks, and the client fetches its packs with it.
//
// Owned by the client engine. Main thread only, but for File's callbacks, which the file manager's thread calls too.
#pragma once

#include "ClientCore/Cache/CacheEntry.h"
#include "ClientCore/Network/HTTP/HTTPRequest.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"

namespace Corvane::EngineCore {
class File;
class Kernel;
} // namespace Corvane::EngineCore

namespace Corvane::ClientCore {

class HTTPConnectionManager;
class NetworkManager;

class CacheManager {
public:
    struct Request {
        String key; // the friendly name
        String url; // or a local path
        String postData = {};
        bool stream = false;
        bool install = false; // a pack that may hold a game
        // A request whose answer the caller takes itself, past the cache.
        HTTPHooks hooks = {};
    };

    CacheManager();
    CacheManager(const CacheManager&) = delete;
    CacheManager& operator=(const CacheManager&) = delete;
    ~CacheManager();

    // Installs the hooks.
    void Init(NetworkManager& network, Kernel& kernel);

    // Both drop every entry; their files stay. While the name is empty, no pack is opened.
    void SetApplication(const String& name);
    void SetCurrentGame(const String& name);
    void SetCacheFolder(String folder);

    void SetEmptyOnApplicationChange(bool empty) { m_emptyOnChange = empty; }
    // Whether a download that is found in the folder counts as absent until its server confirms it.
    void SetRevalidate(bool revalidate) { m_revalidate = revalidate; }
    // Whether asking for the status of a complete pack may open it.
    void SetAutoLoadPacks(bool load) { m_autoLoadPacks = load; }

    void AddFile(const Request& request);
    // See CacheStatus. A name that is new gets an entry, and so a file of an earlier run becomes known.
    float GetFileStatus(const String& name, bool loadPack);
    uint16_t GetFileDataOffset(const String& name) const;
    // A "file://" name is used in place.
    String GetCacheFilePath(const String& name) const;
    bool ReceiveFile(const String& name, const Buffer& bytes);
    bool SendFile(const String& name, const String& target);

    // Whether a name that the game gives stands for a file of the cache, which the cache may write and delete: its
    // scheme, if any, is that of a server, and its file lies in the cache folder. Warns when not.
    bool IsCacheName(const String& name) const;
    // Where a local path that the game gives leads, within the game's folders (see GamePaths.h). Warns when outside.
    // Besides this cache's folder, the game's pack and its plug-ins, the engine's own files are those named here, as
    // the configuration and the log.
    std::optional<String> ResolveGamePath(std::string_view path, PathUse use) const;
    void SetEngineFiles(Array<String> paths) { m_engineFiles = std::move(paths); }

    // Deletes the files that are not valid, or all.
    void CleanFolder(bool all);
    bool IsValidCacheFile(const String& path) const;

    // The kernel's hooks
    void OnAddFile(const String& name, const String& url, const String& postData, bool stream);
    bool OnRemoveFile(const String& name);
    void OnPauseFileReceiving(const String& name) { SetPaused(name, true); }
    void OnResumeFileReceiving(const String& name) { SetPaused(name, false); }
    float OnFileStatus(const String& name);
    float OnFileSendStatus(const String& name);
    void OnEmptyCache();

    // File's callbacks
    bool OnFileStream(String& name, File& file, float& progress, uint32_t& dataOffset, uint32_t& totalSize);
    bool OnFileClose(const String& name, bool fromStream);

    bool IsRevalidating() const { return m_revalidate; }
    uint32_t GetToday() const { return m_today; }

private:
    // The HTTP client's hooks. The first user word is the entry, the second the download that the request serves.
    static int32_t OnFileData(const uint8_t* data, int32_t size, uint32_t expected, bool final, const String& header,
                              void* entry, void* download);
    static int32_t OnPackData(const uint8_t* data, int32_t size, uint32_t expected, bool final, const String& header,
                              void* entry, void* download);
    static int32_t OnSendData(const uint8_t* data, int32_t size, uint32_t expected, bool final, const String& header,
                              void* entry, void* held);
    static bool IsReceivingPaused(void* entry, void* download);
    static int32_t ReceiveData(CacheFileEntry& entry, void* download, const uint8_t* data, int32_t size,
                               uint32_t expected, bool final, const String& header, bool pack);
    int32_t ReceivePiece(CacheFileEntry& entry, std::span<const uint8_t> piece, uint32_t expected, bool final,
                         const String& header, bool pack);
    HTTPConnectionManager* GetHTTP() const;
    bool Upload(CacheFileEntry& entry, const String& name, const String& target);

    void SetPaused(const String& name, bool paused);
    void CleanForApplicationChange();
    void CreateFolder();
    bool IsInCacheFolder(std::string_view path) const;

    // These are called with the lock held.
    CacheFileEntry* FindUnderHome(std::string_view path) const;
    CacheFileEntry* InsertFileEntry(const String& name);
    CacheFileEntry* CreateFileEntry(const String& name);
    bool FindOnDisk(CacheFileEntry& entry);
    void StartDownload(CacheFileEntry& entry, const Request& request);
    void UseLocalFile(CacheFileEntry& entry, String path);
    void RefuseFile(const String& key);
    std::optional<Buffer> ReadData(const CacheFileEntry& entry) const;

    NetworkManager* m_network = nullptr;
    Kernel* m_kernel = nullptr;

    mutable Mutex m_mutex; // over the game entry and all that it holds
    CacheGameEntry m_game;

    String m_cacheFolder; // with its final slash
    Array<String> m_engineFiles;
    bool m_folderCreated = false;
    bool m_revalidate = true;
    bool m_emptyOnChange = false;
    bool m_autoLoadPacks = true;
    const uint32_t m_today; // day of the year
    uint32_t m_lastDownloadID = 0;
};

} // namespace Corvane::ClientCore
