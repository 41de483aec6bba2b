#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"

#include "EngineCore/HighLevel/Object/RecordPath.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

ObjectModelFactory::~ObjectModelFactory()
{
    for (ObjectModel* model : m_models)
        model->m_factory = nullptr;
}

Ref<ObjectModel> ObjectModelFactory::GetObjectModel(std::string_view name)
{
    if (name.empty())
        return nullptr;
    if (ObjectModel* loaded = FindLoadedModel(name))
        return loaded;
    if (!CheckNameStaysInFolder(name, "Object model"))
        return nullptr;

    Ref<ObjectModel> model = LoadModel(name);
    if (!model)
        Log::WarningF(LogCategory::None, "Cannot load object model '%s'", String(name).CStr());
    return model;
}

Ref<ObjectModel> ObjectModelFactory::LoadModel(std::string_view name)
{
    File file;
    if (!file.OpenForLoad(BuildRecordLoadPath(name, GetFolder(), GetExtension())))
        return nullptr;
    Ref<ObjectModel> model = CreateModel();
    if (!model)
        return nullptr;
    model->SetName(name);
    return model->Load(file) ? model : nullptr;
}

ObjectModel* ObjectModelFactory::FindLoadedModel(std::string_view name) const
{
    const auto found = std::ranges::find_if(m_models, [name](ObjectModel* model) { return model->GetName() == name; });
    return found == m_models.end() ? nullptr : *found;
}

Ref<ObjectModel> ObjectModelFactory::CreateModel(ObjectTypes types)
{
    Ref<ObjectModel> model = MakeRef<ObjectModel>();
    if (!model || !model->CreateDefaultObject(types) || m_models.Add(model) == kNoIndex) {
        Log::Warning(LogCategory::None, "Cannot allocate memory for a model object");
        return nullptr;
    }
    model->m_factory = this;
    return model;
}

void ObjectModelFactory::Dump() const
{
    constexpr const char* kRule = "==============================";
    Log::Message(LogCategory::None, kRule);
    Log::Message(LogCategory::None, "Dumping Object Model Factory :");
    Log::Message(LogCategory::None, kRule);
    for (const ObjectModel* model : m_models) {
        const String& name = model->GetName();
        Log::MessageF(LogCategory::None, "    -> '%s' (%d)", name.IsEmpty() ? "Unknown" : name.CStr(),
                      int(model->GetRefCount()));
    }
    Log::Message(LogCategory::None, kRule);
}

} // namespace Corvane::EngineCore
