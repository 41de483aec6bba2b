#include "EngineCore/HighLevel/HUD/HUDAction.h"
#include "EngineCore/HighLevel/HUD/HUDElement.h"
#include "EngineCore/HighLevel/HUD/HUDInterpolation.h"
#include "EngineCore/HighLevel/HUD/HUDTimer.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kPercent = 0.02f;
constexpr float kDegrees = 0.0174532924f;
constexpr float kMilliseconds = 0.001f;
constexpr uint32_t kMaxFixedOperands = 7;

// What the table says that a command's operand is, and so which reader takes it.
enum class Operand : uint8_t { Component, Action, Timer, Object, User, Number, Boolean, Text };

struct Value {
    HUDHandle handle = {};
    float number = 0;
    bool boolean = false;
    std::optional<std::string_view> text = {};
};

using Values = std::array<Value, kMaxFixedOperands>;

// A program keeps no text past the scripts' memory bound, as their rows keep none; one that takes no more room than it
// gives back is kept.
bool HasRoomFor(size_t bytes)
{
    return bytes == 0 || ScriptMemory::HasRoomForValues(bytes);
}

// Past the bound the slot is left empty, so that no command reads an old value as the new one.
void StoreText(HUDValueSlot& slot, std::string_view text)
{
    if (HasRoomFor(slot.GetGrowthFor(text)))
        slot.SetString(text);
    else
        slot.SetNone();
}

uint8_t ToByte(float number)
{
    return uint8_t(Saturate<uint32_t>(number));
}

GFXColor ToColor(const Values& v, uint32_t first)
{
    return GFXColor::FromBytes(ToByte(v[first].number), ToByte(v[first + 1].number), ToByte(v[first + 2].number),
                               ToByte(v[first + 3].number));
}

Vector2 ToPosition(float x, float y)
{
    return {x * kPercent - 1.0f, y * kPercent - 1.0f};
}

} // namespace

// Runs the commands of one action in one frame. Operands are looked up when they are used: a component, action or
// timer counts only while it lives and belongs to the action's tree.
class HUDInterpreter {
public:
    enum class Flow : uint8_t { Next, Yield };
    using Execute = Flow (*)(HUDInterpreter&, const Values&, HUDOperandReader& rest);

    struct Operands {
        constexpr Operands(std::initializer_list<Operand> list) : count(uint8_t(list.size()))
        {
            std::copy(list.begin(), list.end(), items.begin());
        }
        std::array<Operand, kMaxFixedOperands> items{};
        uint8_t count;
    };

    struct Command {
        HUDCommandType type;
        Operands operands;
        Execute execute;
    };

    HUDInterpreter(HUDAction& action, HUDTree& tree, float timeStep)
        : m_action(action), m_tree(tree), m_timeStep(timeStep)
    {
        TakeRuntimeValues();
    }

    bool Run(bool& finished);

    HUDAction& GetAction() { return m_action; }
    HUDTree& GetTree() { return m_tree; }
    float GetTimeStep() const { return m_timeStep; }
    float& Elapsed() { return m_action.m_elapsed; }
    bool& Waiting() { return m_action.m_waiting; }

    HUDElement* Component(const Value& value) const
    {
        HUDElement* element = HUDElement::FromHandle(value.handle);
        return element && &element->GetTree() == &m_tree ? element : nullptr;
    }
    HUDAction* Action(const Value& value) const
    {
        HUDAction* action = HUDAction::FromHandle(value.handle);
        return action && action->GetOwner() == &m_tree ? action : nullptr;
    }
    HUDTimer* Timer(const Value& value) const
    {
        HUDTimer* timer = HUDTimer::FromHandle(value.handle);
        return timer && timer->GetOwner() == &m_tree ? timer : nullptr;
    }
    // A register number keeps its low 8 bits; one beyond the four registers is dropped.
    HUDValueSlot* Register(const Value& value) { return m_action.GetRegister(ToByte(value.number)); }

    // One frame of an interpolating command, on a property of the component.
    template <class PropertyValue, class Property>
    Flow Interpolate(HUDElement* element, PropertyValue target, const Values& v, uint32_t curve, Property property)
    {
        if (!element) {
            Elapsed() = 0;
            return Flow::Next;
        }
        struct Bound {
            HUDElement& element;
            Property& property;
            PropertyValue Get() const { return property.Get(element); }
            void Set(PropertyValue value) const { property.Set(element, value); }
        } bound{*element, property};
        const HUDInterpolation interpolation{ToByte(v[curve].number), v[curve + 1].number};
        return StepHUDInterpolation(bound, target, std::equal_to<PropertyValue>(), interpolation, m_timeStep, Elapsed())
                   ? Flow::Yield
                   : Flow::Next;
    }

