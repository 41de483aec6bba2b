// One file that the download cache knows: a download, bytes that the engine stored, a local file that is used in place,
// a stream or a pack. The cache manager owns it, and holds its own lock around every call.
#pragma once

#include "ClientCore/Cache/CacheHeader.h"
#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"

#include <atomic>

namespace Corvane::ClientCore {

class CacheManager;

// A status between 0 and kAlmostReady is the share that has arrived.
namespace CacheStatus {
inline constexpr float kFailed = -2.0f;
inline constexpr float kAbsent = -1.0f;
inline constexpr float kAlmostReady = 0.99f;
inline constexpr float kReady = 1.0f;
} // namespace CacheStatus

class CacheEntry {
public:
    enum class Kind : uint16_t {
        Plain,
        Pack,            // must not hold a game
        Temporary,       // in memory only
        Stream,          // goes to its reader as it arrives, and never to the disk
        ApplicationPack, // may hold a game
    };

    enum class Flag : uint32_t {
        PackLoaded = 0x001, // or there is nothing to open
        PreloadQueued = 0x002,
        WritePending = 0x004,
        ReaderClosed = 0x008,
        Paused = 0x010,
        Removed = 0x020,
        FinalSeen = 0x040,
        SendComplete = 0x080,
        Complete = 0x100, // also when the download failed
        HeaderCompared = 0x200,
        HeaderDirty = 0x400, // must be written before any data
        Local = 0x800,
    };

    // In place of a byte count.
    static constexpr int32_t kUnknown = -1;
    static constexpr int32_t kFailed = -2;
    static constexpr uint32_t kBufferSize = 0x40000;
    // What a temporary file, which lives in memory alone, may come to. A download past it fails.
    static constexpr uint32_t kMaxTemporarySize = 0x2000000;
    // What a download may hold in memory on its way to the disk.
    static constexpr uint32_t kMaxUnwritten = 0x800000;
    // What a stream may hold ahead of its reader. Past it, the download waits off its connection until the reader has
    // taken half.
    static constexpr uint32_t kMaxStreamAhead = 0x800000;

    // The name tells a pack and a temporary file.
    void SetFriendlyName(const String& name);
    const String& GetFriendlyName() const { return m_friendlyName; }
    bool IsPack() const { return kind == Kind::Pack || kind == Kind::ApplicationPack; }
    bool IsInMemory() const { return kind == Kind::Temporary || kind == Kind::Stream; }
    bool IsAvailable() const { return flags.Has(Flag::Complete) && !flags.Has(Flag::Removed) && received != kFailed; }

    // Headers. An entry that is local or temporary has none, and all of these succeed for it.

    // False also when the file is not as long as its header says.
    [[nodiscard]] bool LoadHeader(const String& file);
    bool CheckDataFile(const String& file);
    // Whether an HTTP response confirms the stored file. The entry keeps the response's validators either way.
    bool CheckCacheHeader(const String& responseHeaders);
    // Queues a new file: the header, and then the first buffer or, failing that, the data of the old file.
    [[nodiscard]] bool SaveHeader(uint32_t day);

    // Progress

    void SetPresent(uint32_t size = 1);
    void SetAbsent();
    void SetFailed();
    void SetDownloadProgress(int32_t newReceived, uint32_t newExpected, bool finalSeen);
    void SetSendProgress(int32_t newSent, bool complete);
    // Also moves a complete file on towards being ready: to the disk and, on request, into use.
    float GetProgress(bool loadPack);
    float GetSendProgress() const;
    // Opens a pack, or has a plain file preloaded. False while that is not done, and when it cannot be.
    [[nodiscard]] bool LoadPack();
    // Forgets the content, and deletes the file when told that it is the cache's own.
    void Remove(bool deleteFile);

    // The bytes in memory

    // Adds a piece of a download. False without memory.
    bool AppendBytes(std::span<const uint8_t> piece);
    bool SetContent(Buffer content);
    // What the engine hands the cache to keep in memory, such as a document that a script sends, is the game's: it
    // counts against the scripts' bound (ScriptMemory) until it goes, and so does each upload made of it until that
    // ends. BeginUpload gives what the upload holds, for its end to give back.
    bool StoreContent(const Buffer& content);
    uint32_t BeginUpload(uint32_t bytes);
    void EndUpload(uint32_t bytes);
    void DropBuffers();
    void CopyContent(Buffer& output) const;
    uint64_t GetBufferedSize() const;
    // Moves bytes into a stream's window, if it has a fair amount of room.
    void TakeStreamBytes(Buffer& window);
    // Whether a stream still holds its download from the first byte.
    bool HoldsStreamStart() const { return m_streamGone == 0; }
    // A stream's piece that nobody will read.
    void DropStreamPiece(std::span<const uint8_t> piece) { m_streamGone += uint32_t(piece.size()); }
    // Hands what is buffered to the file manager. True while anything has yet to reach the disk.
    bool FlushBuffers();

    String path; // in the cache folder, or of the local file
    Flags<Flag> flags = Flag::HeaderDirty;
    Kind kind = Kind::Plain;
    uint32_t headerDay = 0;
    uint16_t dataOffset = 0; // in the file
    CacheValidators validators;
    int32_t received = kUnknown;
    uint32_t expected = 0;
    int32_t sent = kUnknown;
    uint32_t sendTotal = 0;
    // Of the latest download: a request of an earlier one ends at its next piece.
    uint32_t downloadID = 0;
    String url; // and what was posted to it, for a stream that is read again from its start
    String postData;
    uint32_t announcedLength = 0;    // by the download's first response; 0 when none was
    CacheManager* manager = nullptr; // the one that holds it

private:
    bool HasHeader() const { return !flags.Has(Flag::Local) && kind != Kind::Temporary; }
    bool CheckContentLength(const std::optional<String>& announced, bool confirmedSoFar);
    [[nodiscard]] bool OpenPack();
    bool Preload();
    void DropLeadingEmptyBuffers();
    void QueueBuffers(FileManager& fileManager);

    String m_friendlyName;
    mutable Mutex m_buffersMutex; // a download fills them without the manager's lock
    Array<Buffer> m_buffers;      // oldest first
    Array<Buffer> m_spare;        // emptied, for the next pieces of the download, which ends with them
    // Bytes of a stream's download that have left it, to a reader or to nobody. The download thread adds to it.
    std::atomic<uint32_t> m_streamGone = 0;
    Ref<FileManager::FileEntry> m_writeRequest;
    uint32_t m_storedBytes = 0;    // of the content, when it is the game's
    uint64_t m_uploadingBytes = 0; // of the uploads made of it that have not ended
    EngineCore::ScriptMemory::Share m_scriptBytes;
};

using CacheFileEntry = CacheEntry;

// The entries of one application, by friendly name.
struct CacheGameEntry {
    CacheFileEntry* GetFileEntry(std::string_view friendlyName) const
    {
        const Owned<CacheFileEntry>* entry = files.Get(friendlyName);
        return entry ? entry->get() : nullptr;
    }

    String name; // empty while no application is current
    StringHashTable<Owned<CacheFileEntry>> files;
};

} // namespace Corvane::ClientCore
