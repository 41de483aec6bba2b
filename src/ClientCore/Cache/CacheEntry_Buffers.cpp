// The bytes that an entry holds in memory, on their way to the disk or to a reader.
#include "ClientCore/Cache/CacheEntry.h"

#include "EngineCore/Kernel/Kernel.h"

namespace Corvane::ClientCore {

namespace {

constexpr uint32_t kMinStreamRoom = 0x8000;
constexpr uint32_t kBuffersPerStreamRead = 2;

} // namespace

bool CacheEntry::AppendBytes(std::span<const uint8_t> piece)
{
    const std::scoped_lock lock(m_buffersMutex);
    if (m_buffers.IsEmpty() || m_buffers.GetLast().GetSize() + piece.size() > kBufferSize) {
        const bool reused = !m_spare.IsEmpty() && m_buffers.Add(std::move(m_spare.GetLast())) != kNoIndex;
        if (reused)
            m_spare.RemoveLast();
        else if (m_buffers.Emplace() == kNoIndex)
            return false;
    }
    return m_buffers.GetLast().Reserve(kBufferSize) && m_buffers.GetLast().AddData(piece);
}

bool CacheEntry::SetContent(Buffer content)
{
    const std::scoped_lock lock(m_buffersMutex);
    m_buffers.RemoveAll();
    m_storedBytes = 0;
    m_scriptBytes.Set(m_uploadingBytes);
    return m_buffers.Add(std::move(content)) != kNoIndex;
}

bool CacheEntry::StoreContent(const Buffer& content)
{
    if (!SetContent(content))
        return false;
    m_storedBytes = content.GetSize();
    m_scriptBytes.Set(m_storedBytes + m_uploadingBytes);
    return true;
}

uint32_t CacheEntry::BeginUpload(uint32_t bytes)
{
    if (m_storedBytes == 0)
        return 0;
    m_uploadingBytes += bytes;
    m_scriptBytes.Set(m_storedBytes + m_uploadingBytes);
    return bytes;
}

void CacheEntry::EndUpload(uint32_t bytes)
{
    m_uploadingBytes -= std::min<uint64_t>(bytes, m_uploadingBytes);
    m_scriptBytes.Set(m_storedBytes + m_uploadingBytes);
}

void CacheEntry::DropBuffers()
{
    const std::scoped_lock lock(m_buffersMutex);
    m_buffers.RemoveAll();
    m_spare.RemoveAll(true);
    m_streamGone = 0;
    m_storedBytes = 0;
    m_scriptBytes.Set(m_uploadingBytes);
}

void CacheEntry::DropLeadingEmptyBuffers()
{
    while (!m_buffers.IsEmpty() && m_buffers[0].IsEmpty())
        m_buffers.RemoveAt(0);
}

void CacheEntry::CopyContent(Buffer& output) const
{
    const std::scoped_lock lock(m_buffersMutex);
    output.Empty();
    for (const Buffer& buffer : m_buffers)
        output.AddData(buffer.GetBytes());
}

uint64_t CacheEntry::GetBufferedSize() const
{
    const std::scoped_lock lock(m_buffersMutex);
    uint64_t size = 0;
    for (const Buffer& buffer : m_buffers)
        size += buffer.GetSize();
    return size;
}

void CacheEntry::TakeStreamBytes(Buffer& window)
{
    const std::scoped_lock lock(m_buffersMutex);
    DropLeadingEmptyBuffers();
    const auto getRoom = [&] { return window.GetCapacity() - window.GetSize(); };
    if (m_buffers.IsEmpty() || !window.Reserve(kBufferSize) || getRoom() <= kMinStreamRoom)
        return;
    for (uint32_t index = 0; index < std::min(m_buffers.GetCount(), kBuffersPerStreamRead); ++index) {
        Buffer& source = m_buffers[index];
        const uint32_t count = std::min(getRoom(), source.GetSize());
        window.AddData(source.GetBytes().first(count));
        source.RemoveLeft(count);
        m_streamGone += count;
    }
}

bool CacheEntry::FlushBuffers()
{
    FileManager* fileManager = Kernel::GetInstance().GetFileManager();
    if (fileManager && flags.Has(Flag::WritePending))
        flags.Set(Flag::WritePending, fileManager->IsFileQueuedForWrite(path));
    if (flags.Has(Flag::WritePending) || IsInMemory())
        return flags.Has(Flag::WritePending);

    const std::scoped_lock lock(m_buffersMutex);
    DropLeadingEmptyBuffers();
    // Without its header, or with a piece missing, the file would be of no use.
    const bool lacksHeader = !m_buffers.IsEmpty() && HasHeader() && flags.Has(Flag::HeaderDirty);
    if (lacksHeader || (m_writeRequest && m_writeRequest->failed)) {
        m_buffers.RemoveAll();
        m_writeRequest = nullptr;
        SetFailed();
    }
    if (m_buffers.IsEmpty()) {
        if (flags.Has(Flag::Complete))
            m_spare.RemoveAll(true);
        return false;
    }
    if (fileManager)
        QueueBuffers(*fileManager);
    return true;
}

// Everything that has arrived goes in one write: the file manager takes one write a frame, and a download that came
// faster than one buffer a frame would otherwise pile up in memory.
void CacheEntry::QueueBuffers(FileManager& fileManager)
{
    if (!m_writeRequest || m_writeRequest->name != path) {
        if (!(m_writeRequest = MakeRef<FileManager::FileEntry>({}, path)))
            return;
        m_writeRequest->owned = true;
    }
    Buffer& data = m_writeRequest->data;
    uint64_t total = 0;
    for (const Buffer& buffer : m_buffers)
        total += buffer.GetSize();
    data.Empty();
    if (total > 0xFFFFFFFF || !data.Reserve(uint32_t(total)))
        return;
    for (const Buffer& buffer : m_buffers)
        data.AddData(buffer.GetBytes());
    m_writeRequest->append = uint32_t(received);
    m_writeRequest->complete = true;
    if (!fileManager.AddWriteRequest(*m_writeRequest))
        return data.Empty();
    // Their storage, touched already, takes the next pieces.
    for (Buffer& buffer : m_buffers) {
        if (m_spare.GetCount() >= kMaxUnwritten / kBufferSize)
            break;
        buffer.Empty();
        m_spare.Add(std::move(buffer));
    }
    m_buffers.RemoveAll();
    flags.Set(Flag::WritePending);
}

} // namespace Corvane::ClientCore
