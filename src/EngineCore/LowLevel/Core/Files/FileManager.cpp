// The pack list and the content cache.
#include "EngineCore/LowLevel/Core/Files/FileManager.h"

namespace Corvane::EngineCore {

namespace {

// Cuts the name to what follows the mount folder. False when the name does not pass through that folder.
bool EnterMount(std::string_view& name, std::string_view mount)
{
    if (mount.empty())
        return true;
    for (size_t start = name.find(mount); start != std::string_view::npos; start = name.find(mount, start + 1)) {
        if (name.substr(start + mount.size()).starts_with('/')) {
            name.remove_prefix(start + mount.size() + 1);
            return true;
        }
    }
    return false;
}

} // namespace

// A name stays cut for the packs that follow: what a mounted pack lacks is looked for in the main one.
template <class Visitor>
bool FileManager::VisitPacks(std::string_view name, Visitor visitor) const
{
    const std::shared_lock lock(m_packsMutex);
    for (uint32_t index = m_packs.GetCount(); index-- > 0;) {
        FileArchive& pack = *m_packs[index];
        if (EnterMount(name, pack.GetMountName()) && visitor(pack, name))
            return true;
    }
    return false;
}

bool FileManager::AddPakFile(Owned<FileArchive> pack)
{
    if (const std::scoped_lock lock(m_packsMutex); !pack || m_packs.Add(std::move(pack)) == kNoIndex)
        return false;
    while (EvictOldestCachedFile()) {
    }
    const std::scoped_lock lock(m_requestsMutex);
    m_preloadOutdated = true;
    return true;
}

Owned<FileArchive> FileManager::RemovePakFile(const FileArchive* pack)
{
    const std::scoped_lock lock(m_packsMutex);
    const auto found = std::ranges::find(m_packs, pack, &Owned<FileArchive>::get);
    if (found == m_packs.end())
        return nullptr;
    Owned<FileArchive> removed = std::move(*found);
    m_packs.RemoveAt(uint32_t(found - m_packs.begin()));
    return removed;
}

void FileManager::DeleteAllPakFiles()
{
    while (!m_packs.IsEmpty())
        RemovePakFile(m_packs[0].get());
}

bool FileManager::ReadFromPakFiles(String& name, Buffer& output, uint32_t& totalSize, uint32_t offset, uint32_t maximum)
{
    return VisitPacks(name, [&](FileArchive& pack, std::string_view nameInPack) {
        if (!pack.OpenFile(nameInPack, output, totalSize, offset, maximum))
            return false;
        name = nameInPack;
        return true;
    });
}

uint32_t FileManager::GetPakFileCRC(std::string_view name) const
{
    uint32_t crc = 0;
    VisitPacks(name, [&](FileArchive& pack, std::string_view nameInPack) {
        crc = pack.GetFileCRC(nameInPack);
        return crc != 0;
    });
    return crc;
}

void FileManager::PreloadFromPacks(std::string_view name)
{
    // The first pack that holds the name decides. If it cannot deliver, an older version must not be cached instead.
    VisitPacks(name, [&](FileArchive& pack, std::string_view nameInPack) {
        if (!pack.Contains(nameInPack))
            return false;
        if (!pack.OpenFileForFileManager(nameInPack, m_preloaded))
            m_preloaded.Empty();
        return true;
    });
}

bool FileManager::AddToCache(std::string_view name, std::span<const uint8_t> bytes)
{
    const std::scoped_lock lock(m_requestsMutex);
    OutdatePreload(name);
    return StoreInCache(name, bytes);
}

bool FileManager::StoreInCache(std::string_view name, std::span<const uint8_t> bytes)
{
    const bool fits = bytes.size() <= kMaxCachedFileSize;
    if (FileEntry* entry = FindCachedFile(name)) {
        Buffer data(fits ? bytes : bytes.first(0));
        if (data.IsEmpty())
            m_cacheFreeBytes += entry->data.GetSize();
        entry->complete = !data.IsEmpty();
        entry->data = std::move(data);
        entry->busy = false;
        return fits;
    }
    if (!fits)
        return false;

    while ((m_cacheFreeBytes < bytes.size() || m_cache.IsFull()) && EvictOldestCachedFile()) {
    }
    Ref<FileEntry> entry = MakeRef<FileEntry>({}, name);
    if (!entry || !entry->data.AddData(bytes))
        return false;
    entry->complete = !bytes.empty();
    m_cacheFreeBytes -= std::min(m_cacheFreeBytes, entry->data.GetSize());
    return m_cache.PushBack(std::move(entry));
}

FileManager::FileEntry* FileManager::FindNewest(const Queue<Ref<FileEntry>>& entries, std::string_view name)
{
    for (uint32_t index = entries.GetCount(); index-- > 0;) {
        if (FileEntry* entry = *entries.GetAt(index); entry->name == name)
            return entry;
    }
    return nullptr;
}

FileManager::FileEntry* FileManager::AcquireCachedFile(std::string_view name)
{
    FileEntry* entry = FindCachedFile(name);
    if (entry)
        entry->busy = true;
    return entry;
}

bool FileManager::ReadCachedFile(std::string_view name, Buffer& output, uint32_t offset, uint32_t maximum) const
{
    const FileEntry* entry = FindCachedFile(name);
    if (!entry || !entry->complete || entry->busy)
        return false;
    std::span<const uint8_t> bytes = entry->data.GetBytes().subspan(std::min(offset, entry->data.GetSize()));
    if (maximum != 0 && maximum < bytes.size())
        bytes = bytes.first(maximum);
    output.Empty();
    return output.AddData(bytes);
}

bool FileManager::EvictOldestCachedFile()
{
    if (m_cache.IsEmpty())
        return false;
    m_cacheFreeBytes += (*m_cache.GetAt(0))->data.GetSize();
    m_cache.PopFirst();
    return true;
}

} // namespace Corvane::EngineCore
