// How the parameter and result types of a script function map to script values.
//
//     float, bool, integers, enumerations     one value; integers are truncated, and a negative unsigned one is 0
//     Vector2, Vector3                        two or three numbers
//     std::string_view, String                a text; an absent one is empty
//     const char*                             a text; an absent one is null
//                                             (a text with a zero byte in it is refused: the function is not called)
//     ScriptValue, ScriptValues               one value of any type; all the remaining ones
//     T&, T*                                  a target (see ScriptTarget), required or optional
//     ScriptCall&                             for a function that pushes results of its own
//
// Results may also be a std::tuple, or a std::optional, which gives as many nils as its value has numbers.
#pragma once

#include "EngineCore/HighLevel/Scripting/Binding/ScriptCall.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

#include <optional>
#include <tuple>

namespace Corvane::EngineCore {

// Something of the engine's that a function acts on. A specialisation has `kWidth`, the arguments that it takes (0 for
// what is found without any), and `Find(call, index)`. One that is also a result has `kHandleKind`.
template <class T>
struct ScriptTarget;

template <class T, HandleKind Kind>
struct HandleTarget {
    static constexpr uint32_t kWidth = 1;
    static constexpr HandleKind kHandleKind = Kind;
    static T* Find(const ScriptCall& call, uint32_t index) { return static_cast<T*>(call.Resolve(index, Kind)); }
};

template <class T>
concept IsScriptTarget = requires
{
    ScriptTarget<std::remove_const_t<T>>::kWidth;
};

// A type that is read from arguments by value has `kWidth` and `Read(call, index)`, and `kKind` unless it takes any
// value. One of numbers may have `IsZero(value)`, which tells whether its last one read as 0. One that is a result has
// `Push(call, value)`.
template <class T>
struct ScriptType;

struct OneValue {
    static constexpr uint32_t kWidth = 1;
};

// What each of its arguments is read as, where a script may have given something else.
struct OneNumber : OneValue {
    static constexpr ArgumentKind kKind = ArgumentKind::Number;
};

template <>
struct ScriptType<float> : OneNumber {
    static float Read(const ScriptCall& call, uint32_t index) { return call.GetNumber(index); }
    static void Push(ScriptCall& call, float number) { call.PushNumber(number); }
};

template <>
struct ScriptType<bool> : OneValue {
    static bool Read(const ScriptCall& call, uint32_t index) { return call.GetBoolean(index); }
    static void Push(ScriptCall& call, bool boolean) { call.PushBoolean(boolean); }
};

// A narrow integer takes the low bits of the 32-bit value.
template <std::integral T>
struct ScriptType<T> : OneNumber {
    static T Read(const ScriptCall& call, uint32_t index)
    {
        return T(Saturate<std::conditional_t<std::is_signed_v<T>, int32_t, uint32_t>>(call.GetNumber(index)));
    }
    static void Push(ScriptCall& call, T number) { call.PushNumber(float(number)); }
};

// Any number can arrive, but one that is too large never wraps round to a valid one.
template <class T>
requires std::is_enum_v<T>
struct ScriptType<T> : OneNumber {
    using Number = std::underlying_type_t<T>;
    static T Read(const ScriptCall& call, uint32_t index) { return T(Saturate<Number>(call.GetNumber(index))); }
    static void Push(ScriptCall& call, T value) { call.PushNumber(float(Number(value))); }
};

// A text reaches a function whole or not at all: one that holds a zero byte, at which it would end short, is refused
// and the function is not called (see ScriptCall::GetWholeText). `ReadWhole` gives nothing then.
template <>
struct ScriptType<const char*> : OneValue {
    static std::optional<const char*> ReadWhole(const ScriptCall& call, uint32_t index)
    {
        const std::optional<std::string_view> text = call.GetWholeText(index);
        return text ? std::optional(text->data()) : std::nullopt;
    }
    static void Push(ScriptCall& call, const char* text) { call.PushText(text ? text : ""); }
};

template <class T>
requires std::same_as<T, std::string_view> || std::same_as<T, String>
struct ScriptType<T> : OneValue {
    static std::optional<T> ReadWhole(const ScriptCall& call, uint32_t index)
    {
        const std::optional<std::string_view> text = call.GetWholeText(index);
        if (!text)
            return std::nullopt;
        if (!text->data())
            call.CheckText(index);
        return T(*text);
    }
    static void Push(ScriptCall& call, std::string_view text) { call.PushText(text); }
};

template <>
struct ScriptType<Vector2> {
    static constexpr uint32_t kWidth = 2;
    static constexpr ArgumentKind kKind = ArgumentKind::Number;
    static Vector2 Read(const ScriptCall& call, uint32_t i) { return {call.GetNumber(i), call.GetNumber(i + 1)}; }
    static void Push(ScriptCall& call, const Vector2& v) { call.PushNumber(v.x), call.PushNumber(v.y); }
};

template <>
struct ScriptType<Vector3> {
    static constexpr uint32_t kWidth = 3;
    static constexpr ArgumentKind kKind = ArgumentKind::Number;
    static Vector3 Read(const ScriptCall& call, uint32_t i) { return call.GetVector3(i); }
    static void Push(ScriptCall& call, const Vector3& v)
    {
        call.PushNumber(v.x), call.PushNumber(v.y), call.PushNumber(v.z);
    }
};

template <class T>
requires std::same_as<T, ScriptValue> || std::same_as<T, ScriptValues>
struct ScriptType<T> : OneValue {
    static T Read(const ScriptCall& call, uint32_t index) { return {&call, index}; }
};

template <IsScriptTarget T>
struct ScriptType<T*> {
    using Target = ScriptTarget<std::remove_const_t<T>>;
    static constexpr uint32_t kWidth = Target::kWidth;
    static T* Read(const ScriptCall& call, uint32_t index) { return Target::Find(call, index); }
    static void Push(ScriptCall& call, T* target)
    {
        target ? call.PushHandle(Target::kHandleKind, const_cast<std::remove_const_t<T>*>(target)) : call.PushNil();
    }
};

template <class T>
void PushResult(ScriptCall& call, const T& value)
{
    ScriptType<T>::Push(call, value);
}

template <class... T>
struct ScriptType<std::tuple<T...>> {
    static constexpr uint32_t kWidth = (ScriptType<T>::kWidth + ...);
    static void Push(ScriptCall& call, const std::tuple<T...>& values)
    {
        std::apply([&](const T&... value) { (PushResult(call, value), ...); }, values);
    }
};

template <class T>
struct ScriptType<std::optional<T>> {
    static void Push(ScriptCall& call, const std::optional<T>& value)
    {
        if (value)
            return PushResult(call, *value);
        for (uint32_t i = 0; i < ScriptType<T>::kWidth; ++i)
            call.PushNil();
    }
};

} // namespace Corvane::EngineCore
