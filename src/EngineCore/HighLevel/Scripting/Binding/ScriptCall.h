// The arguments and results of one call of a script function, from Lua or from a plug-in. The two forms differ only
// in here. Arguments count from 0, and those that were not given read as nil.
#pragma once

#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Scripting/LuaValues.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"

#include <optional>
#include <span>
#include <string_view>

namespace VZRX {
struct AIVariable;
}

namespace Corvane::EngineCore {

// What a function reads an argument as, for telling scripts of one that it cannot use. Any: whatever is given.
enum class ArgumentKind : uint8_t { Any, Number, Text, Handle };

class ScriptCall {
public:
    // Unsupported: a Lua table, function, thread or full userdata.
    enum class Type : uint8_t { Nil, Boolean, Handle, Number, String, Unsupported };

    explicit ScriptCall(lua_State* state) : ScriptCall(state, lua_gettop(state)) {}
    // With the count of the arguments known already, or as much as the call needs to know of it (see Counting).
    ScriptCall(lua_State* state, int argumentCount) : m_state(state), m_argumentCount(uint32_t(argumentCount)) {}
    ScriptCall(int argumentCount, const VZRX::AIVariable* arguments, VZRX::AIVariable* results);

    uint32_t GetArgumentCount() const { return m_argumentCount; }
    // Ask before GetText, which turns a Lua number into a string.
    Type GetType(uint32_t index) const;

    // A text counts as a number if it spells one, and a number as a text.
    bool IsNumeric(uint32_t index) const;
    // Scripts pass these in every frame, so a call from Lua reads them here.
    float GetNumber(uint32_t index) const
    {
        return m_state ? ToFloat(m_state, GetStackIndex(index)) : GetNativeNumber(m_arguments, m_argumentCount, index);
    }
    // Three numbers in a row, read in one go.
    Vector3 GetVector3(uint32_t index) const
    {
        if (!m_state || uint64_t(index) + 3 > m_argumentCount)
            return GetNumbersApart(*this, index);
        const int first = int(index) + 1;
        return {ToFloat(m_state, first), ToFloat(m_state, first + 1), ToFloat(m_state, first + 2)};
    }
    // Null for a value that has none. It lasts for the call.
    const char* GetText(uint32_t index) const;
    // The text with all its bytes, null for a value that has none. A Lua text may hold a zero byte, where it would end
    // short as a C text: such a text is refused, and the script is told, rather than read as a shorter one.
    std::optional<std::string_view> GetWholeText(uint32_t index) const;
    // The bytes of a string, without reading them: at least what GetText gives. 0 for any other value.
    size_t GetTextSize(uint32_t index) const;
    // Only nil and false are false.
    bool GetBoolean(uint32_t index) const;

    // 0 for any other value.
    ScriptHandle GetHandle(uint32_t index) const
    {
        return m_state ? ToHandle(m_state, GetStackIndex(index)) : GetNativeHandle(m_arguments, m_argumentCount, index);
    }
    HandleKind GetHandleKind(uint32_t index) const;
    // Null unless it is a handle of that kind whose target still exists. From Lua, any userdata is taken for a handle:
    // a full one gives its address, which is far beyond the handles.
    void* Resolve(uint32_t index, HandleKind kind) const
    {
        AIStack* stack = AIStack::GetCurrent();
        if (!stack)
            return nullptr;
        const ScriptHandle handle = m_state
                                        ? reinterpret_cast<ScriptHandle>(lua_touserdata(m_state, GetStackIndex(index)))
                                        : GetNativeHandle(m_arguments, m_argumentCount, index);
        return stack->GetHandles().Resolve(handle, kind);
    }

    void PushNil()
    {
        m_state ? lua_pushnil(m_state) : PushNativeNil(m_results, m_resultCount);
        ++m_resultCount;
    }
    void PushNumber(float number);
    void PushBoolean(bool boolean);
    void PushText(std::string_view text);
    // Always a new handle, even to nothing.
    void PushHandle(HandleKind kind, void* target)
    {
        AIStack* stack = AIStack::GetCurrent();
        const ScriptHandle handle = stack ? stack->CreateTemporaryHandle(kind, target) : ScriptHandles::kInvalid;
        m_state ? lua_pushlightuserdata(m_state, reinterpret_cast<void*>(handle))
                : PushNativeHandle(m_results, m_resultCount, handle);
        ++m_resultCount;
    }
    // An argument of another kind is read as 0, the empty text or a handle that names nothing, and the function goes on
    // with that. A warning names the function, the argument and the place in the script, once for each place, but only
    // where the binding meets something amiss anyway: a required target that is not found, a text that is not one, or a
    // last argument that reads as the number 0 and is not a number, as a missing one does. Then the first argument that
    // is not of its kind is told, wherever it stands; a number before the last that is none is otherwise read as 0
    // untold. Calls from plug-ins are not told of. `kinds` has one entry for each argument.
    void CheckArguments(std::span<const ArgumentKind> kinds) const
    {
        if (m_state)
            CheckArguments(m_state, kinds);
    }
    void CheckLastArgument(std::span<const ArgumentKind> kinds) const
    {
        if (m_state)
            CheckLastArgument(m_state, kinds);
    }
    void CheckText(uint32_t index) const
    {
        if (m_state)
            CheckText(m_state, index);
    }

