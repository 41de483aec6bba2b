// Finds scenes by name. It holds no references: a scene leaves the list when it dies. The kernel owns the factory.
// Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

#include <string_view>

namespace Corvane::EngineCore {

class Scene;

class SceneFactory {
public:
    SceneFactory() = default;
    SceneFactory(const SceneFactory&) = delete;
    SceneFactory& operator=(const SceneFactory&) = delete;
    ~SceneFactory();

    static constexpr std::string_view GetFolder() { return "Scenes/"; }
    static constexpr std::string_view GetExtension() { return "scn"; }

    // Creates it when there is none of that name. A new scene is empty until its Load.
    Ref<Scene> GetScene(std::string_view name);
    // Null when the name is taken.
    Ref<Scene> CreateScene(std::string_view name);
    void RemoveScene(Scene& scene) { m_scenes.Remove(&scene); }

    void Dump() const;

private:
    Scene* FindScene(std::string_view name) const;

    Array<Scene*> m_scenes;
};

} // namespace Corvane::EngineCore