    void SendEvent(bool toUser, const Values& v, HUDOperandReader& rest);

private:
    void TakeRuntimeValues();

    HUDAction& m_action;
    HUDTree& m_tree;
    float m_timeStep;
    HUDRuntimeValues m_values;
};

namespace {

using Flow = HUDInterpreter::Flow;
using O = Operand;

// Properties that the interpolating commands move: each gives Get and Set on a component.
struct PositionProperty {
    static Vector2 Get(const HUDElement& e) { return e.GetLook().position; }
    static void Set(HUDElement& e, Vector2 value) { e.GetLook().position = value; }
};
struct SizeProperty {
    static Vector2 Get(const HUDElement& e) { return e.GetSize(); }
    static void Set(HUDElement& e, Vector2 value) { e.SetSize(value); }
};
struct WidthProperty {
    static float Get(const HUDElement& e) { return e.GetSize().x; }
    static void Set(HUDElement& e, float value) { e.SetSize({value, e.GetSize().y}); }
};
struct HeightProperty {
    static float Get(const HUDElement& e) { return e.GetSize().y; }
    static void Set(HUDElement& e, float value) { e.SetSize({e.GetSize().x, value}); }
};
struct OpacityProperty {
    static uint8_t Get(const HUDElement& e) { return e.GetOpacity(); }
    static void Set(HUDElement& e, uint8_t value) { e.SetOpacity(value); }
};
struct ProgressProperty {
    static uint8_t Get(const HUDElement& e) { return e.GetLook().progressValue; }
    static void Set(HUDElement& e, uint8_t value) { e.GetLook().progressValue = value; }
};
struct RotationProperty {
    static float Get(const HUDElement& e) { return e.GetLook().rotation; }
    static void Set(HUDElement& e, float value) { e.GetLook().rotation = value; }
};
template <GFXColor HUDElement::Look::*Color>
struct ColorProperty {
    static GFXColor Get(const HUDElement& e) { return e.GetLook().*Color; }
    static void Set(HUDElement& e, GFXColor value) { e.GetLook().*Color = value; }
};

// Each executes a command whose fixed operands are read; `rest` holds the operands after them.

Flow CallAction(HUDInterpreter& in, const Values& v, HUDOperandReader& rest)
{
    HUDTree& tree = in.GetTree();
    HUDAction* called = in.Action(v[0]);
    const bool wait = v[1].boolean;
    if (in.Waiting()) {
        if (wait && tree.IsActionRunning(called))
            return Flow::Yield;
        in.Waiting() = false;
        return Flow::Next;
    }
    if (called)
        called->ClearCallArguments();
    // An operand of no value takes no slot, and those beyond the four slots are dropped.
    for (HUDValueKind kind; (kind = rest.PeekKind()) != HUDValueKind::EndOfCommand;) {
        HUDValueSlot* slot = called && kind != HUDValueKind::None ? called->AddCallArgument() : nullptr;
        if (!slot) {
            rest.Skip();
            continue;
        }
        switch (kind) {
        case HUDValueKind::Boolean: slot->SetBoolean(rest.ReadBoolean()); break;
        case HUDValueKind::Number: slot->SetNumber(rest.ReadNumber()); break;
        case HUDValueKind::String: StoreText(*slot, rest.ReadString().value_or("")); break;
        default: slot->SetHandle(rest.ReadHandle()); break;
        }
    }
    tree.CallAction(called);
    in.Waiting() = wait && tree.IsActionRunning(called);
    return in.Waiting() ? Flow::Yield : Flow::Next;
}

Flow SendEventToObject(HUDInterpreter& in, const Values& v, HUDOperandReader& rest)
{
    in.SendEvent(false, v, rest);
    return Flow::Next;
}

Flow SendEventToUser(HUDInterpreter& in, const Values& v, HUDOperandReader& rest)
{
    in.SendEvent(true, v, rest);
    return Flow::Next;
}

Flow SetVisible(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]))
        e->SetVisible(v[1].boolean);
    return Flow::Next;
}