    // Whether the engine may hold that many bytes more for the scripts' values (ScriptMemory). When not, a warning
    // names the function and the handler that called it, and the function gives its failure result. The warning comes
    // once, until the scripts have given back a good part of what they held. What takes no more is never refused, so
    // that scripts can overwrite what they hold to give it back, also while their Lua holds what values leave to it.
    bool HasRoomFor(size_t bytes) const
    {
        if (bytes == 0)
            return true;
        if (!ScriptMemory::HasRoomForValues(bytes)) [[unlikely]] {
            RefuseForMemory();
            return false;
        }
        if (s_refusedForMemory) [[unlikely]]
            s_refusedForMemory = ScriptMemory::GetHeld() > ScriptMemory::kValueBound - ScriptMemory::kBound / 16;
        return true;
    }
    // The same for a refusal that the function met on its own.
    void RefuseForMemory() const
    {
        if (!std::exchange(s_refusedForMemory, true))
            ReportMemory(m_state);
    }

    // The scripts of a new Lua state, as those of a restarted game, are told of the next refusal, whatever the old ones
    // were told.
    static void ForgetRefusalForMemory() { s_refusedForMemory = false; }

    // For more than a handful of results: how many of them there is room for.
    uint32_t ReserveResults(uint32_t wanted);
    int GetResultCount() const { return m_resultCount; }

private:
    const VZRX::AIVariable& GetNative(uint32_t index) const;
    // These see the state alone, not the call, whose fields the compiler would otherwise keep in memory (see below).
    [[gnu::cold]] static void CheckArguments(lua_State* state, std::span<const ArgumentKind> kinds);
    [[gnu::cold]] static void CheckLastArgument(lua_State* state, std::span<const ArgumentKind> kinds);
    [[gnu::cold]] static void CheckText(lua_State* state, uint32_t index);
    [[gnu::cold]] static void ReportMemory(lua_State* state);
    // The native forms of what every binding reads are given a copy of the call, or what they change of it. Given its
    // address, the compiler would keep the fields of each binding's call in memory, and read them again after each of
    // its Lua calls.
    static float GetNativeNumber(const VZRX::AIVariable* arguments, uint32_t count, uint32_t index);
    static ScriptHandle GetNativeHandle(const VZRX::AIVariable* arguments, uint32_t count, uint32_t index);
    static void PushNativeNil(VZRX::AIVariable* results, int at);
    static void PushNativeHandle(VZRX::AIVariable* results, int at, ScriptHandle handle);
    // Natively, or where some are missing.
    static Vector3 GetNumbersApart(ScriptCall call, uint32_t index);
    // Past the arguments lie the results, so a missing one is looked for where nothing is.
    int GetStackIndex(uint32_t index) const
    {
        return int(index < m_argumentCount ? index : m_argumentCount + uint32_t(m_resultCount)) + 1;
    }

    static inline bool s_refusedForMemory = false; // scripts run on the main thread

    lua_State* m_state = nullptr; // null in a native call
    const VZRX::AIVariable* m_arguments = nullptr;
    VZRX::AIVariable* m_results = nullptr;
    uint32_t m_argumentCount;
    int m_resultCount = 0;
};

// An argument of any type.
struct ScriptValue {
    ScriptCall::Type GetType() const { return call->GetType(index); }
    float GetNumber() const { return call->GetNumber(index); }
    const char* GetText() const { return call->GetText(index); }
    std::optional<std::string_view> GetWholeText() const { return call->GetWholeText(index); }
    size_t GetTextSize() const { return call->GetTextSize(index); }
    bool GetBoolean() const { return call->GetBoolean(index); }
    HandleKind GetHandleKind() const { return call->GetHandleKind(index); }

    template <class Target>
    Target* Resolve(HandleKind kind) const
    {
        return static_cast<Target*>(call->Resolve(index, kind));
    }

    const ScriptCall* call;
    uint32_t index;
};

// All the remaining arguments.
struct ScriptValues {
    uint32_t GetCount() const { return call->GetArgumentCount() - std::min(first, call->GetArgumentCount()); }
    ScriptValue operator[](uint32_t index) const { return {call, first + index}; }

    const ScriptCall* call;
    uint32_t first;
};

// The body of a row. Its two entry points make the call, run it and answer the number of results.
using ScriptInvoker = void (*)(ScriptCall&);
int InvokeFromNative(int argumentCount, const VZRX::AIVariable* arguments, VZRX::AIVariable* results,
                     ScriptInvoker invoke);

} // namespace Corvane::EngineCore
