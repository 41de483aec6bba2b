#include "EngineCore/HighLevel/Game/Message.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

using RecordSize = uint16_t;

void MessageBuilder::Push(Object* object)
{
    PushTagged(CommandTag::Token, object ? object->IssueToken() : Token::kNone);
}

void MessageBuilder::Push(std::string_view text)
{
    if (BeginArgument(CommandTag::String))
        m_arguments.Write_string(text);
}

bool MessageBuilder::BeginArgument(CommandTag tag)
{
    if (m_argumentCount == kMaxArgumentCount) {
        Log::Warning(LogCategory::Scripting, "Too many message arguments (max 255)");
        return false;
    }
    ++m_argumentCount;
    return m_arguments.Write(tag);
}

void MessageBuilder::Clear()
{
    m_arguments.Empty();
    m_argumentCount = 0;
}

std::span<const uint8_t> MessageBuilder::Finish(const MessageAddress& address, std::string_view modelName)
{
    m_record.Empty();
    const bool written = m_record.Write(RecordSize()) && m_record.Write(address.kind) && m_record.Write(address.id) &&
                         (!address.IsForObject() || m_record.Write(address.objectID)) &&
                         m_record.Write_string(modelName) && m_record.Write(m_argumentCount) &&
                         m_record.Append(m_arguments.GetBytes());
    Clear();

    const auto size = RecordSize(m_record.GetSize() - sizeof(RecordSize));
    if (!written || sizeof size + size != m_record.GetSize()) {
        Log::Warning(LogCategory::Scripting, "Message too large (max 65535 bytes), dropping it");
        return {};
    }
    m_record.WriteDataAt(sizeof size, &size, 0);
    return m_record.GetBytes();
}

MessageReader::MessageReader(std::span<const uint8_t> stream) : m_record(stream), m_fields(stream)
{
    const auto body = m_fields.ReadBytes(m_fields.Read<RecordSize>());
    if (m_fields.HasFailed())
        return;
    m_record = stream.first(sizeof(RecordSize) + body.size());
    m_fields = CommandReader(body);

    m_address.kind = m_fields.Read<MessageKind>();
    m_address.id = m_fields.Read<uint32_t>();
    if (m_address.IsForObject())
        m_address.objectID = m_fields.Read<uint32_t>();
    m_modelName = m_fields.Read_string();
    m_argumentCount = m_fields.Read<uint8_t>();
    m_argumentsLeft = m_argumentCount;
}

std::optional<MessageReader::Argument> MessageReader::NextArgument()
{
    if (m_argumentsLeft == 0)
        return std::nullopt;
    --m_argumentsLeft;
    const Argument argument = ReadArgument();
    return IsValid() ? std::optional(argument) : std::nullopt;
}

std::optional<std::string_view> MessageReader::NextName()
{
    const std::optional<Argument> argument = NextArgument();
    const auto* name = argument ? std::get_if<std::string_view>(&*argument) : nullptr;
    return name ? std::optional(*name) : std::nullopt;
}

MessageReader::Argument MessageReader::ReadArgument()
{
    switch (m_fields.Read<CommandTag>()) {
    case CommandTag::Boolean: return m_fields.Read<uint8_t>() != 0;
    case CommandTag::Int8: return float(m_fields.Read<int8_t>());
    case CommandTag::UInt8: return float(m_fields.Read<uint8_t>());
    case CommandTag::Int16: return float(m_fields.Read<int16_t>());
    case CommandTag::UInt16: return float(m_fields.Read<uint16_t>());
    case CommandTag::Int32: return float(m_fields.Read<int32_t>());
    case CommandTag::UInt32: return float(m_fields.Read<uint32_t>());
    case CommandTag::Float: return m_fields.Read<float>();
    case CommandTag::String: return m_fields.Read_string();
    case CommandTag::Token: return ObjectToken{m_fields.Read<uint32_t>()};
    case CommandTag::RuntimeValue: break;
    }
    m_fields.Fail();
    return false;
}

} // namespace Corvane::EngineCore
