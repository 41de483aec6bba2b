// An AI message as the queues and the network carry it:
//
//     size of the rest (16 bits), kind, target, model name, argument count (8 bits), tagged arguments
//
// The first argument names the handler, the state or the variable.
#pragma once

#include "EngineCore/LowLevel/Core/Files/CommandBuffer.h"

#include <optional>
#include <variant>

namespace Corvane::EngineCore {

class Object;

enum class MessageKind : uint8_t {
    ObjectEvent = 1,
    ObjectStateChange = 2,
    ObjectVariable = 4,
    UserEvent = 17,
    UserStateChange = 18,
    UserVariable = 20,
    SceneEvent = 34, // for each user in the scene
};

struct MessageAddress {
    bool IsForObject() const { return uint8_t(kind) < 16; }

    MessageKind kind = MessageKind::UserEvent;
    uint32_t id = 0; // of the user or the scene; for an object, of its scene, or 0 when it is in none
    uint32_t objectID = 0;
    // Not a part of the record: the token of a runtime object, whose identifier may pass to another after its death.
    uint32_t receiverToken = 0;
};

// The arguments of a message that is being put together.
class MessageBuilder {
public:
    static constexpr uint32_t kMaxArgumentCount = 255;

    void Push(float number) { PushTagged(CommandTag::Float, number); }
    void Push(bool boolean) { PushTagged(CommandTag::Boolean, uint8_t(boolean)); }
    void Push(Object* object);
    void Push(std::string_view text);
    void Push(const char* text) { Push(std::string_view(text ? text : "")); }
    void Clear();

    // Makes the record, which lasts until the next one, and clears the arguments. No bytes, and a warning, when it
    // would be too long.
    std::span<const uint8_t> Finish(const MessageAddress& address, std::string_view modelName);

private:
    bool BeginArgument(CommandTag tag);
    void PushTagged(CommandTag tag, auto value)
    {
        if (BeginArgument(tag))
            m_arguments.Write(value);
    }

    CommandBuffer m_arguments;
    CommandBuffer m_record;
    uint8_t m_argumentCount = 0;
};

// A view of one record, which it reads without ever leaving it.
class MessageReader {
public:
    struct ObjectToken {
        uint32_t value;
    };
    // Numbers of every width come as floats. Texts are followed by a zero byte.
    using Argument = std::variant<bool, float, std::string_view, ObjectToken>;

    // Reads the first record of the stream.
    explicit MessageReader(std::span<const uint8_t> stream);

    // So far: false once a field did not fit the record, or a tag was unknown.
    bool IsValid() const { return !m_fields.HasFailed(); }
    // The whole record; for one that is cut short, all that there is.
    std::span<const uint8_t> GetBytes() const { return m_record; }
    const MessageAddress& GetAddress() const { return m_address; }
    std::string_view GetModelName() const { return m_modelName; }
    // As the record gives it, whatever has been read.
    uint8_t GetArgumentCount() const { return m_argumentCount; }

    // Nothing after the last one.
    std::optional<Argument> NextArgument();
    // The next argument, which should be a text.
    std::optional<std::string_view> NextName();
    // From the start of the record to the next argument.
    size_t GetPosition() const { return m_record.size() - m_fields.GetRest().size(); }

private:
    Argument ReadArgument();

    std::span<const uint8_t> m_record;
    CommandReader m_fields;
    MessageAddress m_address;
    std::string_view m_modelName;
    uint8_t m_argumentCount = 0;
    uint8_t m_argumentsLeft = 0;
};

} // namespace Corvane::EngineCore
