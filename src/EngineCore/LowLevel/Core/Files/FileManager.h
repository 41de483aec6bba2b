// The kernel's file service: the open packs, a cache of small files, and a worker that preloads files into that cache,
// writes files in the background and fills the windows of streamed files. The main thread collects its results in
// Update.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Queue.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Files/FileArchive.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Core/Thread.h"

#include <condition_variable>
#include <shared_mutex>

namespace Corvane::EngineCore {

class File;

class FileManager final : public Thread {
public:
    static constexpr uint32_t kQueueCapacity = 64;
    static constexpr uint32_t kMaxCachedFileSize = 0x40000;
    static constexpr uint32_t kCacheSize = 0x80000;

    // A cached file, or a request to write one.
    struct FileEntry : RefCounter {
        explicit FileEntry(std::string_view name) : name(name) {}

        const String name;
        Buffer data;
        // The data is present. A write waits for this, so its producer sets it last.
        std::atomic<bool> complete = false;
        // In the cache: about to be replaced, and not served. Of an owned write: finished, and its owner's again.
        std::atomic<bool> busy = false;
        // The last write of this entry did not reach the disk.
        std::atomic<bool> failed = false;
        // The bytes that the file on disk already holds: 0 replaces the file, anything else appends to it.
        uint32_t append = 0;
        // Its producer keeps it, and reuses it for further writes.
        bool owned = false;
    };

    FileManager();
    // Finishes the complete writes that are still queued.
    ~FileManager() override;

    void Update();

    // Packs. The one added last is asked first. Adding and removing are for the main thread, reading for any.

    // Empties the content cache, since the pack may hold other versions of its files.
    bool AddPakFile(Owned<FileArchive> pack);
    // Hands the pack back, which closes it unless the caller keeps it. Null when it is not in the list.
    Owned<FileArchive> RemovePakFile(const FileArchive* pack);
    void DeleteAllPakFiles();
    // As FileArchive::OpenFile. On success `name` becomes the name that the pack saw.
    bool ReadFromPakFiles(String& name, Buffer& output, uint32_t& totalSize, uint32_t offset = 0, uint32_t maximum = 0);
    uint32_t GetPakFileCRC(std::string_view name) const;

    // Content cache. Main thread only.

    // Without bytes, or with too many, an entry of that name is left incomplete.
    bool AddToCache(std::string_view name, std::span<const uint8_t> bytes);
    FileEntry* FindCachedFile(std::string_view name) const { return FindNewest(m_cache, name); }
    // Marks the entry busy until it is next replaced.
    FileEntry* AcquireCachedFile(std::string_view name);
    // A maximum of 0 reads to the end.
    bool ReadCachedFile(std::string_view name, Buffer& output, uint32_t offset = 0, uint32_t maximum = 0) const;
    bool EvictOldestCachedFile();
    uint32_t GetCacheFreeBytes() const { return m_cacheFreeBytes; }

    // Background work. Any thread; a request gives false when its queue is full.

    // The result is a cache entry, which is incomplete when the file is missing or too large.
    bool PreloadFile(std::string_view name);
    bool IsFileQueuedForLoad(std::string_view name) const;

    // Queues an empty entry. The producer fills it through GetQueuedWriteRequest; until then it holds up the queue.
    bool QueueFileForWrite(std::string_view name);
    Ref<FileEntry> GetQueuedWriteRequest(std::string_view name) const;
    // For an owned entry, which its producer must leave alone until it is busy again.
    bool AddWriteRequest(FileEntry& entry);
    bool IsFileQueuedForWrite(std::string_view name) const { return GetQueuedWriteRequest(name); }

    // Called by File as it opens and closes.
    bool AddStreamedFile(File& file);
    void RemoveStreamedFile(File& file);

private:
    template <class Visitor>
    bool VisitPacks(std::string_view name, Visitor visitor) const;

    void PreloadFromPacks(std::string_view name);
    bool StoreInCache(std::string_view name, std::span<const uint8_t> bytes);
    static FileEntry* FindNewest(const Queue<Ref<FileEntry>>& entries, std::string_view name);

    // These are called with m_requestsMutex held.
    bool WakeWorker();
    bool HasPreload(std::string_view name) const;
    bool PushWrite(Ref<FileEntry> entry);
    void OutdatePreload(std::string_view name);
    void FinishPreload();
    void FinishWrite();
    bool CanPreload() const;
    bool CanWrite() const;

    // The worker lets go of the lock while it is at the disk.
    void Run() override;
    void Preload(std::unique_lock<Mutex>& lock);
    void Write(std::unique_lock<Mutex>& lock);
    void ServeStreamedFiles();

    mutable std::shared_mutex m_packsMutex;
    Array<Owned<FileArchive>> m_packs;

    Queue<Ref<FileEntry>> m_cache; // oldest first, one entry for each name
    uint32_t m_cacheFreeBytes = kCacheSize;

    // The worker handles the first request of each queue, and goes on only when Update has taken that one away.
    mutable Mutex m_requestsMutex;
    std::condition_variable m_wake;
    Queue<String> m_preloads;
    Queue<Ref<FileEntry>> m_writes;
    Buffer m_preloaded; // the worker's until the preload is done
    bool m_preloadDone = false;
    bool m_preloadOutdated = false; // the file has changed since the worker began to read it
    bool m_writeDone = false;
    bool m_stop = false;

    Mutex m_streamsMutex;
    Array<File*> m_streamedFiles;
    std::atomic<bool> m_hasStreams = false;
};

} // namespace Corvane::EngineCore
