// What the rows of the `hud` package share: the targets of its handles, the HUD that a row acts on, and the number
// conversions. Positions run 0..100 from the left and the bottom, sizes 0..100 over the whole parent, angles in
// degrees; bytes keep the low 8 bits of the saturated integer.
#pragma once

#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

class GFXPixelMap;

// clang-format off
template <> struct ScriptTarget<HUDElement> : HandleTarget<HUDElement, HandleKind::HUDComponent> {};
template <> struct ScriptTarget<HUDAction> : HandleTarget<HUDAction, HandleKind::HUDAction> {};
template <> struct ScriptTarget<HUDTimer> : HandleTarget<HUDTimer, HandleKind::HUDTimer> {};
template <> struct ScriptTarget<GFXPixelMap> : HandleTarget<GFXPixelMap, HandleKind::PixelMap> {};
// clang-format on

namespace ScriptHUD {

// The HUD of the game's current user, whatever user handle the row is given in its place.
struct CurrentHUD {
    HUDTree* operator->() const { return &hud; }
    HUDTree& hud;
};

// The HUD of the local user that the handle names.
struct UserHUD {
    HUDTree* operator->() const { return &hud; }
    HUDTree& hud;
};

inline HUDTree* FindCurrentHUD()
{
    GamePlayer* user = FindCurrentUser();
    return user ? user->GetHUDTree() : nullptr;
}

} // namespace ScriptHUD

template <>
struct Binding::Parameter<ScriptHUD::CurrentHUD> {
    static constexpr uint32_t kWidth = 1;
    static HUDTree* Read(ScriptCall&, uint32_t) { return ScriptHUD::FindCurrentHUD(); }
    static bool IsPresent(HUDTree* hud) { return hud != nullptr; }
    static ScriptHUD::CurrentHUD Pass(HUDTree* hud) { return {*hud}; }
};

template <>
struct Binding::Parameter<ScriptHUD::UserHUD> {
    static constexpr uint32_t kWidth = 1;
    static HUDTree* Read(ScriptCall& call, uint32_t index)
    {
        const GamePlayer* user = ScriptTarget<GamePlayer>::Find(call, index);
        return user && user->IsLocal() ? user->GetHUDTree() : nullptr;
    }
    static bool IsPresent(HUDTree* hud) { return hud != nullptr; }
    static ScriptHUD::UserHUD Pass(HUDTree* hud) { return {*hud}; }
};

namespace ScriptHUD {

// Four channels, red first, each a byte.
struct ByteColor {
    GFXColor color;
};

// 0..100 from the left and the bottom, for -1..1 in the HUD.
struct Percent {
    Vector2 point;
};

} // namespace ScriptHUD

template <>
struct ScriptType<ScriptHUD::ByteColor> {
    static constexpr uint32_t kWidth = 4;
    static constexpr ArgumentKind kKind = ArgumentKind::Number;
    static bool IsZero(ScriptHUD::ByteColor value) { return value.color.GetA() == 0; }
    static ScriptHUD::ByteColor Read(const ScriptCall& call, uint32_t i)
    {
        const auto byte = [&](uint32_t k) { return ScriptType<uint8_t>::Read(call, i + k); };
        return {GFXColor::FromBytes(byte(0), byte(1), byte(2), byte(3))};
    }
    static void Push(ScriptCall& call, ScriptHUD::ByteColor value)
    {
        const GFXColor color = value.color;
        for (const uint8_t byte : {color.GetR(), color.GetG(), color.GetB(), color.GetA()})
            call.PushNumber(byte);
    }
};

template <>
struct ScriptType<ScriptHUD::Percent> {
    static constexpr uint32_t kWidth = 2;
    static constexpr ArgumentKind kKind = ArgumentKind::Number;
    static bool IsZero(ScriptHUD::Percent value) { return value.point.y == -1.0f; }
    static ScriptHUD::Percent Read(const ScriptCall& call, uint32_t i)
    {
        return {{call.GetNumber(i) * 0.02f - 1.0f, call.GetNumber(i + 1) * 0.02f - 1.0f}};
    }
    static void Push(ScriptCall& call, ScriptHUD::Percent value)
    {
        call.PushNumber((value.point.x + 1.0f) * 50.0f);
        call.PushNumber((value.point.y + 1.0f) * 50.0f);
    }
};

