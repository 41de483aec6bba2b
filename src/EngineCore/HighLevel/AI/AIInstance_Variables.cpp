#include "EngineCore/HighLevel/AI/AIInstance.h"

#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"

namespace Corvane::EngineCore {

bool AIInstance::TakesEngineEvent(std::string_view handlerName) const
{
    const AIHandler* handler = m_model->GetHandlers().Get(handlerName);
    return m_active && handler && handler->TakesEngineEvents();
}

AIVariable* AIInstance::GetVariable(std::string_view name)
{
    return GetVariableAt(m_model->GetVariables().SearchIndex(name));
}

bool AIInstance::InitVariables()
{
    const auto& variables = m_model->GetVariables();
    m_values.RemoveAll();
    if (!m_values.Reserve(variables.GetCount()))
        return false;

    for (uint32_t i = 0; i < variables.GetCount(); ++i) {
        const AIVariable* overriding = m_overrides.Get(variables.GetKeyAt(i));
        m_values.Add(overriding ? *overriding : variables.GetAt(i).initialValue);
    }
    return true;
}

void AIInstance::ResetObjectReferences(const Object* object)
{
    for (AIVariable& value : m_values)
        value.ResetObjectReferences(object);
}

AIVariable* AIInstance::CreateVariableOverride(std::string_view name)
{
    const AIVariableTemplate* variable = m_model->GetVariables().Get(name);
    if (!variable || !m_overrides.AddEmpty(name))
        return nullptr;
    AIVariable* value = m_overrides.Get(name);
    value->SetType(variable->initialValue.GetType());
    return value;
}

bool AIInstance::CopyVariableOverrides(const AIInstance* other)
{
    if (other)
        m_overrides = other->m_overrides;
    return other != nullptr;
}

bool AIInstance::SaveVariableOverrides(File& file) const
{
    if (m_overrides.GetCount() > UINT8_MAX)
        return false;
    file << static_cast<uint8_t>(m_overrides.GetCount());
    for (uint32_t i = 0; i < m_overrides.GetCount(); ++i) {
        file << m_overrides.GetKeyAt(i);
        if (!m_overrides.GetAt(i).Save(file))
            return false;
    }
    return true;
}

bool AIInstance::LoadVariableOverrides(File& file)
{
    for (auto count = file.Read<uint8_t>(); count > 0; --count) {
        AIVariable* value = CreateVariableOverride(file.Read<String>());
        if (!value || !value->Load(file))
            return false;
    }
    return true;
}

} // namespace Corvane::EngineCore
