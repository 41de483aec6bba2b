#include "EngineCore/HighLevel/HUD/HUDAction.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <bit>
#include <cstring>
#include <functional>

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kHandleSize = 1 + sizeof(uint32_t);

template <class T>
T Load(std::span<const uint8_t> bytes)
{
    T value{};
    std::memcpy(&value, bytes.data(), std::min(sizeof value, bytes.size()));
    return value;
}

// The payload's size, or none when the bytes end first. Unknown tags have none, so only their own byte is taken.
std::optional<uint32_t> PayloadSize(CommandTag tag, std::span<const uint8_t> after)
{
    switch (tag) {
    case CommandTag::Boolean:
    case CommandTag::Int8:
    case CommandTag::UInt8:
    case CommandTag::RuntimeValue: return 1;
    case CommandTag::Int16:
    case CommandTag::UInt16: return 2;
    case CommandTag::Int32:
    case CommandTag::UInt32:
    case CommandTag::Float: return 4;
    case CommandTag::Token: return kHandleSize;
    case CommandTag::String:
        if (after.size() < sizeof(uint32_t))
            return std::nullopt;
        if (const uint64_t size = sizeof(uint32_t) + uint64_t(Load<uint32_t>(after)); size <= after.size())
            return uint32_t(size);
        return std::nullopt;
    }
    return 0;
}

HUDHandle LoadHandle(std::span<const uint8_t> payload)
{
    return {TokenKind(payload[0]), Load<uint32_t>(payload.subspan(1))};
}

} // namespace

// Slots

bool HUDValueSlot::Store(HUDValueKind kind, std::span<const uint8_t> bytes)
{
    m_bytes.Empty(false);
    m_kind = m_bytes.AddData(bytes) ? kind : HUDValueKind::None;
    m_held.Set(m_bytes.GetCapacity());
    return m_kind == kind;
}

void HUDValueSlot::SetBoolean(bool value)
{
    const uint8_t byte = value;
    Store(HUDValueKind::Boolean, {&byte, 1});
}

void HUDValueSlot::SetNumber(float value)
{
    Store(HUDValueKind::Number, {reinterpret_cast<const uint8_t*>(&value), sizeof value});
}

void HUDValueSlot::SetString(std::string_view text)
{
    // A slot given its own text keeps a copy, since storing empties its bytes first.
    const auto* first = reinterpret_cast<const uint8_t*>(text.data());
    const bool ownBytes =
        !std::less()(first, m_bytes.GetData()) && std::less()(first, m_bytes.GetData() + m_bytes.GetCapacity());
    if (!text.empty() && ownBytes) {
        const String copy(text);
        return SetString(copy.View());
    }
    if (Store(HUDValueKind::String, {reinterpret_cast<const uint8_t*>(text.data()), text.size()})) {
        const uint8_t terminator = 0;
        if (!m_bytes.AddData(1, &terminator))
            m_kind = HUDValueKind::None;
        m_held.Set(m_bytes.GetCapacity());
    }
}

void HUDValueSlot::SetHandle(HUDHandle handle)
{
    std::array<uint8_t, kHandleSize> bytes{uint8_t(handle.kind)};
    std::memcpy(&bytes[1], &handle.token, sizeof handle.token);
    Store(HUDValueKind::Handle, bytes);
}

std::optional<bool> HUDValueSlot::GetBoolean() const
{
    return m_kind == HUDValueKind::Boolean ? std::optional(m_bytes.GetData()[0] != 0) : std::nullopt;
}

std::optional<float> HUDValueSlot::GetNumber() const
{
    return m_kind == HUDValueKind::Number ? std::optional(Load<float>(m_bytes.GetBytes())) : std::nullopt;
}

std::optional<std::string_view> HUDValueSlot::GetString() const
{
    if (m_kind != HUDValueKind::String)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char*>(m_bytes.GetData()), m_bytes.GetSize() - 1);
}

std::optional<HUDHandle> HUDValueSlot::GetHandle() const
{
    return m_kind == HUDValueKind::Handle ? std::optional(LoadHandle(m_bytes.GetBytes())) : std::nullopt;
}

// Writer

bool HUDAction::CommandBegin(uint8_t type)
{
    m_open = true;
    return CountProgram(m_program.Write(type));
}

bool HUDAction::BeginArgument(CommandTag tag)
{
    if (!m_open) {
        Log::Message(LogCategory::Scripting, "HUD : Trying to push an argument into a locked action...");
        return false;
    }
    return CountProgram(m_program.Write(tag));
}

