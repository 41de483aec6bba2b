#include "ClientCore/Game/EnvironmentFile.h"

#include "ClientCore/Messaging/MessageParser_HTTP.h"
#include "EngineCore/HighLevel/XML/XMLObject.h"
#include "EngineCore/LowLevel/Core/Files/CommandBuffer.h"
#include "EngineCore/LowLevel/Core/Files/Compression.h"

namespace Corvane::ClientCore::EnvironmentFile {

namespace {

using Type = AIVariable::Type;

enum class Format : uint8_t { XML = 1, Binary = 2 };

bool WriteValue(CommandBuffer& payload, const AIVariable& value)
{
    if (!payload.Write(value.GetType()))
        return false;
    switch (value.GetType()) {
    case Type::Number: return payload.Write(value.GetNumberValue());
    case Type::String: return payload.Write_string(value.GetStringValue());
    case Type::Boolean: return payload.Write(uint8_t(value.GetBooleanValue()));
    default: return true;
    }
}

AIVariable ReadValue(CommandReader& payload)
{
    switch (payload.Read<Type>()) {
    case Type::Number: return AIVariable(payload.Read<float>());
    case Type::String: return AIVariable(payload.Read_string());
    case Type::Boolean: return AIVariable(payload.Read<uint8_t>() != 0);
    default: return {};
    }
}

std::optional<AIHashTable> ReadBinary(const Buffer& bytes)
{
    CommandReader payload(bytes.GetBytes());
    AIHashTable variables;
    for (uint32_t left = payload.Read<uint32_t>(); left > 0 && !payload.HasFailed(); --left) {
        const std::string_view name = payload.Read_string();
        variables.Add(name, ReadValue(payload));
    }
    return payload.HasFailed() ? std::nullopt : std::optional(std::move(variables));
}

std::optional<AIHashTable> ReadXML(const Buffer& bytes)
{
    XMLObject document;
    document.CreateFromString(String(bytes.GetText()).CStr());
    const XMLNode* environment = MessageParser_HTTP::FindEnvironment(document);
    if (!environment)
        return std::nullopt;

    AIHashTable variables;
    for (const Owned<XMLNode>& element : environment->GetChildren()) {
        AIVariable value;
        if (const String name = MessageParser_HTTP::ReadVariable(value, element.get()); !name.IsEmpty())
            variables.Add(name, std::move(value));
    }
    return variables;
}

} // namespace

std::optional<Buffer> Encode(const AIHashTable& variables)
{
    CommandBuffer payload;
    bool written = payload.Write(variables.GetCount());
    for (uint32_t index = 0; written && index < variables.GetCount(); ++index)
        written = payload.Write_string(variables.GetKeyAt(index)) && WriteValue(payload, variables.GetAt(index));

    CommandBuffer file;
    uint32_t packedSize = payload.GetSize() + payload.GetSize() / 1000 + 32; // what zlib needs at worst
    if (!written || !file.Write(Format::Binary) || !file.Write(payload.GetSize()) || !file.MakeRoom(packedSize) ||
        !ZLIBCompress(payload.GetData(), payload.GetSize(), file.GetData() + file.GetSize(), packedSize))
        return std::nullopt;
    file.SetDataSize(file.GetSize() + packedSize);
    return file;
}

std::optional<AIHashTable> Decode(std::span<const uint8_t> file)
{
    CommandReader header(file);
    const auto format = header.Read<Format>();
    const auto size = header.Read<uint32_t>();
    Buffer payload;
    if (header.HasFailed() || !Decompress(Codec::ZLIB, header.GetRest(), size, payload))
        return std::nullopt;
    return format == Format::XML ? ReadXML(payload) : ReadBinary(payload);
}

} // namespace Corvane::ClientCore::EnvironmentFile
