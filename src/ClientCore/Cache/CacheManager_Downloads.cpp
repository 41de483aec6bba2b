// The HTTP client's hooks, through which downloads fill entries and uploads report. They run on the main thread, under
// the manager's lock.
#include "ClientCore/Cache/CacheManager.h"

#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/PakFile.h"

namespace Corvane::ClientCore {

using enum CacheEntry::Flag;
using Kind = CacheEntry::Kind;

namespace {

// "Taken, and more wanted", changing with each piece so that a slow download is not taken for a silent one.
int32_t Progressing(const CacheEntry& entry)
{
    return entry.received + 3;
}

bool IsCurrentDownload(const CacheEntry& entry, void* download)
{
    return entry.downloadID == uint32_t(reinterpret_cast<uintptr_t>(download));
}

// A stream keeps what has arrived until its reader takes it, and a reader that is slow, or not there, would have it
// kept without end. Once its reader has closed it, what arrives goes to nobody and what waits is taken by nobody: a
// download held back for it would never go on.
bool IsStreamAhead(const CacheEntry& entry, uint32_t limit)
{
    return entry.kind == Kind::Stream && !entry.flags.Has(ReaderClosed) && entry.GetBufferedSize() > limit;
}

} // namespace

HTTPConnectionManager* CacheManager::GetHTTP() const
{
    return m_network ? m_network->GetHTTPManager() : nullptr;
}

bool CacheManager::IsReceivingPaused(void* entry, void* download)
{
    auto& target = *static_cast<CacheEntry*>(entry);
    const std::scoped_lock lock(target.manager->m_mutex);
    return target.flags.Has(Paused) ||
           (IsCurrentDownload(target, download) && IsStreamAhead(target, CacheEntry::kMaxStreamAhead / 2));
}

int32_t CacheManager::OnFileData(const uint8_t* data, int32_t size, uint32_t expected, bool final, const String& header,
                                 void* entry, void* download)
{
    return ReceiveData(*static_cast<CacheEntry*>(entry), download, data, size, expected, final, header, false);
}

int32_t CacheManager::OnPackData(const uint8_t* data, int32_t size, uint32_t expected, bool final, const String& header,
                                 void* entry, void* download)
{
    return ReceiveData(*static_cast<CacheEntry*>(entry), download, data, size, expected, final, header, true);
}

int32_t CacheManager::ReceiveData(CacheFileEntry& entry, void* download, const uint8_t* data, int32_t size,
                                  uint32_t expected, bool final, const String& header, bool pack)
{
    // The file manager's thread reads the entry too, while it streams it to a reader.
    const std::scoped_lock lock(entry.manager->m_mutex);
    if (!IsCurrentDownload(entry, download))
        return HTTPResult::kDone;
    if (size == HTTPResult::kUnusable) {
        entry.SetFailed();
        return HTTPResult::kUnusable;
    }
    const std::span<const uint8_t> piece =
        data && size > 0 ? std::span(data, size_t(size)) : std::span<const uint8_t>();
    return entry.manager->ReceivePiece(entry, piece, expected, final, header, pack);
}

int32_t CacheManager::ReceivePiece(CacheFileEntry& entry, std::span<const uint8_t> piece, uint32_t expected, bool final,
                                   const String& header, bool pack)
{
    if (entry.flags.Has(Removed)) {
        entry.DropBuffers();
        entry.SetDownloadProgress(0, 0, false);
        entry.flags.Clear(Complete);
        return HTTPResult::kDone;
    }
    const bool inMemory = pack ? entry.kind == Kind::Temporary : entry.IsInMemory();
    // A write that did not reach the disk failed the entry, whose file now lacks a piece: no later byte may make it
    // pass for whole.
    const auto failed = [&] { return entry.received == CacheEntry::kFailed; };
    if (failed())
        return HTTPResult::kUnusable;

    if (!entry.flags.Has(HeaderCompared) && !header.IsEmpty()) {
        entry.announcedLength = expected;
        const bool compares = m_revalidate && !inMemory;
        const bool confirmed = entry.CheckCacheHeader(header) && compares;
        const bool sound = confirmed && (!pack || PakFile::CheckFile(entry.path, entry.dataOffset));
        entry.flags.Set(HeaderCompared);
        if (sound) {
            // The stored file stands, and no byte need come.
            entry.flags.Clear(HeaderDirty);
            entry.SetPresent();
            return HTTPResult::kDone;
        }
        if (confirmed)
            RemoveFile(entry.path);
        // New bytes go only behind a header that describes them.
        entry.flags.Set(HeaderDirty);
    }

    // The counts are signed 32-bit, and a temporary file has nowhere but memory to go.
    const uint64_t total = uint64_t(std::max(entry.received, 0)) + piece.size();
    const uint64_t limit = entry.kind == Kind::Temporary ? CacheEntry::kMaxTemporarySize : uint64_t(INT32_MAX);
    if (total > limit) {
        Log::WarningF(LogCategory::Network, "Cache : '%s' is larger than %llu bytes", entry.GetFriendlyName().CStr(),
                      static_cast<unsigned long long>(limit));
        entry.DropBuffers();
        entry.SetFailed();
        return HTTPResult::kUnusable;
    }
    // While the disk is behind, the bytes wait on the connection rather than here. A piece larger than what may wait
    // on its own, as one that a transport hands over at once, is taken once nothing waits: it would otherwise wait for
    // good.
    if (!inMemory && !piece.empty() && !entry.flags.Has(HeaderDirty)) {
        entry.FlushBuffers();
        if (failed())
            return HTTPResult::kUnusable;
        const uint64_t waiting = entry.GetBufferedSize();
        if (waiting != 0 && waiting + piece.size() > CacheEntry::kMaxUnwritten)
            return HTTPResult::kNotNow;
    }
    if (entry.flags.Has(ReaderClosed) && entry.kind == Kind::Stream)
        entry.DropStreamPiece(piece);
    else if (!piece.empty() && !entry.AppendBytes(piece))
        return HTTPResult::kWait;

    const int32_t received = int32_t(total);
    // A final call short of what the first response announced is a cut download, not a whole one.
    if (final && entry.announcedLength != 0 && uint32_t(received) < entry.announcedLength) {
        entry.SetFailed();
        return HTTPResult::kUnusable;
    }
    entry.SetDownloadProgress(received, final ? std::max(expected, uint32_t(received)) : expected, final);
    if (!inMemory) {
        if (final && received == 0)
            entry.AppendBytes({}); // an empty file is still written, with its header
        // A header that cannot be queued yet goes with a later piece; without one, the flush fails the entry.
        if (entry.flags.Has(HeaderDirty) && (!piece.empty() || final)) [[maybe_unused]]
            const bool queued = entry.SaveHeader(m_today);
        else if (!entry.flags.Has(HeaderDirty) && !piece.empty())
            entry.FlushBuffers();
    }
    entry.flags.Set(Complete, entry.flags.Has(FinalSeen) && entry.expected <= uint32_t(entry.received));
    if (entry.flags.Has(Complete))
        return HTTPResult::kDone;
    if (entry.flags.Has(Paused) || IsStreamAhead(entry, CacheEntry::kMaxStreamAhead))
        return HTTPResult::kRestartLater;
    return Progressing(entry);
}

// The second user word is what the upload holds of the game's memory.
int32_t CacheManager::OnSendData(const uint8_t*, int32_t size, uint32_t, bool final, const String&, void* entry,
                                 void* held)
{
    auto& target = *static_cast<CacheEntry*>(entry);
    const std::scoped_lock lock(target.manager->m_mutex);
    const auto end = [&](int32_t result) {
        target.EndUpload(uint32_t(reinterpret_cast<uintptr_t>(held)));
        return result;
    };
    if (size == HTTPResult::kUnusable) {
        target.SetSendProgress(CacheEntry::kFailed, false);
        return end(HTTPResult::kUnusable);
    }
    target.SetSendProgress(size, final || target.sendTotal <= uint32_t(size));
    return target.flags.Has(SendComplete) ? end(HTTPResult::kDone) : size + 3;
}

bool CacheManager::Upload(CacheFileEntry& entry, const String& name, const String& target)
{
    HTTPConnectionManager* http = GetHTTP();
    const std::optional<Buffer> data = ReadData(entry);
    if (!http || !data) {
        entry.SetSendProgress(CacheEntry::kFailed, false);
        return false;
    }
    entry.sendTotal = data->GetSize();
    entry.SetSendProgress(0, false);
    HTTPHooks hooks{.data = &CacheManager::OnSendData, .dataUser1 = &entry};
    if (entry.kind == Kind::Temporary) {
        // Encoded, so that the document's own "&" and "+" stay in the value.
        String value(data->GetText());
        value.EncodeURL();
        hooks.dataUser2 = reinterpret_cast<void*>(uintptr_t(entry.BeginUpload(value.GetLength())));
        http->AddPostValue("QMContent", value.View());
        http->CreatePostRequest(target, {}, hooks);
        return true;
    }
    const uint32_t slash = name.FindLast("/");
    const String fileName = slash == String::kNotFound ? name : name.Mid(slash + 1, name.GetCharCount());
    http->CreateFilePostRequest(target, {}, *data, fileName, hooks);
    return true;
}

} // namespace Corvane::ClientCore
