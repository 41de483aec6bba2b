// The `hud` rows that make, find and destroy components and template instances, and set a component's place, looks,
// state and event actions.
#pragma once

#include "EngineCore/HighLevel/HUD/HUDTemplate.h"
#include "EngineCore/HighLevel/Scripting/Packages/HUD/HUDFunctions.h"

namespace Corvane::EngineCore::ScriptHUD {

// The frame

inline bool CheckValidity(UserHUD hud)
{
    return hud->CheckValidity();
}

// Every item of the instance is tagged with the prefix, which the tree keeps for each; the template's own texts and
// programs are counted as they are made.
inline bool NewTemplateInstance(ScriptCall& call, GamePlayer& user, const char* name, const char* prefix)
{
    HUDTree* hud = FindCurrentHUD();
    if (!user.IsLocal() || !hud || !name || !*name)
        return false;
    const Ref<HUDTemplate> hudTemplate = LoadNamed<HUDTemplate>(name);
    if (!hudTemplate || !prefix)
        return false;
    const size_t items = size_t(hudTemplate->GetElementDescs().GetCount()) + hudTemplate->GetActionDescs().GetCount() +
                         hudTemplate->GetTimerDescs().GetCount();
    return call.HasRoomFor(items * GetTagBytes(prefix)) && hud->CreateFromTemplate(hudTemplate.Get(), prefix);
}

inline void DestroyTemplateInstance(UserHUD hud, const char* prefix)
{
    if (prefix)
        hud->DestroyTemplateInstance(prefix);
}

// The tag is read only from a third argument. One with a zero byte in it makes nothing, as a text argument of another
// row does: cut there, it would name another component.
inline HUDElement* NewComponent(CurrentHUD hud, uint8_t kind, ScriptCall& call)
{
    const std::optional<std::string_view> tag =
        call.GetArgumentCount() >= 3 ? call.GetWholeText(2) : std::optional<std::string_view>(std::string_view());
    if (!tag || !call.HasRoomFor(GetTagBytes(*tag)))
        return nullptr;
    HUDElement* component = hud->CreateComponent(HUDElementKind(kind), tag->data());
    if (component)
        component->CountTag(GetTagBytes(*tag));
    return component;
}

inline void DestroyComponent(HUDElement& component)
{
    if (HUDTree* hud = FindCurrentHUD())
        hud->DestroyComponent(&component);
}

inline uint32_t GetComponentCount(UserHUD hud)
{
    return hud->GetRegistry().GetComponents().GetCount();
}

inline HUDElement* GetComponentAt(UserHUD hud, uint32_t index)
{
    return hud->GetRegistry().GetComponents().GetAt(index);
}

inline HUDElement* GetComponent(CurrentHUD hud, const char* tag)
{
    return tag && *tag ? hud->GetElementFromTag(tag) : nullptr;
}

// Geometry and hierarchy

inline std::optional<uint8_t> GetComponentType(HUDElement& component)
{
    return uint8_t(component.GetType());
}

inline void SetZOrder(HUDElement& component, uint8_t zOrder)
{
    component.SetZOrder(zOrder);
}

inline std::optional<uint8_t> GetZOrder(HUDElement& component)
{
    return component.GetZOrder();
}

// Refused for a container of another tree, and for the component itself or one of its own descendants, which would
// close a loop.
inline bool SetContainer(HUDElement& component, HUDElement& container)
{
    if (!container.IsA(HUDElementKind::Container) || &container.GetTree() != &component.GetTree())
        return false;
    for (const HUDElement* up = &container; up; up = up->GetParent()) {
        if (up == &component)
            return false;
    }
    container.SetContainer(component);
    return true;
}

inline HUDElement* GetContainer(HUDElement& component)
{
    return component.GetParent();
}

inline void SetOrigin(HUDElement& component, uint8_t origin)
{
    component.GetLook().origin = HUDOrigin(origin);
}

inline uint8_t GetOrigin(HUDElement& component)
{
    return uint8_t(component.GetLook().origin);
}

inline bool SetOffscreenOutput(HUDElement& component, const char* name)
{
    if (component.GetParent())
        return false;
    const String fullName = name && *name ? AIScriptAPIBuildFullResourceName(name) : String();
    return component.GetTree().SetComponentOffscreenOutput(component, fullName.View());
}

inline void SetPosition(HUDElement& component, Percent position)
{
    component.GetLook().position = position.point;
}

inline Percent GetPosition(HUDElement& component)
{
    return {component.GetLook().position};
}

inline void SetSize(HUDElement& component, Vector2 size)
{
    component.SetSize(size * 0.02f);
}

inline Vector2 GetSize(HUDElement& component)
{
    return component.GetSize() * 50.0f;
}

inline void SetRotation(HUDElement& component, float degrees)
{
    component.GetLook().rotation = degrees * kDegreesToRadians;
}

inline float GetRotation(HUDElement& component)
{
    return component.GetLook().rotation * kRadiansToDegrees;
}

inline void SetOpacity(HUDElement& component, uint8_t opacity)
{
    component.SetOpacity(opacity);
}

inline uint8_t GetOpacity(HUDElement& component)
{
    return component.GetOpacity();
}

inline void SetCornerRadius(HUDElement& component, uint8_t radius)
{
    component.GetLook().cornerRadius = std::min(radius * kPercent, 0.5f);
}

inline void SetOpacityWaveModifier(HUDElement& component, uint8_t type, float base, float amplitude, float phase,
                                   float frequency)
{
    component.SetOpacityWaveModifier(WaveType(type), base, amplitude, phase, frequency);
}

inline void SetAspectInvariant(HUDElement& component, bool invariant)
{
    component.SetAspectInvariant(invariant);
}

inline bool SetBackgroundImage(HUDElement& component, const char* name)
{
    return SetImage<HUDElementImage::Background>(component, name);
}

template <int X, int Y>
std::optional<Percent> GetScreenSpacePoint(HUDElement& component)
{
    const float inverseAspect = component.GetTree().GetInverseAspectRatio();
    return Percent{component.ComputeScreenSpacePoint(Vector2(float(X), float(Y)), inverseAspect)};
}

template <void (HUDElement::*Match)(const HUDElement&)>
void MatchScreenSpace(HUDElement& component, HUDElement& other)
{
    if (&other.GetTree() == &component.GetTree())
        (component.*Match)(other);
}

inline void SetUVOffset(HUDElement& component, Vector2 offset)
{
    component.GetLook().imageUVOffset = offset;
}

inline Vector2 GetUVOffset(HUDElement& component)
{
    return component.GetLook().imageUVOffset;
}

inline void SetUVScale(HUDElement& component, Vector2 scale)
{
    component.GetLook().imageUVScale = scale;
}

inline Vector2 GetUVScale(HUDElement& component)
{
    return component.GetLook().imageUVScale;
}

inline void SetAddressingMode(HUDElement& component, uint8_t u, uint8_t v)
{
    component.GetLook().addressingU = u;
    component.GetLook().addressingV = v;
}

inline std::tuple<uint8_t, uint8_t> GetAddressingMode(HUDElement& component)
{
    return {component.GetLook().addressingU, component.GetLook().addressingV};
}

// Behaviour and events

inline void SetVisible(HUDElement& component, bool visible)
{
    component.SetVisible(visible);
}

inline void SetActive(HUDElement& component, bool active)
{
    component.SetActive(active);
}

// The script's event numbers, from 1.
inline std::optional<HUDElementEvent> EventOf(uint32_t type)
{
    constexpr HUDElementEvent kEvents[] = {
        HUDElementEvent::KeyUp,     HUDElementEvent::KeyDown,    HUDElementEvent::KeyRight,
        HUDElementEvent::KeyLeft,   HUDElementEvent::MouseEnter, HUDElementEvent::MouseLeave,
        HUDElementEvent::GainFocus, HUDElementEvent::LoseFocus,
    };
    if (type - 1 < std::size(kEvents))
        return kEvents[type - 1];
    return std::nullopt;
}

inline void AddEventHandler(HUDElement& component, uint32_t type, HUDAction* action)
{
    if (const auto event = EventOf(type))
        component.SetAction(*event, action);
}

inline void RemoveEventHandler(HUDElement& component, uint32_t type)
{
    AddEventHandler(component, type, nullptr);
}

inline std::optional<string_view> GetTag(HUDElement& component)
{
    const char* tag = component.GetTree().GetComponentTag(component);
    return tag ? std::optional<string_view>(tag) : std::nullopt;
}

// Rows that take nothing and do nothing.
inline void Ignore() {}

} // namespace Corvane::EngineCore::ScriptHUD