Flow SetActive(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]))
        e->SetActive(v[1].boolean);
    return Flow::Next;
}

Flow SetFocus(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    in.GetTree().SetFocus(in.Component(v[0]));
    return Flow::Next;
}

Flow SetPosition(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]))
        e->GetLook().position = ToPosition(v[1].number, v[2].number);
    return Flow::Next;
}

Flow SetSize(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]))
        e->SetSize({v[1].number * kPercent, v[2].number * kPercent});
    return Flow::Next;
}

Flow SetWidth(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]))
        e->SetSize({v[1].number * kPercent, e->GetSize().y});
    return Flow::Next;
}

Flow SetHeight(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]))
        e->SetSize({e->GetSize().x, v[1].number * kPercent});
    return Flow::Next;
}

Flow SetOpacity(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]))
        e->SetOpacity(ToByte(v[1].number));
    return Flow::Next;
}

Flow SetRotation(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]))
        e->GetLook().rotation = v[1].number * kDegrees;
    return Flow::Next;
}

Flow InterpolatePosition(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    return in.Interpolate(in.Component(v[0]), ToPosition(v[1].number, v[2].number), v, 3, PositionProperty());
}

Flow InterpolateSize(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    return in.Interpolate(in.Component(v[0]), Vector2(v[1].number * kPercent, v[2].number * kPercent), v, 3,
                          SizeProperty());
}

Flow InterpolateWidth(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    return in.Interpolate(in.Component(v[0]), v[1].number * kPercent, v, 2, WidthProperty());
}

Flow InterpolateHeight(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    return in.Interpolate(in.Component(v[0]), v[1].number * kPercent, v, 2, HeightProperty());
}

Flow InterpolateOpacity(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    return in.Interpolate(in.Component(v[0]), ToByte(v[1].number), v, 2, OpacityProperty());
}

Flow InterpolateProgressValue(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    return in.Interpolate(in.Component(v[0]), ToByte(v[1].number), v, 2, ProgressProperty());
}

Flow InterpolateRotation(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    return in.Interpolate(in.Component(v[0]), v[1].number * kDegrees, v, 2, RotationProperty());
}

template <GFXColor HUDElement::Look::*Color>
Flow SetColor(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]))
        e->GetLook().*Color = ToColor(v, 1);
    return Flow::Next;
}

template <GFXColor HUDElement::Look::*Color>
Flow InterpolateColor(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    return in.Interpolate(in.Component(v[0]), ToColor(v, 1), v, 5, ColorProperty<Color>());
}

Flow Sleep(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    const float duration = v[0].number * kMilliseconds;
    float& elapsed = in.Elapsed();
    if (duration > elapsed) {
        elapsed = std::min(elapsed + in.GetTimeStep(), duration);
        return Flow::Yield;
    }
    elapsed = 0;
    return Flow::Next;
}

Flow SetCursorVisible(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    in.GetTree().SetCursorVisible(v[0].boolean);
    return Flow::Next;
}

Flow SetCursorPosition(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    in.GetTree().SetCursorPosition({v[0].number, v[1].number});
    return Flow::Next;
}

Flow StartTimer(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDTimer* timer = in.Timer(v[0]))
        timer->Start();
    return Flow::Next;
}

Flow PauseTimer(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDTimer* timer = in.Timer(v[0]))
        timer->Pause();
    return Flow::Next;
}

Flow StopTimer(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDTimer* timer = in.Timer(v[0]))
        timer->Stop();
    return Flow::Next;
}

template <void (*Control)(MOVMovie&)>
Flow MovieCommand(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* component = in.Component(v[0]); component && component->GetMovie())
        Control(*component->GetMovie());
    return Flow::Next;
}

Flow StopAction(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    in.GetTree().StopAction(in.Action(v[0]), true);
    return Flow::Next;
}

// The tree's sounds, by index. A volume runs from 0 to 255.
constexpr float kSoundVolumeScale = 0.00392156886f;

template <bool loop>
Flow PlaySound(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    in.GetTree().PlaySound(Saturate<uint32_t>(v[0].number), v[1].number * kSoundVolumeScale, loop);
    return Flow::Next;
}

template <void (HUDTree::*Change)(uint32_t)>
Flow ChangeSound(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    (in.GetTree().*Change)(Saturate<uint32_t>(v[0].number));
    return Flow::Next;
}

