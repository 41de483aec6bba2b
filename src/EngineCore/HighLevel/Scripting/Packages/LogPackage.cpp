// The `log` package.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/Binding/Row.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <string>

namespace Corvane::EngineCore {

namespace {

constexpr size_t kMaxTextLength = 512;
constexpr size_t kMaxLineLength = 2047;

String DescribeHandle(ScriptValue value)
{
    if (const auto* object = value.Resolve<Object>(HandleKind::Object))
        return object->GetModel() ? object->GetModel()->GetName() : String::Format("%#.8x", object->GetID());
    if (const auto* scene = value.Resolve<Scene>(HandleKind::Scene))
        return scene->GetName();
    return String::Format("%p", value.Resolve<void>(value.GetHandleKind()));
}

String Describe(ScriptValue value)
{
    switch (value.GetType()) {
    case ScriptCall::Type::Nil: return "nil";
    case ScriptCall::Type::Boolean: return value.GetBoolean() ? "true" : "false";
    case ScriptCall::Type::Number: return String::Format("%g", value.GetNumber());
    case ScriptCall::Type::String: return String(std::string_view(value.GetText()).substr(0, kMaxTextLength));
    case ScriptCall::Type::Handle: return DescribeHandle(value);
    default: return {};
    }
}

template <void (*Write)(LogCategory, const char*)>
void WriteLine(ScriptValues values)
{
    const Log::ScriptLine scriptLine;
    if (values.GetCount() == 1 && values[0].GetType() == ScriptCall::Type::String)
        return Write(LogCategory::Scripting, values[0].GetText());

    std::string line;
    for (uint32_t i = 0; i < values.GetCount(); ++i)
        line.append(Describe(values[i]).View().substr(0, kMaxLineLength - line.size()));
    Write(LogCategory::Scripting, line.c_str());
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&WriteLine<Log::Message>>("message", "", "..."),
    Row<&WriteLine<Log::Warning>>("warning", "", "..."),
    Row<&WriteLine<Log::Error>>("error", "", "..."),
};

} // namespace

constexpr ScriptAPIPackage kLogPackage("log", kFunctions);

} // namespace Corvane::EngineCore
