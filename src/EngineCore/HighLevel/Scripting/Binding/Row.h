// Makes a row of a package's table, with its Lua binding and its native twin, from an ordinary function or a member
// function. ScriptTypes.h says how the types are read and pushed.
//
//     Row<&SetTranslation>("setTranslation", "", "hObject, x, y, z, kSpace"),
//     Row<&AITable::IsEmpty, true>("isEmpty", "bYes", "hTable"),
//
// When a required target is missing the function is not called, and the result is the neutral one: the second template
// argument, or else zero, false, nil or the empty text. The signatures are only documentation.
#pragma once

#include "EngineCore/HighLevel/Scripting/Binding/ScriptTypes.h"
#include "EngineCore/HighLevel/Scripting/ScriptAPI.h"

#include <algorithm>
#include <array>
#include <tuple>

namespace Corvane::EngineCore {

namespace Binding {

template <class T>
constexpr ArgumentKind KindOf()
{
    if constexpr (requires { T::kKind; })
        return T::kKind;
    else
        return ArgumentKind::Any;
}

// A parameter is first read into something that can be held, and passed only if every one of them is present.
template <class P>
struct Parameter {
    using Value = std::remove_cvref_t<P>;
    static constexpr uint32_t kWidth = ScriptType<Value>::kWidth;
    static constexpr ArgumentKind kKind = KindOf<ScriptType<Value>>();
    static Value Read(ScriptCall& call, uint32_t index) { return ScriptType<Value>::Read(call, index); }
    static bool IsPresent(const Value&) { return true; }
    static Value&& Pass(Value& value) { return std::move(value); }
};

// One whose argument may be refused, as a text is.
template <class P>
requires requires(const ScriptCall& call)
{
    ScriptType<std::remove_cvref_t<P>>::ReadWhole(call, 0u);
}
struct Parameter<P> {
    using Value = std::remove_cvref_t<P>;
    static constexpr uint32_t kWidth = ScriptType<Value>::kWidth;
    static constexpr ArgumentKind kKind = KindOf<ScriptType<Value>>();
    static std::optional<Value> Read(ScriptCall& call, uint32_t index)
    {
        return ScriptType<Value>::ReadWhole(call, index);
    }
    static bool IsPresent(const std::optional<Value>& value) { return value.has_value(); }
    static Value&& Pass(std::optional<Value>& value) { return std::move(*value); }
};

// A required target that an argument names is found through a handle.
template <IsScriptTarget T>
struct Parameter<T&> : ScriptType<T*> {
    static constexpr ArgumentKind kKind = ScriptType<T*>::kWidth == 1 ? ArgumentKind::Handle : ArgumentKind::Any;
    static bool IsPresent(T* target) { return target != nullptr; }
    static T& Pass(T* target) { return *target; }
};

// Through std::invoke, GCC leaves a member function behind a call even when it is a one-liner; called directly, it is
// inlined like any other.
template <auto Member, class Object, class... Arguments>
decltype(auto) CallMember(Object&& object, Arguments&&... arguments)
{
    return (std::forward<Object>(object).*Member)(std::forward<Arguments>(arguments)...);
}

template <auto Function, class... Arguments>
decltype(auto) CallDirectly(Arguments&&... arguments)
{
    if constexpr (std::is_member_function_pointer_v<decltype(Function)>)
        return CallMember<Function>(std::forward<Arguments>(arguments)...);
    else
        return Function(std::forward<Arguments>(arguments)...);
}

// What a Lua binding needs to know of the number of arguments that it was given.
enum class Counting : uint8_t {
    // Nothing: the function reads none, as one that takes only the running instance.
    None,
    // Only that they lie in the first LUA_MINSTACK places, which a function may always read: one that was not given
    // reads as nil there. So for a function that reads its own arguments only, all before it pushes any result.
    Places,
    // The count: the function asks for it, or reads what follows its own arguments.
    Stack,
};

template <auto Function, class Result, class... Parameters>
struct Invoker {
    static constexpr Counting kCounting = [] {
        constexpr bool kAsksTheCall = (std::is_same_v<std::remove_cvref_t<Parameters>, ScriptCall> || ...) ||
                                      (std::is_same_v<std::remove_cvref_t<Parameters>, ScriptValues> || ...);
        constexpr uint32_t kWidth = (Parameter<Parameters>::kWidth + ... + 0u);
        if (kAsksTheCall || kWidth > LUA_MINSTACK)
            return Counting::Stack;
        return kWidth > 0 ? Counting::Places : Counting::None;
    }();

    template <auto... Neutral>
    static void Invoke(ScriptCall& call)
    {
        if (TryCall(call, std::index_sequence_for<Parameters...>()))
            return;
        if constexpr (!std::is_void_v<Result>)
            PushResult(call, std::remove_cvref_t<Result>(Neutral...));
    }

private:
    // Where each parameter's arguments begin.
    static constexpr auto kIndices = [] {
        std::array<uint32_t, sizeof...(Parameters) + 1> indices{};
        size_t i = 0;
        ((indices[i + 1] = indices[i] + Parameter<Parameters>::kWidth, ++i), ...);
        return indices;
    }();

    static constexpr uint32_t kArgumentCount = kIndices.back();