template <HUDElementKind kind, void (HUDElement::*SetText)(std::string_view)>
Flow SetKindText(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    HUDElement* e = in.Component(v[0]);
    if (!e || e->GetType() != kind)
        return Flow::Next;
    const std::string_view text = v[1].text.value_or("");
    const size_t kept = kind == HUDElementKind::Edit ? e->EditGetMaxLength() : text.size();
    if (HasRoomFor(e->GetTextGrowthFor(text.substr(0, kept))))
        (e->*SetText)(text);
    return Flow::Next;
}

Flow SetBackgroundImage(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    HUDElement* e = in.Component(v[0]);
    if (!e)
        return Flow::Next;
    if (v[1].text.value_or("").empty()) {
        e->SetBackgroundImage(nullptr);
        return Flow::Next;
    }
    const String name = Kernel::GetInstance().GetBasePath() + *v[1].text;
    if (const Ref<GFXTexture> texture = Resource::GetFactory().GetResource<GFXTexture>(name))
        e->SetBackgroundImage(texture);
    return Flow::Next;
}

Flow EnterModalMode(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    in.GetTree().EnterModalMode(in.Component(v[0]));
    return Flow::Next;
}

Flow LeaveModalMode(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    in.GetTree().LeaveModalMode(in.Component(v[0]));
    return Flow::Next;
}

Flow SetCheckState(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]); e && e->GetType() == HUDElementKind::Check)
        e->CheckSetState(v[1].boolean);
    return Flow::Next;
}

template <void (HUDElement::*Match)(const HUDElement&)>
Flow MatchScreenSpace(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    HUDElement* e = in.Component(v[0]);
    const HUDElement* reference = in.Component(v[1]);
    if (e && reference)
        (e->*Match)(*reference);
    return Flow::Next;
}

Flow SetBackgroundImageUVOffset(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]))
        e->GetLook().imageUVOffset = {v[1].number, v[2].number};
    return Flow::Next;
}

Flow SetBackgroundImageUVScale(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    if (HUDElement* e = in.Component(v[0]))
        e->GetLook().imageUVScale = {v[1].number, v[2].number};
    return Flow::Next;
}

// The copy commands write their register whatever they find, with a fallback when the component does not fit.

Flow CopyEditTextToRegister(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    const HUDElement* e = in.Component(v[0]);
    if (HUDValueSlot* slot = in.Register(v[1]))
        StoreText(*slot, e && e->GetType() == HUDElementKind::Edit ? e->GetText().View() : "");
    return Flow::Next;
}

Flow CopyTagToRegister(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    const HUDElement* e = in.Component(v[0]);
    const char* tag = e ? in.GetTree().GetComponentTag(*e) : nullptr;
    if (HUDValueSlot* slot = in.Register(v[1]))
        StoreText(*slot, tag ? tag : "");
    return Flow::Next;
}

Flow CopyCheckStateToRegister(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    const HUDElement* e = in.Component(v[0]);
    if (HUDValueSlot* slot = in.Register(v[1]))
        slot->SetBoolean(e && e->GetType() == HUDElementKind::Check && e->CheckGetState());
    return Flow::Next;
}

Flow CopyListItemTextToRegister(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    const HUDElement* e = in.Component(v[0]);
    const uint32_t row = Saturate<uint32_t>(v[1].number);
    const uint32_t column = Saturate<uint32_t>(v[2].number);
    if (HUDValueSlot* slot = in.Register(v[3])) {
        const bool hasRow = e && e->GetType() == HUDElementKind::List && row < e->ListGetItemCount();
        StoreText(*slot, hasRow ? e->ListGetItemTextAt(row, column) : "");
    }
    return Flow::Next;
}

Flow CopyListLastSelectedItemToRegister(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    const HUDElement* e = in.Component(v[0]);
    float selected = -1;
    if (e && e->GetType() == HUDElementKind::List && e->ListGetSelectedItemCount() > 0)
        selected = float(e->ListGetSelectedItemAt(e->ListGetSelectedItemCount() - 1));
    if (HUDValueSlot* slot = in.Register(v[1]))
        slot->SetNumber(selected);
    return Flow::Next;
}

Flow CopyProgressValueToRegister(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    const HUDElement* e = in.Component(v[0]);
    if (HUDValueSlot* slot = in.Register(v[1]))
        slot->SetNumber(e && e->GetType() == HUDElementKind::Progress ? float(e->GetLook().progressValue) : 0.0f);
    return Flow::Next;
}

