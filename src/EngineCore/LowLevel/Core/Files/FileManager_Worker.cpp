// The worker thread and its three kinds of request: preloads, background writes and streamed files.
#include "EngineCore/LowLevel/Core/Files/FileManager.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kWorkerPriority = -0.5f;

// Nothing announces that a consumer has made room in its window, or that a producer has completed its entry.
constexpr std::chrono::milliseconds kPollInterval(1);

bool AppendToFile(const String& path, const Buffer& data)
{
    StdioFile file(std::fopen(path.CStr(), "ab"));
    return file && (data.IsEmpty() || std::fwrite(data.GetData(), data.GetSize(), 1, file.get()) == 1) &&
           std::fclose(file.release()) == 0;
}

void WriteEntry(FileManager::FileEntry& entry)
{
    entry.failed = !(entry.append != 0 ? AppendToFile(entry.name, entry.data) : WriteFile(entry.name, entry.data));
    if (entry.failed)
        Log::WarningF(LogCategory::LoadSave, "Could not write file '%s'", entry.name.CStr());
}

} // namespace

FileManager::FileManager()
{
    SetName("FileManagerThread");
    SetPriority(kWorkerPriority);
    m_cache.Create(kQueueCapacity);
    m_preloads.Create(kQueueCapacity);
    m_writes.Create(kQueueCapacity);
    m_preloaded.Reserve(kMaxCachedFileSize);
}

FileManager::~FileManager()
{
    {
        const std::scoped_lock lock(m_requestsMutex);
        m_stop = true;
        m_wake.notify_one();
    }
    Join();

    while (!m_writes.IsEmpty()) {
        if (FileEntry& entry = **m_writes.GetAt(0); !m_writeDone && entry.complete)
            WriteEntry(entry);
        FinishWrite();
    }
    for (File* file : m_streamedFiles)
        file->m_streaming = false;
    DeleteAllPakFiles();
}

// Requests

bool FileManager::PreloadFile(std::string_view name)
{
    const std::scoped_lock lock(m_requestsMutex);
    return WakeWorker() && (HasPreload(name) || m_preloads.PushBack(String(name)));
}

bool FileManager::IsFileQueuedForLoad(std::string_view name) const
{
    const std::scoped_lock lock(m_requestsMutex);
    return HasPreload(name);
}

bool FileManager::QueueFileForWrite(std::string_view name)
{
    const std::scoped_lock lock(m_requestsMutex);
    return FindNewest(m_writes, name) || PushWrite(MakeRef<FileEntry>({}, name));
}

Ref<FileManager::FileEntry> FileManager::GetQueuedWriteRequest(std::string_view name) const
{
    const std::scoped_lock lock(m_requestsMutex);
    return FindNewest(m_writes, name);
}

bool FileManager::AddWriteRequest(FileEntry& entry)
{
    const std::scoped_lock lock(m_requestsMutex);
    return entry.owned && PushWrite(&entry);
}

bool FileManager::AddStreamedFile(File& file)
{
    {
        const std::scoped_lock lock(m_streamsMutex);
        if (!file.GetBuffer().Reserve(File::kStreamWindowSize) ||
            (!m_streamedFiles.Contains(&file) && m_streamedFiles.Add(&file) == kNoIndex))
            return false;
        m_hasStreams = true;
    }
    const std::scoped_lock lock(m_requestsMutex);
    return WakeWorker();
}

void FileManager::RemoveStreamedFile(File& file)
{
    const std::scoped_lock lock(m_streamsMutex);
    m_streamedFiles.Remove(&file);
}

void FileManager::Update()
{
    const std::scoped_lock lock(m_requestsMutex);
    if (!m_preloadDone && !m_writeDone)
        return;
    if (m_preloadDone)
        FinishPreload();
    if (m_writeDone)
        FinishWrite();
    m_wake.notify_one();
}

// With the requests locked

bool FileManager::WakeWorker()
{
    m_wake.notify_one();
    return Start();
}

bool FileManager::HasPreload(std::string_view name) const
{
    for (uint32_t index = 0; index < m_preloads.GetCount(); ++index) {
        if (*m_preloads.GetAt(index) == name)
            return true;
    }
    return false;
}

bool FileManager::PushWrite(Ref<FileEntry> entry)
{
    if (!entry || m_writes.IsFull() || !WakeWorker())
        return false;
    OutdatePreload(entry->name);
    entry->busy = false;
    entry->failed = false;
    return m_writes.PushBack(std::move(entry));
}

void FileManager::OutdatePreload(std::string_view name)
{
    if (!m_preloads.IsEmpty() && *m_preloads.GetAt(0) == name)
        m_preloadOutdated = true;
}

void FileManager::FinishPreload()
{
    if (!m_preloadOutdated)
        StoreInCache(*m_preloads.GetAt(0), m_preloaded.GetBytes());
    m_preloads.PopFirst();
    m_preloadDone = false;
}

void FileManager::FinishWrite()
{
    FileEntry& entry = **m_writes.GetAt(0);
    entry.busy = entry.owned;
    m_writes.PopFirst();
    m_writeDone = false;
}

// A file that is about to be written is read only afterwards.
bool FileManager::CanPreload() const
{
    return !m_preloadDone && !m_preloads.IsEmpty() && !FindNewest(m_writes, *m_preloads.GetAt(0));
}

bool FileManager::CanWrite() const
{
    return !m_writeDone && !m_writes.IsEmpty() && (*m_writes.GetAt(0))->complete;
}

// The worker

void FileManager::Run()
{
    std::unique_lock lock(m_requestsMutex);
    while (!m_stop) {
        if (CanPreload())
            Preload(lock);
        if (CanWrite())
            Write(lock);
        if (m_hasStreams) {
            lock.unlock();
            ServeStreamedFiles();
            lock.lock();
        }

        if (m_stop || CanPreload() || CanWrite())
            continue;
        if (m_hasStreams || (!m_writeDone && !m_writes.IsEmpty()))
            m_wake.wait_for(lock, kPollInterval);
        else
            m_wake.wait(lock);
    }
}

void FileManager::Preload(std::unique_lock<Mutex>& lock)
{
    const String name = *m_preloads.GetAt(0);
    m_preloadOutdated = false;
    lock.unlock();

    m_preloaded.Empty();
    if (const StdioFile file = OpenForReading(name.CStr()); !file)
        PreloadFromPacks(name);
    else if (GetFileSize(file.get()) <= kMaxCachedFileSize)
        (void)m_preloaded.LoadFromFile(file.get()); // a failed read leaves it empty, which is what a reader is served

    lock.lock();
    m_preloadDone = true;
}

void FileManager::Write(std::unique_lock<Mutex>& lock)
{
    FileEntry& entry = **m_writes.GetAt(0);
    lock.unlock();
    WriteEntry(entry);
    lock.lock();
    m_writeDone = true;
}

void FileManager::ServeStreamedFiles()
{
    const std::scoped_lock lock(m_streamsMutex);
    for (File* file : m_streamedFiles)
        file->FillWindow(*this);
    m_streamedFiles.RemoveIf([](const File* file) { return !file->IsStreaming(); });
    m_hasStreams = !m_streamedFiles.IsEmpty();
}

} // namespace Corvane::EngineCore