    // What each argument is read as.
    static constexpr auto kKinds = [] {
        std::array<ArgumentKind, kArgumentCount> kinds{};
        size_t i = 0;
        ((std::fill_n(kinds.begin() + kIndices[i], Parameter<Parameters>::kWidth, KindOf<Parameter<Parameters>>()),
          ++i),
         ...);
        return kinds;
    }();

    // The parameter that reads the last argument, if it reads a number there.
    static constexpr size_t kLastNumber = [] {
        size_t last = sizeof...(Parameters);
        for (size_t i = 0; i < sizeof...(Parameters); ++i) {
            if (kIndices[i + 1] == kArgumentCount && kIndices[i] < kArgumentCount)
                last = i;
        }
        return kArgumentCount > 0 && kKinds.back() == ArgumentKind::Number ? last : sizeof...(Parameters);
    }();

    // A missing number reads as 0, and a 0 is how a missing last argument shows.
    template <class T>
    static bool ReadsAsZero(const T& value)
    {
        if constexpr (requires { ScriptType<T>::IsZero(value); })
            return ScriptType<T>::IsZero(value);
        else if constexpr (std::is_arithmetic_v<T> || std::is_enum_v<T>)
            return value == T(0);
        else if constexpr (std::is_same_v<T, Vector2>)
            return value.y == 0.0f;
        else if constexpr (std::is_same_v<T, Vector3>)
            return value.z == 0.0f;
        else
            return false;
    }

    template <size_t... I>
    static bool TryCall([[maybe_unused]] ScriptCall& call, std::index_sequence<I...>)
    {
        return CallIfPresent(call, Parameter<Parameters>::Read(call, kIndices[I])...);
    }

    static bool CallIfPresent([[maybe_unused]] ScriptCall& call, auto... held)
    {
        if (!(Parameter<Parameters>::IsPresent(held) && ...)) [[unlikely]] {
            if constexpr (kArgumentCount > 0)
                call.CheckArguments(kKinds);
            return false;
        }
        if constexpr (kLastNumber < sizeof...(Parameters)) {
            if (ReadsAsZero(std::get<kLastNumber>(std::tie(held...)))) [[unlikely]]
                call.CheckLastArgument(kKinds);
        }
        if constexpr (std::is_void_v<Result>)
            CallDirectly<Function>(Parameter<Parameters>::Pass(held)...);
        else
            PushResult(call, CallDirectly<Function>(Parameter<Parameters>::Pass(held)...));
        return true;
    }
};

template <auto Function, class Result, class... Parameters>
Invoker<Function, Result, Parameters...> InvokerOf(Result (*)(Parameters...));
template <auto Function, class Result, class Class, class... Parameters>
Invoker<Function, Result, Class&, Parameters...> InvokerOf(Result (Class::*)(Parameters...));
template <auto Function, class Result, class Class, class... Parameters>
Invoker<Function, Result, const Class&, Parameters...> InvokerOf(Result (Class::*)(Parameters...) const);

// Scripts call these in every frame, so each makes its call in place rather than through a shared entry.
template <ScriptInvoker Invoke, Counting kCounting>
int LuaBinding(lua_State* state)
{
    constexpr int kPlaces = kCounting == Counting::Places ? LUA_MINSTACK : 0;
    // Lua never calls without its state. Told so, the compiler leaves out the native form of each read and push.
    if (!state)
        __builtin_unreachable();
    ScriptCall call(state, kCounting == Counting::Stack ? lua_gettop(state) : kPlaces);
    Invoke(call);
    return call.GetResultCount();
}

template <ScriptInvoker Invoke>
int NativeTwin(int argumentCount, const VZRX::AIVariable* arguments, VZRX::AIVariable* results)
{
    return InvokeFromNative(argumentCount, arguments, results, Invoke);
}

} // namespace Binding

template <>
struct ScriptTarget<ScriptCall> {
    static constexpr uint32_t kWidth = 0;
    static ScriptCall* Find(const ScriptCall& call, uint32_t) { return const_cast<ScriptCall*>(&call); }
};

template <auto Function, auto... Neutral>
constexpr ScriptAPIFunction Row(const char* name, const char* returns = "", const char* arguments = "",
                                const char* description = "")
{
    using Invoker = decltype(Binding::InvokerOf<Function>(Function));
    constexpr ScriptInvoker kInvoke = &Invoker::template Invoke<Neutral...>;
    constexpr lua_CFunction kBinding = Binding::LuaBinding<kInvoke, Invoker::kCounting>;
    return {name, kBinding, returns, arguments, description, false, Binding::NativeTwin<kInvoke>};
}

// Kept for older scripts. Such a row has no twin.
constexpr ScriptAPIFunction Hidden(ScriptAPIFunction row)
{
    row.hidden = true;
    row.twin = nullptr;
    return row;
}

constexpr ScriptAPIFunction NativeOnly(ScriptAPIFunction row)
{
    row.function = nullptr;
    return row;
}

constexpr ScriptAPIConstant Constant(const char* name, auto value)
{
    return {name, float(value)};
}

// The body of a row that does nothing on this platform.
inline void DoNothing() {}

} // namespace Corvane::EngineCore
