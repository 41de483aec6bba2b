// Bodies for the many rows that only read or write a field, or only give a fixed answer.
//
//     Row<&GetField<&Lens::aspectRatioScale>, 1>("getAspectRatioScale", "nValue", "hObject"),
//     Row<&SetClampedField<&PostEffects::motionBlurFactor, 0.0f, 1.0f>>("setMotionBlurFactor", "", "hObject, nValue"),
#pragma once

#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"

#include <limits>

namespace Corvane::EngineCore {

// A target that is named by a handle to the whole that it belongs to. The specialisation adds
// `static Part* Of(Whole&)`, which answers null when the whole has no such part.
template <class Part, class Whole>
struct PartTarget {
    static constexpr uint32_t kWidth = ScriptTarget<Whole>::kWidth;
    static Part* Find(const ScriptCall& call, uint32_t index)
    {
        Whole* whole = ScriptTarget<Whole>::Find(call, index);
        return whole ? ScriptTarget<Part>::Of(*whole) : nullptr;
    }
};

template <class Attributes>
struct AttributesTarget : PartTarget<Attributes, Object> {
    static Attributes* Of(auto& object) { return object.template GetAttributes<Attributes>(); }
};

// Red, green and blue from 0 to 1. What is read is opaque.
template <>
struct ScriptType<GFXColor> {
    static constexpr uint32_t kWidth = 3;
    static constexpr ArgumentKind kKind = ArgumentKind::Number;
    static bool IsZero(GFXColor color) { return color.GetB() == 0; }
    static GFXColor Read(const ScriptCall& call, uint32_t i)
    {
        return {call.GetNumber(i), call.GetNumber(i + 1), call.GetNumber(i + 2), 1.0f};
    }
    static void Push(ScriptCall& call, GFXColor color)
    {
        constexpr float kPerByte = 0.003921569f;
        PushResult(call, Vector3(color.GetR(), color.GetG(), color.GetB()) * kPerByte);
    }
};

inline constexpr float kLargestNumber = std::numeric_limits<float>::max();

namespace Binding {

template <class Owner, class Value>
Owner OwnerOf(Value Owner::*);
template <class Owner, class Value>
Value ValueOf(Value Owner::*);

} // namespace Binding

template <auto Field>
using FieldOwner = decltype(Binding::OwnerOf(Field));
template <auto Field>
using FieldValue = decltype(Binding::ValueOf(Field));

template <auto Field>
FieldValue<Field> GetField(const FieldOwner<Field>& owner)
{
    return owner.*Field;
}

template <auto Field>
void SetField(FieldOwner<Field>& owner, FieldValue<Field> value)
{
    owner.*Field = value;
}

// NaN gives the lower bound.
template <auto Field, float Low, float High = std::numeric_limits<float>::infinity()>
void SetClampedField(FieldOwner<Field>& owner, float value)
{
    owner.*Field = Math::Clamp(value, Low, High);
}

// For a row whose subsystem the engine lacks: always the neutral result.
template <class Result, auto... Neutral>
Result Unavailable()
{
    return Result(Neutral...);
}

} // namespace Corvane::EngineCore