namespace ScriptHUD {

using std::string_view;

constexpr float kPercent = 0.01f;
constexpr float kDegreesToRadians = 0.017453292f;
constexpr float kRadiansToDegrees = 57.29578f;

// What the HUD keeps for the scripts counts against their memory bound (ScriptMemory): texts, list rows, columns and
// cells, tags, and what actions hold. Past it, a row that would keep more keeps nothing, gives its failure result and
// warns once (ScriptCall::HasRoomFor); one that keeps no more than it gives back goes ahead.

// What a tree keeps for a tag that a script gives: its text in the object's entry and in the tag table. Null text is
// no tag.
inline size_t GetTagBytes(std::string_view tag)
{
    return tag.data() ? 2 * (tag.size() + 1) : 0;
}

// Null for a missing or empty name; otherwise the resource of the name, in the running model's folder.
template <class T>
Ref<T> LoadNamed(const char* name)
{
    if (!name || !*name)
        return {};
    return Resource::GetFactory().GetResource<T>(AIScriptAPIBuildFullResourceName(name));
}

inline string_view NameOf(const Resource* resource)
{
    return resource ? resource->GetName().View() : string_view();
}

// The texture setters' rule: an empty name clears the image, an unknown one keeps it. True unless it was unknown.
template <class T>
bool SetNamed(const char* name, auto&& assign)
{
    if (!name || !*name) {
        assign(nullptr);
        return true;
    }
    Ref<T> resource = LoadNamed<T>(name);
    if (!resource)
        return false;
    assign(resource.Get());
    return true;
}

// Setters and getters of the fields of a component's looks, text style and list style, over a scale.

template <class Part>
Part& PartOf(HUDElement& component);
template <>
inline HUDElement::Look& PartOf<HUDElement::Look>(HUDElement& component)
{
    return component.GetLook();
}
template <>
inline HUDElement::TextStyle& PartOf<HUDElement::TextStyle>(HUDElement& component)
{
    return component.GetTextStyle();
}
template <>
inline HUDElement::ListStyle& PartOf<HUDElement::ListStyle>(HUDElement& component)
{
    return component.GetListStyle();
}

template <auto Field>
void SetByte(HUDElement& component, uint8_t value)
{
    PartOf<FieldOwner<Field>>(component).*Field = value;
}

template <auto Field>
uint8_t GetByte(HUDElement& component)
{
    return PartOf<FieldOwner<Field>>(component).*Field;
}

template <auto Field, float Scale = kPercent>
void SetScaled(HUDElement& component, float value)
{
    PartOf<FieldOwner<Field>>(component).*Field = value * Scale;
}

template <auto Field, float Scale = 1.0f / kPercent>
float GetScaled(HUDElement& component)
{
    return PartOf<FieldOwner<Field>>(component).*Field * Scale;
}

template <auto Field>
void SetColor(HUDElement& component, ByteColor color)
{
    PartOf<FieldOwner<Field>>(component).*Field = color.color;
}

template <auto Field>
ByteColor GetColor(HUDElement& component)
{
    return {PartOf<FieldOwner<Field>>(component).*Field};
}

template <HUDElementFlag Flag>
void SetFlag(HUDElement& component, bool on)
{
    component.SetFlag(Flag, on);
}

template <HUDElementFlag Flag>
bool HasFlag(HUDElement& component)
{
    return component.HasFlag(Flag);
}

template <HUDElementImage Image>
bool SetImage(HUDElement& component, const char* name)
{
    return SetNamed<GFXTexture>(name, [&](GFXTexture* texture) { component.SetImage(Image, texture); });
}

template <HUDElementImage Image>
string_view GetImageName(HUDElement& component)
{
    return NameOf(component.GetImage(Image));
}

// The action slots that keep their action for a nil handle, and those that a nil handle clears.
template <HUDElementEvent Event>
void SetKeptAction(HUDElement& component, HUDAction& action)
{
    component.SetAction(Event, &action);
}

template <HUDElementEvent Event>
void SetClearedAction(HUDElement& component, HUDAction* action)
{
    component.SetAction(Event, action);
}

} // namespace ScriptHUD
} // namespace Corvane::EngineCore
