// Where a file's bytes come from and go to. Below, `window` is the most that a load takes, or 0 for the whole file.
#include "EngineCore/LowLevel/Core/Files/File.h"

#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

constexpr int kMaxReserveAttempts = 8;

FileManager* GetManager()
{
    return FileContext::Get().fileManager;
}

// The editor caches no saves, but its preloads do reach the cache.
void DropPreloadedCopy(const String& path)
{
    FileManager* manager = GetManager();
    if (manager && FileContext::Get().runMode != RunMode::Player &&
        (manager->FindCachedFile(path) || manager->IsFileQueuedForLoad(path)))
        manager->AddToCache(path, {});
}

} // namespace

bool File::OpenForLoad(std::string_view name, const LoadOptions& options)
{
    if (name.empty())
        return false;
    if (m_open && m_streaming)
        return true;
    BeginLoading(name, options);

    const uint32_t window = options.streamed ? kStreamWindowSize : 0;
    if (LoadFromCache(window) || LoadFromPacks(window) || LoadFromDownload(window)) {
        m_open = true;
    } else if (LoadFromDisk(m_path, window) || LoadFromHomeDirectory(window)) {
        m_open = true;
        if (m_content.GetSize() == m_totalSize && !m_content.IsEmpty())
            OfferToCache();
    } else {
        m_content.Empty(true);
    }

    if (m_streaming)
        StartStreaming();
    return m_open;
}

bool File::OpenBytes(std::span<const uint8_t> bytes, const LoadOptions& options)
{
    Buffer copy(bytes); // first, in case they are this file's own
    BeginLoading("", options);
    m_content = std::move(copy);
    m_totalSize = m_content.GetSize();
    return m_open = m_totalSize == bytes.size();
}

bool File::OpenForSave(std::string_view name, bool binary, uint32_t initialCapacity)
{
    BeginOpening(name, binary, false);
    for (int attempt = 0; attempt < kMaxReserveAttempts && !m_content.Reserve(initialCapacity); ++attempt)
        initialCapacity /= 2;
    return m_open = true;
}

bool File::Close()
{
    const bool written = !m_open || m_readOnly || WriteToDisk();
    Discard();
    return written;
}

void File::Discard()
{
    if (!m_open)
        return;
    // Even when streaming has ended: the manager's thread may not have let go of the file yet.
    if (std::exchange(m_registered, false) && GetManager())
        GetManager()->RemoveStreamedFile(*this);
    m_streaming = false;

    const std::scoped_lock lock(m_lock);
    m_content.Empty(true);
    if (m_fromStream)
        CallCloseCallback();
    m_sections.RemoveAll(true);
    m_open = false;
}

uint32_t File::GetPakFileCRC(std::string_view name)
{
    return GetManager() ? GetManager()->GetPakFileCRC(name) : 0;
}

void File::BeginOpening(std::string_view name, bool binary, bool readOnly)
{
    Close();
    m_path = name;
    m_content.Empty();
    m_sections.RemoveAll();
    m_binary = binary;
    m_readOnly = readOnly;
    m_position = m_streamOffset = m_totalSize = m_lastByte = 0;
    m_fromStream = m_overrun = m_writeFailed = m_streaming = false;
    m_streamSource = StreamSource::DownloadNotStarted;
}

void File::BeginLoading(std::string_view name, const LoadOptions& options)
{
    BeginOpening(name, options.binary, true);
    m_requestedName = m_path;
    m_delimiters = options.delimiters;
    m_skipLeadingDelimiters = options.skipLeadingDelimiters;
}

bool File::LoadFromCache(uint32_t window)
{
    if (!GetManager() || !GetManager()->ReadCachedFile(m_path, m_content, m_streamOffset, window))
        return false;
    m_totalSize = m_content.GetSize();
    return true;
}

bool File::LoadFromPacks(uint32_t window)
{
    if (!GetManager() || !GetManager()->ReadFromPakFiles(m_path, m_content, m_totalSize, 0, window))
        return false;
    // A pack that cannot read in parts gives the whole entry, which may be just the window's size.
    m_streaming = window != 0 && m_content.GetSize() == window && m_totalSize > window;
    m_streamSource = StreamSource::Pack;
    return true;
}

bool File::LoadFromDownload(uint32_t window)
{
    const bool streamed = window != 0;
    float progress = streamed ? 0.0f : 1.0f;

    const std::scoped_lock lock(m_lock);
    m_fromStream = CallStreamCallback(m_path, progress, m_streamOffset);
    if (m_fromStream && progress > 0.0f) {
        if (m_path == m_requestedName)
            m_streamSource = StreamSource::DownloadInMemory;
        else if (LoadLocalCopy(window))
            m_streamSource = StreamSource::DownloadOnDisk;
        else
            m_fromStream = streamed;
    }

    if (!m_fromStream) {
        m_path = m_requestedName;
        m_streamOffset = 0;
    }
    m_streaming = m_fromStream && streamed;
    return m_fromStream;
}

bool File::LoadLocalCopy(uint32_t window)
{
    if (!LoadFromCache(window) && !m_content.LoadFromFile(m_path.CStr(), m_streamOffset, window))
        return false;
    m_totalSize = m_content.GetSize();
    if (uint32_t sizeOnDisk; window != 0 && GetFileSize(m_path, sizeOnDisk))
        m_totalSize = sizeOnDisk - std::min(m_streamOffset, sizeOnDisk);
    return true;
}

bool File::LoadFromDisk(const String& path, uint32_t window)
{
    const StdioFile file = OpenForReading(path.CStr());
    // An empty file is there all the same, as an empty entry of a pack is.
    if (!file || (!m_content.LoadFromFile(file.get(), 0, window) && GetFileSize(file.get()) != 0))
        return false;
    m_path = path;
    m_totalSize = window != 0 ? GetFileSize(file.get()) : m_content.GetSize();
    m_streaming = window != 0 && m_content.GetSize() == window;
    m_streamSource = StreamSource::Disk;
    return true;
}

bool File::LoadFromHomeDirectory(uint32_t window)
{
    const String& home = FileContext::Get().GetHomeDirectory();
    if (home.IsEmpty())
        return false;

    std::string_view rest = m_requestedName;
    const size_t homeStart = rest.find(home);
    if (homeStart == std::string_view::npos)
        return LoadFromDisk(home + rest, window);

    // Already under the home directory and not there: try with fewer and fewer of its folders.
    rest.remove_prefix(homeStart + home.GetCharCount());
    for (size_t slash; (slash = rest.find('/')) != std::string_view::npos;) {
        rest.remove_prefix(slash + 1);
        if (LoadFromDisk(home + rest, window))
            return true;
    }
    return false;
}

bool File::WriteToDisk()
{
    const std::scoped_lock lock(m_lock);
    const bool written = !m_writeFailed && m_content.SaveToFile(m_path.CStr());
    if (!written)
        Log::WarningF(LogCategory::LoadSave, "Could not write file '%s'", m_path.CStr());
    // Also when the disk refused it, so that the running game keeps what it saved.
    if (!m_writeFailed) {
        OfferToCache();
        DropPreloadedCopy(m_path);
    }
    return written;
}

void File::OfferToCache() const
{
    if (GetManager() && FileContext::Get().runMode == RunMode::Player)
        GetManager()->AddToCache(m_path, m_content.GetBytes());
}

} // namespace Corvane::EngineCore
