// The `group` package.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectGroupAttributes.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<ObjectGroupAttributes> : AttributesTarget<ObjectGroupAttributes> {};

namespace {

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&ObjectGroupAttributes::GetChildCount>("getSubObjectCount", "nCount", "hObject"),
    Row<&ObjectGroupAttributes::GetChildAt>("getSubObjectAt", "hObject", "hObject, nIndex"),
};

} // namespace

constexpr ScriptAPIPackage kGroupPackage("group", kFunctions);

} // namespace Corvane::EngineCore