Flow CopySliderValueToRegister(HUDInterpreter& in, const Values& v, HUDOperandReader&)
{
    const HUDElement* e = in.Component(v[0]);
    if (HUDValueSlot* slot = in.Register(v[1]))
        slot->SetNumber(e && e->GetType() == HUDElementKind::Slider ? float(e->SliderGetValue()) : 0.0f);
    return Flow::Next;
}

using T = HUDCommandType;
using K = HUDElementKind;

// The 65 command types with their fixed operands. Type 1 is not executed, and is passed over whole like an unknown
// type. Calls and events take any number of further operands.
constexpr HUDInterpreter::Command kCommands[] = {
    {T::CallAction, {O::Action, O::Boolean}, CallAction},
    {T::SendEventToObject, {O::Object, O::Text, O::Text}, SendEventToObject},
    {T::SetVisible, {O::Component, O::Boolean}, SetVisible},
    {T::SetActive, {O::Component, O::Boolean}, SetActive},
    {T::SetFocus, {O::Component}, SetFocus},
    {T::SetPosition, {O::Component, O::Number, O::Number}, SetPosition},
    {T::SetSize, {O::Component, O::Number, O::Number}, SetSize},
    {T::SetOpacity, {O::Component, O::Number}, SetOpacity},
    {T::InterpolatePosition, {O::Component, O::Number, O::Number, O::Number, O::Number}, InterpolatePosition},
    {T::InterpolateSize, {O::Component, O::Number, O::Number, O::Number, O::Number}, InterpolateSize},
    {T::InterpolateOpacity, {O::Component, O::Number, O::Number, O::Number}, InterpolateOpacity},
    {T::Sleep, {O::Number}, Sleep},
    {T::SetCursorVisible, {O::Boolean}, SetCursorVisible},
    {T::StartTimer, {O::Timer}, StartTimer},
    {T::PauseTimer, {O::Timer}, PauseTimer},
    {T::StopTimer, {O::Timer}, StopTimer},
    {T::SetCursorPosition, {O::Number, O::Number}, SetCursorPosition},
    {T::PlayMovie, {O::Component}, MovieCommand<[](MOVMovie& movie) { movie.Play(); }>},
    {T::PauseMovie, {O::Component}, MovieCommand<[](MOVMovie& movie) { movie.Pause(); }>},
    {T::StopMovie, {O::Component}, MovieCommand<[](MOVMovie& movie) { movie.Stop(); }>},
    {T::InterpolateProgressValue, {O::Component, O::Number, O::Number, O::Number}, InterpolateProgressValue},
    {T::SendEventToUser, {O::User, O::Text, O::Text}, SendEventToUser},
    {T::StopAction, {O::Action}, StopAction},
    {T::PlaySound, {O::Number, O::Number}, PlaySound<false>},
    {T::SetBackgroundColor,
     {O::Component, O::Number, O::Number, O::Number, O::Number},
     SetColor<&HUDElement::Look::backgroundColor>},
    {T::SetForegroundColor,
     {O::Component, O::Number, O::Number, O::Number, O::Number},
     SetColor<&HUDElement::Look::foregroundColor>},
    {T::SetBorderColor,
     {O::Component, O::Number, O::Number, O::Number, O::Number},
     SetColor<&HUDElement::Look::borderColor>},
    {T::SetLabelText, {O::Component, O::Text}, SetKindText<K::Label, &HUDElement::LabelSetText>},
    {T::SetBackgroundImage, {O::Component, O::Text}, SetBackgroundImage},
    {T::InterpolateBackgroundColor,
     {O::Component, O::Number, O::Number, O::Number, O::Number, O::Number, O::Number},
     InterpolateColor<&HUDElement::Look::backgroundColor>},
    {T::InterpolateForegroundColor,
     {O::Component, O::Number, O::Number, O::Number, O::Number, O::Number, O::Number},
     InterpolateColor<&HUDElement::Look::foregroundColor>},
    {T::InterpolateBorderColor,
     {O::Component, O::Number, O::Number, O::Number, O::Number, O::Number, O::Number},
     InterpolateColor<&HUDElement::Look::borderColor>},
    {T::SetButtonText, {O::Component, O::Text}, SetKindText<K::Button, &HUDElement::ButtonSetText>},
    {T::SetEditText, {O::Component, O::Text}, SetKindText<K::Edit, &HUDElement::EditSetText>},
    {T::EnterModalMode, {O::Component}, EnterModalMode},
    {T::LeaveModalMode, {O::Component}, LeaveModalMode},
    {T::SetCheckText, {O::Component, O::Text}, SetKindText<K::Check, &HUDElement::CheckSetText>},
    {T::SetCheckState, {O::Component, O::Boolean}, SetCheckState},
    {T::MatchScreenSpaceCenter, {O::Component, O::Component}, MatchScreenSpace<&HUDElement::MatchScreenSpaceCenter>},
    {T::MatchScreenSpaceBottomLeftCorner,
     {O::Component, O::Component},
     MatchScreenSpace<&HUDElement::MatchScreenSpaceBottomLeftCorner>},
    {T::MatchScreenSpaceTopLeftCorner,
     {O::Component, O::Component},
     MatchScreenSpace<&HUDElement::MatchScreenSpaceTopLeftCorner>},
    {T::MatchScreenSpaceBottomRightCorner,
     {O::Component, O::Component},
     MatchScreenSpace<&HUDElement::MatchScreenSpaceBottomRightCorner>},
    {T::MatchScreenSpaceTopRightCorner,
     {O::Component, O::Component},
     MatchScreenSpace<&HUDElement::MatchScreenSpaceTopRightCorner>},
    {T::InterpolateWidth, {O::Component, O::Number, O::Number, O::Number}, InterpolateWidth},
    {T::InterpolateHeight, {O::Component, O::Number, O::Number, O::Number}, InterpolateHeight},
    {T::SetWidth, {O::Component, O::Number}, SetWidth},
    {T::SetHeight, {O::Component, O::Number}, SetHeight},
    {T::MatchScreenSpaceWidth, {O::Component, O::Component}, MatchScreenSpace<&HUDElement::MatchScreenSpaceWidth>},
    {T::MatchScreenSpaceHeight, {O::Component, O::Component}, MatchScreenSpace<&HUDElement::MatchScreenSpaceHeight>},
    {T::CopyEditTextToRegister, {O::Component, O::Number}, CopyEditTextToRegister},
    {T::CopyTagToRegister, {O::Component, O::Number}, CopyTagToRegister},
    {T::CopyCheckStateToRegister, {O::Component, O::Number}, CopyCheckStateToRegister},
    {T::CopyListItemTextToRegister, {O::Component, O::Number, O::Number, O::Number}, CopyListItemTextToRegister},
    {T::CopyListLastSelectedItemToRegister, {O::Component, O::Number}, CopyListLastSelectedItemToRegister},
    {T::CopyProgressValueToRegister, {O::Component, O::Number}, CopyProgressValueToRegister},
    {T::CopySliderValueToRegister, {O::Component, O::Number}, CopySliderValueToRegister},
    {T::SetRotation, {O::Component, O::Number}, SetRotation},
    {T::InterpolateRotation, {O::Component, O::Number, O::Number, O::Number}, InterpolateRotation},
    {T::SetBackgroundImageUVOffset, {O::Component, O::Number, O::Number}, SetBackgroundImageUVOffset},
    {T::SetBackgroundImageUVScale, {O::Component, O::Number, O::Number}, SetBackgroundImageUVScale},
    {T::StopSound, {O::Number}, ChangeSound<&HUDTree::StopSound>},
    {T::PauseSound, {O::Number}, ChangeSound<&HUDTree::PauseSound>},
    {T::ResumeSound, {O::Number}, ChangeSound<&HUDTree::ResumeSound>},
    {T::PlaySoundLoop, {O::Number, O::Number}, PlaySound<true>},
};

