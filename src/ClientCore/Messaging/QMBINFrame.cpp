#include "ClientCore/Messaging/QMBINFrame.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"

#include <algorithm>
#include <cstring>

namespace Corvane::ClientCore {

namespace {

constexpr uint32_t kTagSize = 4;

template <class Word>
Word ReadAt(std::span<const uint8_t> bytes, size_t offset)
{
    Word value{};
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// A reader that must use up the payload exactly.
std::optional<CommandReader> Finished(const CommandReader& reader)
{
    if (reader.HasFailed() || !reader.GetRest().empty())
        return std::nullopt;
    return reader;
}

// A string that must end with its zero inside the payload.
std::optional<std::string_view> ReadString(CommandReader& reader)
{
    const uint32_t count = reader.Read<uint32_t>();
    if (reader.HasFailed() || count == 0)
        return std::nullopt;
    const auto bytes = reader.ReadBytes(count);
    if (reader.HasFailed() || bytes.back() != 0)
        return std::nullopt;
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), count - 1);
    if (text.find('\0') != std::string_view::npos)
        return std::nullopt;
    return text;
}

} // namespace

std::optional<uint32_t> FindFrame(const Buffer& stream, uint32_t start)
{
    // Both tags are "SM", one of 'N' or 'S', then '3': one pass finds the earlier, whatever the stream holds.
    static_assert(kClientTag.substr(0, 2) == kServerTag.substr(0, 2) && kClientTag[3] == kServerTag[3]);
    const std::string_view text = stream.GetText();
    for (size_t at = start; at < text.size();) {
        const size_t hit = text.find(kClientTag.substr(0, 2), at);
        if (hit == std::string_view::npos || hit + kTagSize > text.size())
            return std::nullopt;
        if ((text[hit + 2] == kClientTag[2] || text[hit + 2] == kServerTag[2]) && text[hit + 3] == kClientTag[3])
            return uint32_t(hit);
        at = hit + 1;
    }
    return std::nullopt;
}

FrameRead ReadFrame(std::span<const uint8_t> bytes, QMBINFrame& frame)
{
    if (bytes.size() < kFrameHeaderSize)
        return FrameRead::Incomplete;
    frame.header.kind = QMBINFrameKind(bytes[4]);
    frame.header.length = ReadAt<uint32_t>(bytes, 5);
    frame.header.firstID = ReadAt<uint32_t>(bytes, 9);
    frame.header.secondID = ReadAt<uint32_t>(bytes, 13);
    if (frame.header.length > kMaxFramePayload)
        return FrameRead::Oversized;
    if (bytes.size() - kFrameHeaderSize < frame.header.length)
        return FrameRead::Incomplete;
    frame.payload = bytes.subspan(kFrameHeaderSize, frame.header.length);
    return FrameRead::Complete;
}

void WriteFrameHeader(std::string_view tag, const QMBINFrameHeader& header, Buffer& output)
{
    output.AddData(tag.substr(0, kTagSize));
    const auto kind = uint8_t(header.kind);
    output.AddData(1, &kind);
    for (const uint32_t word : {header.length, header.firstID, header.secondID})
        output.AddData(sizeof word, &word);
}

void WriteFrameString(std::string_view text, Buffer& output)
{
    const auto count = uint32_t(text.size() + 1);
    output.AddData(sizeof count, &count);
    output.AddData(text);
    const uint8_t zero = 0;
    output.AddData(1, &zero);
}

std::optional<uint32_t> ReadHelloRequest(std::span<const uint8_t> payload)
{
    return ReadSingleWord(payload);
}

std::optional<HelloAnswer> ReadHelloAnswer(std::span<const uint8_t> payload)
{
    CommandReader reader(payload);
    HelloAnswer answer;
    const uint32_t count = reader.Read<uint32_t>();
    // Each session takes at least its count, one character's zero and its user count.
    if (reader.HasFailed() || count > HelloAnswer::kMaxSessions || uint64_t(count) * 9 > reader.GetRest().size())
        return std::nullopt;
    for (uint32_t i = 0; i < count; ++i) {
        const auto name = ReadString(reader);
        if (!name)
            return std::nullopt;
        answer.sessions[i] = {*name, reader.Read<uint32_t>()};
    }
    if (reader.HasFailed())
        return std::nullopt;
    answer.sessionCount = count;
    if (reader.GetRest().empty() || reader.Read<uint8_t>() != kHelloUserMarker)
        return answer;
    answer.userID = reader.Read<uint32_t>();
    if (!Finished(reader))
        return std::nullopt;
    return answer;
}

std::optional<JoinRequest> ReadJoinSession(std::span<const uint8_t> payload)
{
    CommandReader reader(payload);
    JoinRequest request;
    request.applicationKey = reader.Read<uint32_t>();
    const auto name = ReadString(reader);
    if (!name || !Finished(reader))
        return std::nullopt;
    request.sessionName = *name;
    return request;
}

std::optional<uint32_t> ReadSingleWord(std::span<const uint8_t> payload)
{
    CommandReader reader(payload);
    const uint32_t word = reader.Read<uint32_t>();
    if (!Finished(reader))
        return std::nullopt;
    return word;
}

std::optional<std::span<const uint8_t>> ReadSoundDiffusionList(std::span<const uint8_t> payload, uint32_t& count)
{
    CommandReader reader(payload);
    reader.Read<uint32_t>();
    count = reader.Read<uint32_t>();
    if (reader.HasFailed() || count > kMaxDiffusionUsers || uint64_t(count) * 4 != reader.GetRest().size())
        return std::nullopt;
    return reader.GetRest();
}

std::optional<SoundPayload> ReadSound(std::span<const uint8_t> payload)
{
    CommandReader reader(payload);
    const uint32_t size = reader.Read<uint32_t>();
    SoundPayload sound;
    sound.rate = reader.Read<uint16_t>();
    sound.channels = reader.Read<uint8_t>();
    reader.Read<uint8_t>();
    if (reader.HasFailed() || size != reader.GetRest().size())
        return std::nullopt;
    sound.samples = reader.GetRest();
    return sound;
}

std::optional<MessageAddress> ReadMessageRecord(std::span<const uint8_t> payload)
{
    MessageReader record(payload);
    if (!record.IsValid() || record.GetBytes().size() != payload.size())
        return std::nullopt;
    while (record.NextArgument()) {
    }
    if (!record.IsValid() || record.GetPosition() != payload.size())
        return std::nullopt;
    return record.GetAddress();
}

} // namespace Corvane::ClientCore
