#include "EngineCore/HighLevel/Scripting/Binding/ScriptVariables.h"

#include "EngineCore/HighLevel/AI/AIController.h"
#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/XML/XMLObject.h"

namespace Corvane::EngineCore {

namespace {

using Type = AIVariable::Type;

size_t GetBytesOfCopy(const AITable& table)
{
    size_t bytes = size_t(table.GetCount()) * kElementBytes;
    for (const AIVariable& item : table)
        bytes += GetBytesOfCopy(item);
    return bytes;
}

size_t GetBytesOfCopy(const AIHashTable& table)
{
    size_t bytes = size_t(table.GetCount()) * kEntryBytes;
    for (uint32_t i = 0; i < table.GetCount(); ++i)
        bytes += table.GetKeyAt(i).GetLength() + GetBytesOfCopy(table.GetAt(i));
    return bytes;
}

// The variable's old content goes as the copy comes.
template <class Container>
bool CopyContainer(AIVariable& variable, ScriptValue value, void (AIVariable::*set)(const Container&))
{
    const Container* source = ScriptTarget<Container>::Find(*value.call, value.index);
    if (!source || !value.call->HasRoomFor(ScriptMemory::GetGrowth(GetBytesOfCopy(variable), GetBytesOfCopy(*source))))
        return false;
    (variable.*set)(*source);
    return true;
}

// By the full name only. It is messages that may leave the folder out.
AIInstance* FindInstance(const AIController* controller, std::string_view model)
{
    AIInstance* instance = controller ? controller->GetAIInstance(model) : nullptr;
    return instance && instance->GetModel()->GetName() == model ? instance : nullptr;
}

} // namespace

void ScriptType<ElementResult>::Push(ScriptCall& call, ElementResult result)
{
    const AIVariable* element = result.element;
    switch (element ? element->GetType() : Type::Nil) {
    case Type::Number: return call.PushNumber(element->GetNumberValue());
    case Type::String: return call.PushText(element->GetStringValue());
    case Type::Boolean: return call.PushBoolean(element->GetBooleanValue());
    case Type::Object: return PushResult(call, element->GetObjectValue());
    default: return call.PushNil();
    }
}

void ScriptType<VariableResult>::Push(ScriptCall& call, VariableResult result)
{
    AIVariable* variable = result.variable;
    switch (variable ? variable->GetType() : Type::Nil) {
    case Type::Table: return PushResult(call, variable->GetTableValue());
    case Type::HashTable: return PushResult(call, variable->GetHashTableValue());
    case Type::XML: return PushResult(call, variable->GetXMLObjectValue());
    default: return PushResult(call, ElementResult{variable});
    }
}

bool AssignVariable(AIVariable& variable, ScriptValue value)
{
    switch (variable.GetType()) {
    case Type::Nil: break;
    case Type::Number:
        if (value.call->IsNumeric(value.index))
            return variable.SetNumberValue(value.GetNumber()), true;
        break;
    case Type::String:
        if (const char* text = value.GetText(); text && value.call->HasRoomFor(GetBytesToReplace(variable, value)))
            return variable.SetStringValue(text), true;
        break;
    case Type::Boolean:
        if (value.GetType() == ScriptCall::Type::Boolean)
            return variable.SetBooleanValue(value.GetBoolean()), true;
        break;
    case Type::Object:
        if (value.GetType() == ScriptCall::Type::Nil || value.GetHandleKind() == HandleKind::Object)
            return variable.SetObjectValue(value.Resolve<Object>(HandleKind::Object)), true;
        break;
    case Type::Table: return CopyContainer(variable, value, &AIVariable::SetTableValue);
    case Type::HashTable: return CopyContainer(variable, value, &AIVariable::SetHashTableValue);
    case Type::XML: return CopyContainer(variable, value, &AIVariable::SetXMLObjectValue);
    }
    return false;
}

size_t GetBytesOfCopy(const AIVariable& value)
{
    if (const AITable* table = value.GetTableValue())
        return GetBytesOfCopy(*table);
    if (const AIHashTable* table = value.GetHashTableValue())
        return GetBytesOfCopy(*table);
    if (const XMLObject* document = value.GetXMLObjectValue())
        return GetBytesOfCopy(*document);
    return value.GetStringValue().GetLength();
}

size_t GetBytesOfCopy(const XMLNode& branch)
{
    size_t bytes =
        sizeof(XMLNode) + sizeof(Owned<XMLNode>) + branch.GetName().GetLength() + branch.GetValue().GetLength();
    for (const Owned<XMLAttr>& attribute : branch.GetAttributes())
        bytes += sizeof(XMLAttr) + sizeof(Owned<XMLAttr>) + attribute->name.GetLength() + attribute->value.GetLength();
    for (const Owned<XMLNode>& child : branch.GetChildren())
        bytes += GetBytesOfCopy(*child);
    return bytes;
}

size_t GetBytesToStore(ScriptValue value)
{
    return value.GetType() == ScriptCall::Type::String ? value.GetTextSize() + 1 : 0;
}

size_t GetBytesToReplace(const AIVariable& element, ScriptValue value)
{
    return ScriptMemory::GetGrowth(element.GetStringValue().GetLength(), GetBytesToStore(value));
}

void AssignElement(AIVariable& element, ScriptValue value)
{
    switch (value.GetType()) {
    case ScriptCall::Type::Number: return element.SetNumberValue(value.GetNumber());
    case ScriptCall::Type::String: return element.SetStringValue(value.GetText());
    case ScriptCall::Type::Boolean: return element.SetBooleanValue(value.GetBoolean());
    case ScriptCall::Type::Handle:
        if (const Object* object = value.Resolve<Object>(HandleKind::Object))
            element.SetObjectValue(object);
        return;
    default: return element.SetObjectValue(nullptr);
    }
}

uint32_t ScriptAI::GetModelCount(const AIController* controller)
{
    return controller ? controller->GetAIInstanceCount() : 0;
}

std::string_view ScriptAI::GetModelNameAt(const AIController* controller, uint32_t index)
{
    const AIInstance* instance = controller ? controller->GetAIInstanceAt(index) : nullptr;
    return instance ? instance->GetModel()->GetName().View() : "";
}

bool ScriptAI::HasModel(const AIController* controller, std::string_view model)
{
    return FindInstance(controller, model) != nullptr;
}

bool ScriptAI::HasHandler(const AIController* controller, std::string_view model, std::string_view handler)
{
    const AIInstance* instance = FindInstance(controller, model);
    return instance && instance->GetModel()->GetHandlers().Contains(handler);
}

const char* ScriptAI::GetState(const AIController* controller, std::string_view model)
{
    const AIInstance* instance = FindInstance(controller, model);
    return instance ? instance->GetCurrentStateName() : nullptr;
}

VariableResult ScriptAI::GetVariable(const AIController* controller, std::string_view model, std::string_view name)
{
    AIInstance* instance = FindInstance(controller, model);
    return {instance ? instance->GetVariable(name) : nullptr};
}

bool ScriptAI::SetVariable(const AIController* controller, std::string_view model, std::string_view name,
                           ScriptValue value)
{
    AIVariable* variable = GetVariable(controller, model, name).variable;
    return variable && AssignVariable(*variable, value);
}

} // namespace Corvane::EngineCore
