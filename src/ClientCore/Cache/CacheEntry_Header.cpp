// What an entry's file says about itself, and whether a server still agrees.
#include "ClientCore/Cache/CacheEntry.h"

#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <cstdlib>

namespace Corvane::ClientCore {

namespace {

// From behind the colon to the end of the line. Names are matched with their exact case.
std::optional<String> FindField(std::string_view headers, std::string_view name)
{
    constexpr size_t kNone = std::string_view::npos;
    const size_t start = headers.find(name);
    if (start == 0 || start == kNone)
        return std::nullopt;
    const std::string_view rest = headers.substr(std::min(headers.size(), start + name.size() + 1));
    const size_t end = rest.find("\r\n") != kNone ? rest.find("\r\n") : rest.find('\n');
    return end != kNone ? std::optional(String(rest.substr(0, end))) : std::nullopt;
}

long long ToNumber(const String& text)
{
    return std::strtoll(text.CStr(), nullptr, 10);
}

std::optional<long long> GetDataSize(const String& path, uint16_t dataOffset)
{
    uint32_t size = 0;
    return GetFileSize(path, size) ? std::optional(0LL + size - dataOffset) : std::nullopt;
}

bool ConfirmField(const char* field, const String& stored, const String& announced)
{
    if (stored.View() == announced.View())
        return true;
    Log::MessageF(LogCategory::None, "CheckCacheHeader failed due to %s field : %s - %s", field, stored.CStr(),
                  announced.CStr());
    return false;
}

} // namespace

bool CacheEntry::LoadHeader(const String& file)
{
    if (!HasHeader())
        return true;
    Log::MessageF(LogCategory::None, "Load cache header from file : %s", file.CStr());
    std::optional<CacheHeader> header = CacheHeader::Parse(CacheHeader::ReadStartOfFile(file).GetBytes());
    if (!header)
        return false;

    dataOffset = header->size;
    validators = std::move(header->validators);
    if (validators.contentLength.IsEmpty())
        return true;
    if (GetDataSize(file, dataOffset) != ToNumber(validators.contentLength))
        return false;
    headerDay = uint16_t(header->day);
    return true;
}

bool CacheEntry::CheckDataFile(const String& file)
{
    if (!HasHeader())
        return true;
    dataOffset = kCacheDataTag.size();
    return CacheHeader::ReadStartOfFile(file).GetText().starts_with(kCacheDataTag);
}

bool CacheEntry::CheckCacheHeader(const String& responseHeaders)
{
    if (!HasHeader())
        return true;
    flags.Set(Flag::HeaderCompared);

    auto& [lastModified, eTag, contentLength] = validators;
    bool confirmed = true;
    if (const std::optional<String> announced = FindField(responseHeaders, "Last-Modified")) {
        confirmed = ConfirmField("LastModified", lastModified, *announced);
        lastModified = *announced;
    }
    if (const std::optional<String> announced = FindField(responseHeaders, "Etag")) {
        confirmed = confirmed && (eTag.IsEmpty() || ConfirmField("ETag", eTag, *announced));
        eTag = *announced;
    }
    if (!responseHeaders.IsEmpty() && !responseHeaders.Contains("Partial Content"))
        confirmed = CheckContentLength(FindField(responseHeaders, "Content-Length"), confirmed);
    return confirmed && !(lastModified.IsEmpty() && eTag.IsEmpty() && contentLength.IsEmpty());
}

bool CacheEntry::CheckContentLength(const std::optional<String>& announced, bool confirmedSoFar)
{
    if (!announced || std::exchange(validators.contentLength, *announced) != announced->View() || !confirmedSoFar)
        return false;
    const std::optional<long long> onDisk = GetDataSize(path, dataOffset);
    if (onDisk && onDisk != ToNumber(*announced)) {
        Log::MessageF(LogCategory::None, "CheckCacheHeader failed due to ContentLength field : %lli - %lli",
                      ToNumber(*announced), *onDisk);
    }
    return onDisk == ToNumber(*announced);
}

bool CacheEntry::SaveHeader(uint32_t day)
{
    if (!HasHeader())
        return true;
    Buffer content = CacheHeader::Build(day, m_friendlyName, validators);
    const auto headerSize = uint16_t(content.GetSize());

    const std::scoped_lock lock(m_buffersMutex);
    DropLeadingEmptyBuffers();
    Buffer oldData;
    // An unreadable file leaves the data empty; the new header then stands alone, as it would for a new entry.
    if (m_buffers.IsEmpty())
        (void)oldData.LoadFromFile(path.CStr(), dataOffset);
    if (headerSize == 0 || !content.AddData((m_buffers.IsEmpty() ? oldData : m_buffers[0]).GetBytes()))
        return false;

    // A request that is queued for the path already may be in the worker's hands.
    FileManager* fileManager = Kernel::GetInstance().GetFileManager();
    if (!fileManager || fileManager->IsFileQueuedForWrite(path) || !fileManager->QueueFileForWrite(path))
        return false;
    const Ref<FileManager::FileEntry> request = fileManager->GetQueuedWriteRequest(path);
    request->data = std::move(content);
    request->complete = true;

    if (!m_buffers.IsEmpty())
        m_buffers[0].Empty();
    dataOffset = headerSize;
    flags.Set(Flag::WritePending);
    flags.Clear(Flag::HeaderDirty);
    return true;
}

} // namespace Corvane::ClientCore