constexpr uint8_t kFirstCommandType = uint8_t(HUDCommandType::CallAction);

constexpr bool IsInTypeOrder()
{
    for (uint32_t index = 0; index < std::size(kCommands); ++index) {
        if (uint8_t(kCommands[index].type) != kFirstCommandType + index)
            return false;
    }
    return std::size(kCommands) == kHUDCommandTypeCount - kFirstCommandType + 1;
}
static_assert(IsInTypeOrder(), "Row i - 2 is type i");

const HUDInterpreter::Command* FindCommand(uint8_t type)
{
    if (type < kFirstCommandType || type > kHUDCommandTypeCount)
        return nullptr;
    return &kCommands[type - kFirstCommandType];
}

} // namespace

void HUDInterpreter::TakeRuntimeValues()
{
    const HUDInputSnapshot& input = m_tree.GetInput();
    m_values.lastClickedPoint = input.pressPositions[0];
    m_values.cursorPoint = input.cursor;
    const Game* game = Kernel::GetInstance().GetCurrentGame();
    if (GamePlayer* user = game ? game->GetCurrentPlayer() : nullptr) {
        m_values.currentUser = {TokenKind::User, user->IssueToken()};
        if (const Object* object = user->GetMainObject())
            m_values.mainObject = {TokenKind::Object, object->IssueToken()};
        if (const Object* camera = user->GetMainCamera())
            m_values.mainCamera = {TokenKind::Object, camera->IssueToken()};
    }
}

