#include "EngineCore/HighLevel/AI/AIController.h"

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionOverrides = 2;
constexpr uint8_t kVersionSingleOverrideList = 3;
constexpr uint8_t kVersion = kVersionSingleOverrideList;

template <class Predicate>
AIInstance* FindByModel(std::span<const Owned<AIInstance>> instances, Predicate matches)
{
    for (const Owned<AIInstance>& instance : instances) {
        if (matches(*instance->GetModel()))
            return instance.get();
    }
    return nullptr;
}

} // namespace

AIController::AIController() = default;
AIController::AIController(Object& object) : m_object(&object) {}
AIController::AIController(GamePlayer& user) : m_user(&user) {}

AIController::~AIController()
{
    if (m_destroyed)
        *m_destroyed = true;
    RemoveAllAIInstances();
    AIInstance::DisownRetired(m_object, m_user);
}

// --- The list

AIInstance* AIController::AddAIInstance(AIModel* model)
{
    if (!model || GetAIInstance(model))
        return nullptr;
    Owned<AIInstance> instance = MakeOwned<AIInstance>({}, *model, m_object, m_user);
    return instance ? GetAIInstanceAt(m_instances.Add(std::move(instance))) : nullptr;
}

void AIController::RemoveAIInstance(uint32_t index)
{
    if (index >= m_instances.GetCount())
        return;
    Owned<AIInstance> instance = std::move(m_instances[index]);
    m_instances.RemoveAt(index);
    AIInstance::Retire(std::move(instance));
}

void AIController::RemoveAllAIInstances()
{
    for (Owned<AIInstance>& instance : std::exchange(m_instances, {}))
        AIInstance::Retire(std::move(instance));
}

AIInstance* AIController::GetAIInstanceAt(uint32_t index) const
{
    return index < m_instances.GetCount() ? m_instances[index].get() : nullptr;
}

AIInstance* AIController::GetAIInstance(const AIModel* model) const
{
    return FindByModel(m_instances, [model](const AIModel& candidate) { return &candidate == model; });
}

AIInstance* AIController::GetAIInstance(std::string_view modelName) const
{
    if (AIInstance* found =
            FindByModel(m_instances, [=](const AIModel& model) { return model.GetName() == modelName; }))
        return found;
    return FindByModel(m_instances, [=](const AIModel& model) { return model.GetShortName() == modelName; });
}

bool AIController::Copy(const AIController* source)
{
    if (source == this)
        return true;
    RemoveAllAIInstances();
    if (!source)
        return false;

    // Most objects have one instance, and the usual first step of the list would leave room for three more in each.
    m_instances.Reserve(source->m_instances.GetCount());
    for (const Owned<AIInstance>& original : source->m_instances) {
        if (AIInstance* instance = AddAIInstance(original->GetModel()))
            instance->CopyVariableOverrides(original.get());
    }
    return true;
}

bool AIController::SearchReferencedResources(ResourceSearch& search) const
{
    bool added = false;
    for (const Owned<AIInstance>& instance : m_instances)
        added |= search.Visit(instance->GetModel());
    return added;
}

// --- Relaying to the instances

void AIController::ActivateAIInstances()
{
    ForEachInstance([](AIInstance& instance) { instance.Activate(); });
}

void AIController::DeactivateAIInstances()
{
    ForEachInstance([](AIInstance& instance) { instance.Deactivate(); });
}

bool AIController::ResetAIInstances()
{
    bool succeeded = true;
    for (const Owned<AIInstance>& instance : m_instances)
        succeeded &= instance->Reset();
    return succeeded;
}

void AIController::ResetObjectReferences(const Object* object)
{
    for (const Owned<AIInstance>& instance : m_instances)
        instance->ResetObjectReferences(object);
}

// --- The record

bool AIController::Save(File& file) const
{
    const FileSection record(file);
    if (!record || m_instances.GetCount() > UINT8_MAX)
        return false;

    file << kVersion << static_cast<uint8_t>(m_instances.GetCount());
    for (const Owned<AIInstance>& instance : m_instances) {
        file << instance->GetModel()->GetName();
        const FileSection overrides(file);
        if (!instance->SaveVariableOverrides(file))
            return false;
    }
    return true;
}

bool AIController::Load(File& file)
{
    const FileSection record(file);
    if (!record)
        return false;

    const auto version = file.Read<uint8_t>();
    const auto count = file.Read<uint8_t>();
    RemoveAllAIInstances();
    for (uint8_t i = 0; i < count && !file.HasOverrun(); ++i)
        LoadInstance(file, version);
    return !file.HasOverrun();
}

void AIController::LoadInstance(File& file, uint8_t version)
{
    const auto modelName = file.Read<String>();
    if (modelName.IsEmpty())
        return;
    AIInstance* instance = AddAIInstance(Resource::GetFactory().GetReferencedResource<AIModel>(modelName));
    if (version < kVersionOverrides)
        return;

    const FileSection overrides(file);
    if (overrides && instance && instance->LoadVariableOverrides(file) && version < kVersionSingleOverrideList)
        (void)instance->LoadVariableOverrides(file); // the section ends here whether it loads or not
}

} // namespace Corvane::EngineCore
