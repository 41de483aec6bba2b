#include "EngineCore/HighLevel/Scene/SceneFactory.h"

#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

SceneFactory::~SceneFactory()
{
    for (Scene* scene : m_scenes)
        scene->m_factory = nullptr;
}

Scene* SceneFactory::FindScene(std::string_view name) const
{
    const auto found = std::ranges::find_if(m_scenes, [name](Scene* scene) { return scene->GetName() == name; });
    return found == m_scenes.end() ? nullptr : *found;
}

Ref<Scene> SceneFactory::GetScene(std::string_view name)
{
    if (Scene* scene = FindScene(name))
        return scene;
    return CreateScene(name);
}

Ref<Scene> SceneFactory::CreateScene(std::string_view name)
{
    // Its file lies under the folder of the scenes, which the name may not climb out of.
    if (FindScene(name) || !CheckNameStaysInFolder(name, "Scene"))
        return nullptr;
    Ref<Scene> scene = MakeRef<Scene>();
    if (!scene || m_scenes.Add(scene) == kNoIndex)
        return nullptr;
    scene->m_name = name;
    scene->m_id = Crc32::Compute(name);
    scene->m_factory = this;
    return scene;
}

void SceneFactory::Dump() const
{
    constexpr const char* kRule = "========================";
    Log::Message(LogCategory::None, kRule);
    Log::Message(LogCategory::None, "Dumping Scene Factory :");
    Log::Message(LogCategory::None, kRule);
    Log::MessageF(LogCategory::None, "Scenes (%d) :", int(m_scenes.GetCount()));
    for (const Scene* scene : m_scenes) {
        const String& name = scene->GetName();
        Log::MessageF(LogCategory::None, "    -> '%s' (%d)", name.IsEmpty() ? "Unknown" : name.CStr(),
                      int(scene->GetRefCount()));
    }
    Log::Message(LogCategory::None, kRule);
}

} // namespace Corvane::EngineCore