// The target, the model and the handler are all needed; without any of them nothing is sent.
void HUDInterpreter::SendEvent(bool toUser, const Values& v, HUDOperandReader& rest)
{
    Game* game = Kernel::GetInstance().GetCurrentGame();
    if (!game) {
        Log::WarningF(LogCategory::Scripting, "Could not send message to ai : \"%s\"",
                      v[1].text ? String(*v[1].text).CStr() : "nil");
        return;
    }
    const auto* user =
        toUser ? static_cast<const GamePlayer*>(Token::Resolve(v[0].handle.token, TokenKind::User)) : nullptr;
    const auto* object =
        toUser ? nullptr : static_cast<const Object*>(Token::Resolve(v[0].handle.token, TokenKind::Object));
    if (v[0].handle.kind != (toUser ? TokenKind::User : TokenKind::Object) || (!user && !object) || !v[1].text ||
        !v[2].text)
        return;

    MessageManager& messages = game->GetMessageManager();
    messages.PushMessageArgument(*v[2].text);
    for (HUDValueKind kind; (kind = rest.PeekKind()) != HUDValueKind::EndOfCommand;) {
        switch (kind) {
        case HUDValueKind::Boolean: messages.PushMessageArgument(rest.ReadBoolean()); break;
        case HUDValueKind::Number: messages.PushMessageArgument(rest.ReadNumber()); break;
        case HUDValueKind::String: messages.PushMessageArgument(rest.ReadString().value_or("")); break;
        case HUDValueKind::Handle: messages.PushMessageArgument(!rest.ReadHandle().IsEmpty()); break;
        default: rest.Skip(); break;
        }
    }
    messages.SendMessage(user ? MessageManager::AddressOf(*user) : MessageManager::AddressOf(*object), *v[1].text);
}

bool HUDInterpreter::Run(bool& finished)
{
    const std::span<const uint8_t> program = m_action.GetProgram();
    uint32_t& cursor = m_action.m_cursor;
    for (;;) {
        // A stray end marker stands alone.
        while (cursor < program.size() && program[cursor] == kHUDEndOfCommand)
            ++cursor;
        // The end, and a command without its end marker, which does not run: the action is over.
        const std::optional<uint32_t> end =
            cursor < program.size() ? FindHUDCommandEnd(program, cursor + 1) : std::nullopt;
        if (!end) {
            finished = true;
            Elapsed() = 0;
            cursor = 0;
            return true;
        }
        finished = false;
        const uint32_t start = cursor;
        const uint8_t type = program[start];
        cursor = *end + 1;
        const Command* command = FindCommand(type);
        if (!command)
            continue;

        HUDOperandReader reader(program.subspan(start + 1, *end - start - 1), m_action, m_values);
        Values values;
        uint32_t index = 0;
        for (const Operand operand : std::span(command->operands.items).first(command->operands.count)) {
            Value& value = values[index++];
            switch (operand) {
            case Operand::Number: value.number = reader.ReadNumber(); break;
            case Operand::Boolean: value.boolean = reader.ReadBoolean(); break;
            case Operand::Text: value.text = reader.ReadString(); break;
            default: value.handle = reader.ReadHandle(); break;
            }
        }
        if (command->execute(*this, values, reader) == Flow::Yield) {
            cursor = start;
            return true;
        }
    }
}

bool HUDAction::Run(float timeStep, bool& finished)
{
    finished = true;
    if (m_program.IsEmpty() || !m_owner)
        return true;
    if (m_paused) {
        finished = false;
        return true;
    }
    return HUDInterpreter(*this, *m_owner, timeStep).Run(finished);
}

} // namespace Corvane::EngineCore
