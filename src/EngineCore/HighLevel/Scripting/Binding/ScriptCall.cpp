#include "EngineCore/HighLevel/Scripting/Binding/ScriptCall.h"

#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Scripting/LuaValues.h"
#include "EngineCore/HighLevel/Scripting/Native/NativeValues.h"

namespace Corvane::EngineCore {

using NativeType = VZRX::AIVariable::Type;

int InvokeFromNative(int argumentCount, const VZRX::AIVariable* arguments, VZRX::AIVariable* results,
                     ScriptInvoker invoke)
{
    ScriptCall call(argumentCount, arguments, results);
    invoke(call);
    return call.GetResultCount();
}

ScriptCall::ScriptCall(int argumentCount, const VZRX::AIVariable* arguments, VZRX::AIVariable* results)
    : m_arguments(arguments), m_results(results), m_argumentCount(std::max(argumentCount, 0))
{}

const VZRX::AIVariable& ScriptCall::GetNative(uint32_t index) const
{
    static constexpr VZRX::AIVariable kNil{};
    return index < m_argumentCount ? m_arguments[index] : kNil;
}

ScriptCall::Type ScriptCall::GetType(uint32_t index) const
{
    if (m_state) {
        switch (lua_type(m_state, GetStackIndex(index))) {
        case LUA_TNONE:
        case LUA_TNIL: return Type::Nil;
        case LUA_TBOOLEAN: return Type::Boolean;
        case LUA_TLIGHTUSERDATA: return Type::Handle;
        case LUA_TNUMBER: return Type::Number;
        case LUA_TSTRING: return Type::String;
        default: return Type::Unsupported;
        }
    }
    switch (GetNative(index).type) {
    case NativeType::Nil: return Type::Nil;
    case NativeType::Boolean: return Type::Boolean;
    case NativeType::Handle: return Type::Handle;
    case NativeType::Number: return Type::Number;
    case NativeType::String: return Type::String;
    }
    return Type::Unsupported;
}

bool ScriptCall::IsNumeric(uint32_t index) const
{
    if (m_state)
        return lua_isnumber(m_state, GetStackIndex(index));
    return GetType(index) == Type::Number || (GetType(index) == Type::String && VZRX::StringToFloat(GetText(index)));
}

float ScriptCall::GetNativeNumber(const VZRX::AIVariable* arguments, uint32_t count, uint32_t index)
{
    return index < count ? VZRX::GetNumberValue(arguments[index]) : 0.0f;
}

Vector3 ScriptCall::GetNumbersApart(ScriptCall call, uint32_t index)
{
    return {call.GetNumber(index), call.GetNumber(index + 1), call.GetNumber(index + 2)};
}

const char* ScriptCall::GetText(uint32_t index) const
{
    return m_state ? lua_tostring(m_state, GetStackIndex(index)) : VZRX::GetStringValue(GetNative(index));
}

std::optional<std::string_view> ScriptCall::GetWholeText(uint32_t index) const
{
    if (!m_state) {
        const char* text = VZRX::GetStringValue(GetNative(index));
        return text ? std::string_view(text) : std::string_view();
    }
    const std::string_view text = ToText(m_state, GetStackIndex(index));
    if (text.find('\0') == text.npos) [[likely]]
        return text;
    CheckText(m_state, index);
    return std::nullopt;
}

size_t ScriptCall::GetTextSize(uint32_t index) const
{
    if (m_state) {
        const int at = GetStackIndex(index);
        return lua_type(m_state, at) == LUA_TSTRING ? lua_objlen(m_state, at) : 0;
    }
    const char* text = VZRX::GetStringValue(GetNative(index));
    return text ? std::strlen(text) : 0;
}

bool ScriptCall::GetBoolean(uint32_t index) const
{
    if (m_state)
        return lua_toboolean(m_state, GetStackIndex(index));
    const VZRX::AIVariable& value = GetNative(index);
    return value.type == NativeType::Boolean ? value.boolean : value.type != NativeType::Nil;
}

ScriptHandle ScriptCall::GetNativeHandle(const VZRX::AIVariable* arguments, uint32_t count, uint32_t index)
{
    return index < count && arguments[index].type == NativeType::Handle ? arguments[index].handle : 0;
}

HandleKind ScriptCall::GetHandleKind(uint32_t index) const
{
    AIStack* stack = AIStack::GetCurrent();
    return stack ? stack->GetHandles().GetKind(GetHandle(index)) : HandleKind::None;
}

void ScriptCall::PushNativeNil(VZRX::AIVariable* results, int at)
{
    results[at] = {};
}

void ScriptCall::PushNumber(float number)
{
    m_state ? lua_pushnumber(m_state, number) : void(m_results[m_resultCount] = number);
    ++m_resultCount;
}

void ScriptCall::PushBoolean(bool boolean)
{
    m_state ? lua_pushboolean(m_state, boolean) : void(m_results[m_resultCount] = boolean);
    ++m_resultCount;
}

void ScriptCall::PushText(std::string_view text)
{
    m_state ? EngineCore::PushText(m_state, text) : void(m_results[m_resultCount] = VZRX::CopyBytesToPool(text));
    ++m_resultCount;
}

void ScriptCall::PushNativeHandle(VZRX::AIVariable* results, int at, ScriptHandle handle)
{
    results[at] = VZRX::AIVariable::FromHandle(handle);
}

uint32_t ScriptCall::ReserveResults(uint32_t wanted)
{
    if (!m_state)
        return wanted;
    wanted = std::min(wanted, uint32_t(std::max(LUAI_MAXCSTACK - lua_gettop(m_state), 0)));
    return lua_checkstack(m_state, int(wanted)) ? wanted : 0;
}

} // namespace Corvane::EngineCore
