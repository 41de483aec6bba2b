// Script values to and from AIVariable, and what the packages for objects and for users both ask of a controller.
#pragma once

#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"

namespace Corvane::EngineCore {

class AIController;
class XMLNode;

// As a result: a model's variable. A container gives a handle to the variable's own, which scripts change in place.
struct VariableResult {
    AIVariable* variable = nullptr;
};

// As a result: an element of a table or an environment, where a container counts as nil.
struct ElementResult {
    const AIVariable* element = nullptr;
};

template <>
struct ScriptType<VariableResult> {
    static void Push(ScriptCall& call, VariableResult result);
};

template <>
struct ScriptType<ElementResult> {
    static void Push(ScriptCall& call, ElementResult result);
};

// What storing the value makes the engine hold: the text of a string, with its end. Containers are not stored.
size_t GetBytesToStore(ScriptValue value);
// What storing the value in place of the element adds to that.
size_t GetBytesToReplace(const AIVariable& element, ScriptValue value);
// What a copy of a value, or of an XML branch, makes the engine hold.
size_t GetBytesOfCopy(const AIVariable& value);
size_t GetBytesOfCopy(const XMLNode& branch);
// What a new element or entry takes beside its value.
inline constexpr size_t kElementBytes = sizeof(AIVariable);
inline constexpr size_t kEntryBytes = sizeof(AIVariable) + sizeof(String);

// A model's variable keeps its type. False, with nothing changed, for a value that does not suit it, or that the
// scripts' bound has no room for.
bool AssignVariable(AIVariable& variable, ScriptValue value);
// An element takes the value's type. Nil becomes a reference to no object; a handle that is no object's changes
// nothing.
void AssignElement(AIVariable& element, ScriptValue value);

// A null controller has no models.
namespace ScriptAI {

uint32_t GetModelCount(const AIController* controller);
std::string_view GetModelNameAt(const AIController* controller, uint32_t index);
bool HasModel(const AIController* controller, std::string_view model);
bool HasHandler(const AIController* controller, std::string_view model, std::string_view handler);
const char* GetState(const AIController* controller, std::string_view model);
VariableResult GetVariable(const AIController* controller, std::string_view model, std::string_view name);
bool SetVariable(const AIController* controller, std::string_view model, std::string_view name, ScriptValue value);

} // namespace ScriptAI
} // namespace Corvane::EngineCore
