// The window of a streamed file, as the file manager's thread fills it, and the download cache's callbacks.
#include "EngineCore/LowLevel/Core/Files/File.h"

#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"

#include <algorithm>
#include <shared_mutex>

namespace Corvane::EngineCore {

namespace {

// Any data offset but 0 tells the callback that the file is already open, and must keep its path.
constexpr uint32_t kContinuingOffset = 1;

std::shared_mutex callbacksMutex; // shared for the length of a call
File::StreamCallback streamCallback;
File::CloseCallback closeCallback;

} // namespace

void File::SetStreamCallback(StreamCallback callback)
{
    const std::scoped_lock lock(callbacksMutex);
    streamCallback = callback;
}

void File::SetCloseCallback(CloseCallback callback)
{
    const std::scoped_lock lock(callbacksMutex);
    closeCallback = callback;
}

bool File::CallStreamCallback(String& path, float& progress, uint32_t& dataOffset)
{
    const std::shared_lock lock(callbacksMutex);
    return streamCallback(path, *this, progress, dataOffset, m_totalSize);
}

void File::CallCloseCallback() const
{
    const std::shared_lock lock(callbacksMutex);
    closeCallback(m_path, m_fromStream);
}

bool File::SetLocked(bool locked)
{
    locked ? m_lock.lock() : m_lock.unlock();
    return true;
}

void File::StartStreaming()
{
    m_streamOffset += m_content.GetSize();
    FileManager* manager = FileContext::Get().fileManager;
    m_registered = manager != nullptr;
    if (!manager || !manager->AddStreamedFile(*this))
        m_streaming = false;
}

void File::FillWindow(FileManager& manager)
{
    // The consumer may hold the lock for long, and other files are waiting.
    const std::unique_lock lock(m_lock, std::try_to_lock);
    if (!lock || GetWindowRoom() == 0)
        return;

    switch (m_streamSource) {
    case StreamSource::Pack: m_streaming = AppendFromPack(manager); break;
    case StreamSource::Disk: m_streaming = AppendFromDisk(); break;
    default: m_streaming = AppendFromDownload(); break;
    }
}

// Each of these answers whether more may follow.

bool File::AppendFromPack(FileManager& manager)
{
    String name = m_requestedName;
    Buffer piece;
    uint32_t totalSize = 0;
    // Another size means another file, from a pack that was added in the meantime.
    if (!manager.ReadFromPakFiles(name, piece, totalSize, m_streamOffset, GetWindowRoom()) ||
        totalSize != m_totalSize || piece.GetSize() > GetWindowRoom())
        return false;
    m_content.AddData(piece.GetBytes());
    m_streamOffset += piece.GetSize();
    return m_streamOffset < m_totalSize;
}

bool File::AppendFromDisk()
{
    const StdioFile file = OpenForReading(m_path.CStr());
    if (!file)
        return false;
    const uint32_t sizeOnDisk = GetFileSize(file.get());
    m_totalSize = m_streamSource == StreamSource::Disk ? sizeOnDisk : std::max(m_totalSize, sizeOnDisk);

    const uint32_t read =
        ReadFileAt(m_content.GetData() + m_content.GetSize(), 1, GetWindowRoom(), file.get(), m_streamOffset);
    m_content.SetDataSize(m_content.GetSize() + read);
    m_streamOffset += read;
    return GetWindowRoom() == 0;
}

bool File::AppendFromDownload()
{
    String name = m_requestedName;
    float progress = 0.0f;
    uint32_t dataOffset = kContinuingOffset;
    const uint32_t before = m_content.GetSize();
    // A download that failed, or was removed, brings nothing more.
    if (!CallStreamCallback(name, progress, dataOffset))
        return false;
    const uint32_t added = m_content.GetSize() - std::min(before, m_content.GetSize());
    // Opened before its first bytes came: they are in memory, or in the local copy that the opening was sent to.
    if (m_streamSource == StreamSource::DownloadNotStarted && (progress > 0.0f || added != 0))
        m_streamSource = m_path == m_requestedName ? StreamSource::DownloadInMemory : StreamSource::DownloadOnDisk;
    // The cache puts the bytes of a download in memory into the window itself: the stream ends once the download is
    // complete and every byte of it has been taken. A reader that opened the file again after an earlier one took the
    // first bytes sees the end when an empty window gets nothing more.
    if (m_streamSource == StreamSource::DownloadInMemory) {
        m_streamOffset += added;
        return progress < 1.0f || (m_streamOffset < m_totalSize && (before != 0 || added != 0));
    }
    if (progress <= 0.0f || m_streamSource != StreamSource::DownloadOnDisk)
        return true;
    return AppendFromDisk() || progress < 1.0f;
}

} // namespace Corvane::EngineCore
