// The `light` package.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<ObjectLightAttributes> : AttributesTarget<ObjectLightAttributes> {};

namespace {

using Light = ObjectLightAttributes;

std::optional<Light::Type> GetType(const Light& light)
{
    return light.GetType();
}

void SetActive(Light& light, bool active)
{
    light.SetFlag(Light::Flag::Active, active);
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&GetType>("getType", "kType", "hObject"),
    Row<&Light::IsDynamic>("isDynamic", "bYes", "hObject"),
    Row<&Light::IsActive>("isActive", "bYes", "hObject"),
    Row<&SetActive>("setActive", "", "hObject, bActive"),
    Row<&Light::SetColor>("setColor", "", "hObject, nRed, nGreen, nBlue"),
    Row<&Light::GetColor>("getColor", "r, g, b", "hObject"),
};

constexpr ScriptAPIConstant kConstants[] = {
    Constant("kTypePoint", Light::Type::Point),
    Constant("kTypeDirectional", Light::Type::Directional),
};

} // namespace

constexpr ScriptAPIPackage kLightPackage("light", kFunctions, kConstants);

} // namespace Corvane::EngineCore
