#include "ClientCore/Cache/CacheHeader.h"

#include "EngineCore/LowLevel/Core/Files/CommandBuffer.h"

#include <algorithm>

namespace Corvane::ClientCore {

namespace {

constexpr std::string_view kTag = "QMC2";
constexpr uint32_t kSizeOffset = 8;
constexpr uint32_t kTextsOffset = 10;
constexpr char kEndMark = '\n';
constexpr int kLifetimeInDays = 30;

std::string_view AsText(std::span<const uint8_t> bytes)
{
    return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

String ReadText(CommandReader& reader)
{
    return String(AsText(reader.ReadBytes(reader.Read<uint8_t>())));
}

} // namespace

Buffer CacheHeader::ReadStartOfFile(const String& path)
{
    Buffer start;
    // An unreadable file gives an empty start, which Parse refuses.
    (void)start.LoadFromFile(path.CStr(), 0, kMaxSize);
    return start;
}

std::optional<CacheHeader> CacheHeader::Parse(std::span<const uint8_t> startOfFile)
{
    if (!AsText(startOfFile).starts_with(kTag))
        return std::nullopt;
    CommandReader numbers(startOfFile.subspan(kTag.size()));
    CacheHeader header{numbers.Read<uint32_t>(), numbers.Read<uint16_t>(), {}};
    if (header.size <= kTextsOffset || header.size > std::min<size_t>(kMaxSize, startOfFile.size()) ||
        startOfFile[header.size - 1] != kEndMark)
        return std::nullopt;

    CommandReader texts(startOfFile.first(header.size).subspan(kTextsOffset));
    ReadText(texts); // the name is only there for people
    header.validators = {ReadText(texts), ReadText(texts), ReadText(texts)};
    return texts.HasFailed() ? std::nullopt : std::optional(std::move(header));
}

Buffer CacheHeader::Build(uint32_t day, std::string_view name, const CacheValidators& validators)
{
    CommandBuffer header;
    bool written = header.AddData(kTag) && header.Write(day) && header.Write(uint16_t());
    for (const auto text :
         {name, validators.lastModified.View(), validators.eTag.View(), validators.contentLength.View()}) {
        const auto length = uint8_t(text.size());
        written = written && header.Write(length) && header.AddData(text.substr(0, length));
    }
    if (!written || !header.Write(kEndMark))
        return {};
    const auto size = uint16_t(header.GetSize());
    header.WriteDataAt(sizeof size, &size, kSizeOffset);
    return header;
}

bool CacheHeader::IsExpired(int32_t day, int32_t today)
{
    return int64_t(today) - day + (today >= day ? 0 : 365) > kLifetimeInDays;
}

} // namespace Corvane::ClientCore