bool HUDAction::CommandPushBoolean(bool value)
{
    return BeginArgument(CommandTag::Boolean) && CountProgram(m_program.Write(uint8_t(value)));
}

bool HUDAction::CommandPushNumber(float value)
{
    return BeginArgument(CommandTag::Float) && CountProgram(m_program.Write(value));
}

bool HUDAction::CommandPushString(const char* text)
{
    if (text)
        return CommandPushString(std::string_view(text));
    return BeginArgument(CommandTag::String) && CountProgram(m_program.Write(uint32_t(0)));
}

bool HUDAction::CommandPushString(std::string_view text)
{
    return BeginArgument(CommandTag::String) && CountProgram(m_program.Write_string(text));
}

bool HUDAction::CommandPushHandle(HUDHandle handle)
{
    return BeginArgument(CommandTag::Token) &&
           CountProgram(m_program.Write(uint8_t(handle.kind)) && m_program.Write(handle.token));
}

bool HUDAction::CommandPushRuntimeArgument(uint8_t id)
{
    return BeginArgument(CommandTag::RuntimeValue) && CountProgram(m_program.Write(id));
}

bool HUDAction::CommandEnd()
{
    m_open = false;
    return CountProgram(m_program.Write(kHUDEndOfCommand));
}

size_t HUDAction::GetProgramGrowthFor(size_t bytes) const
{
    const size_t needed = size_t(m_program.GetSize()) + bytes;
    return needed <= m_program.GetCapacity() ? 0 : 2 * needed - m_program.GetCapacity();
}

bool HUDAction::CountProgram(bool written)
{
    m_programBytes.Set(m_program.GetCapacity());
    return written;
}

void HUDAction::ClearProgram()
{
    m_program.Empty(false);
    m_cursor = 0;
    m_open = false;
}

// Slots and run state

void HUDAction::ClearCallArguments()
{
    for (uint32_t index = 0; index < m_callArgumentCount; ++index)
        m_callArguments[index].SetNone();
    m_callArgumentCount = 0;
}

HUDValueSlot* HUDAction::AddCallArgument()
{
    return m_callArgumentCount < kSlotCount ? &m_callArguments[m_callArgumentCount++] : nullptr;
}

void HUDAction::Reset()
{
    m_cursor = 0;
    m_elapsed = 0.0f;
    m_waiting = false;
    m_paused = false;
}

HUDAction* HUDAction::FromHandle(HUDHandle handle)
{
    return handle.kind == TokenKind::HUDAction
               ? static_cast<HUDAction*>(Token::Resolve(handle.token, TokenKind::HUDAction))
               : nullptr;
}

// Walking and reading

std::optional<uint32_t> FindHUDCommandEnd(std::span<const uint8_t> program, uint32_t start)
{
    for (uint64_t position = start; position < program.size();) {
        const auto tag = CommandTag(program[position]);
        if (uint8_t(tag) == kHUDEndOfCommand)
            return uint32_t(position);
        const auto size = PayloadSize(tag, program.subspan(position + 1));
        if (!size || *size > program.size() - position - 1)
            return std::nullopt;
        position += 1 + *size;
    }
    return std::nullopt;
}

HUDOperandReader::Operand HUDOperandReader::Take()
{
    if (m_rest.empty())
        return {};
    const auto tag = CommandTag(m_rest[0]);
    const auto size = PayloadSize(tag, m_rest.subspan(1));
    if (!size || *size > m_rest.size() - 1) {
        m_rest = {};
        return {};
    }
    const Operand operand{tag, m_rest.subspan(1, *size)};
    m_rest = m_rest.subspan(1 + *size);
    return operand;
}

const HUDValueSlot* HUDOperandReader::SlotOf(uint8_t runtimeValue) const
{
    using enum HUDRuntimeValue;
    if (runtimeValue >= uint8_t(CallArgument0) && runtimeValue <= uint8_t(CallArgument3))
        return m_action.GetCallArgument(runtimeValue - uint8_t(CallArgument0));
    if (runtimeValue >= uint8_t(Register0) && runtimeValue <= uint8_t(Register3))
        return m_action.GetRegister(runtimeValue - uint8_t(Register0));
    return nullptr;
}

HUDValueKind HUDOperandReader::PeekKind() const
{
    if (m_rest.empty())
        return HUDValueKind::EndOfCommand;
    switch (const auto tag = CommandTag(m_rest[0])) {
    case CommandTag::Boolean: return HUDValueKind::Boolean;
    case CommandTag::Int8:
    case CommandTag::UInt8:
    case CommandTag::Int16:
    case CommandTag::UInt16:
    case CommandTag::Int32:
    case CommandTag::UInt32:
    case CommandTag::Float: return HUDValueKind::Number;
    case CommandTag::String: return HUDValueKind::String;
    case CommandTag::Token: return HUDValueKind::Handle;
    case CommandTag::RuntimeValue: {
        if (m_rest.size() < 2)
            return HUDValueKind::None;
        using enum HUDRuntimeValue;
        switch (const uint8_t id = m_rest[1]; HUDRuntimeValue(id)) {
        case LastClickedScreenPointX:
        case LastClickedScreenPointY:
        case CurrentCursorScreenPointX:
        case CurrentCursorScreenPointY: return HUDValueKind::Number;
        case CurrentUserMainObject:
        case CurrentUserMainCamera:
        case CurrentUser: return HUDValueKind::Handle;
        default:
            if (const HUDValueSlot* slot = SlotOf(id))
                return slot->GetKind();
            return HUDValueKind::None;
        }
    }
    default: (void)tag; return HUDValueKind::None;
    }
}

float HUDOperandReader::ReadNumber()
{
    const auto [tag, payload] = Take();
    switch (tag) {
    case CommandTag::Boolean:
    case CommandTag::UInt8: return float(Load<uint8_t>(payload));
    case CommandTag::Int8: return float(Load<int8_t>(payload));
    case CommandTag::Int16: return float(Load<int16_t>(payload));
    case CommandTag::UInt16: return float(Load<uint16_t>(payload));
    case CommandTag::Int32: return float(Load<int32_t>(payload));
    case CommandTag::UInt32: return float(Load<uint32_t>(payload));
    case CommandTag::Float: return Load<float>(payload);
    case CommandTag::RuntimeValue: {
        using enum HUDRuntimeValue;
        switch (const uint8_t id = payload[0]; HUDRuntimeValue(id)) {
        case LastClickedScreenPointX: return m_values.lastClickedPoint.x * 1000.0f;
        case LastClickedScreenPointY: return m_values.lastClickedPoint.y * 1000.0f;
        case CurrentCursorScreenPointX: return m_values.cursorPoint.x;
        case CurrentCursorScreenPointY: return m_values.cursorPoint.y;
        default:
            if (const HUDValueSlot* slot = SlotOf(id))
                return slot->GetNumber().value_or(0.0f);
            return 0.0f;
        }
    }
    default: return 0.0f;
    }
}

bool HUDOperandReader::ReadBoolean()
{
    const auto [tag, payload] = Take();
    switch (tag) {
    case CommandTag::Boolean:
    case CommandTag::Int8:
    case CommandTag::UInt8: return Load<uint8_t>(payload) != 0;
    case CommandTag::Int16:
    case CommandTag::UInt16: return Load<uint16_t>(payload) != 0;
    case CommandTag::Int32:
    case CommandTag::UInt32: return Load<uint32_t>(payload) != 0;
    case CommandTag::Float: return Load<float>(payload) > 0.0f;
    case CommandTag::RuntimeValue:
        if (const HUDValueSlot* slot = SlotOf(payload[0]))
            return slot->GetBoolean().value_or(false);
        return false;
    default: return false;
    }
}

std::optional<std::string_view> HUDOperandReader::ReadString()
{
    const auto [tag, payload] = Take();
    if (tag == CommandTag::RuntimeValue) {
        const HUDValueSlot* slot = SlotOf(payload[0]);
        return slot ? slot->GetString() : std::nullopt;
    }
    // The length counts the terminator; a text without one is not taken.
    if (tag != CommandTag::String || payload.size() <= sizeof(uint32_t) || payload.back() != 0)
        return std::nullopt;
    const auto characters = payload.subspan(sizeof(uint32_t));
    return std::string_view(reinterpret_cast<const char*>(characters.data()), characters.size() - 1);
}

HUDHandle HUDOperandReader::ReadHandle()
{
    const auto [tag, payload] = Take();
    if (tag == CommandTag::Token)
        return LoadHandle(payload);
    if (tag != CommandTag::RuntimeValue)
        return {};
    switch (HUDRuntimeValue(payload[0])) {
    case HUDRuntimeValue::CurrentUserMainObject: return m_values.mainObject;
    case HUDRuntimeValue::CurrentUserMainCamera: return m_values.mainCamera;
    case HUDRuntimeValue::CurrentUser: return m_values.currentUser;
    default: return {};
    }
}

void HUDOperandReader::Skip()
{
    Take();
}

} // namespace Corvane::EngineCore
