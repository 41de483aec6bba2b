// The AI instances of one object or user, which owns it: at most one per model, in the order they were added.
// Main thread only.
#pragma once

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"

#include <string_view>

namespace Corvane::EngineCore {

class AIModel;
class File;
class GamePlayer;
class Object;
struct ResourceSearch;

class AIController {
public:
    explicit AIController(Object& object);
    explicit AIController(GamePlayer& user);
    AIController(); // without an owner
    AIController(const AIController&) = delete;
    AIController& operator=(const AIController&) = delete;
    ~AIController();

    Object* GetObject() const { return m_object; }
    GamePlayer* GetUser() const { return m_user; }

    // Null for a null model, or one that has an instance here already.
    AIInstance* AddAIInstance(AIModel* model);
    // A handler may remove its own instance.
    void RemoveAIInstance(uint32_t index);
    void RemoveAllAIInstances();

    uint32_t GetAIInstanceCount() const { return m_instances.GetCount(); }
    AIInstance* GetAIInstanceAt(uint32_t index) const; // null when out of range
    AIInstance* GetAIInstance(const AIModel* model) const;
    AIInstance* GetAIInstance(std::string_view modelName) const; // full names first, then short names

    // Every object's step calls it in every frame, so it is inline.
    bool Update()
    {
        bool succeeded = true;
        ForEachInstance([&succeeded](AIInstance& instance) { succeeded &= instance.Update(); });
        return succeeded;
    }
    void ActivateAIInstances();
    void DeactivateAIInstances();
    bool ResetAIInstances();
    void ResetObjectReferences(const Object* object);

    // New instances of the source's models, with its overrides. Null only empties this one, and gives false.
    bool Copy(const AIController* source);
    bool SearchReferencedResources(ResourceSearch& search) const;

    // The controller's section of an object record.
    [[nodiscard]] bool Save(File& file) const;
    [[nodiscard]] bool Load(File& file);

private:
    // Handlers may add and remove instances on the way, and even destroy the controller.
    template <class Function>
    void ForEachInstance(Function function)
    {
        bool destroyed = false;
        bool* outerLoop = std::exchange(m_destroyed, &destroyed);
        for (uint32_t i = 0; !destroyed && i < m_instances.GetCount(); ++i)
            function(*m_instances[i]);

        if (!destroyed)
            m_destroyed = outerLoop;
        else if (outerLoop)
            *outerLoop = true;
    }
    void LoadInstance(File& file, uint8_t version);

    Array<Owned<AIInstance>, MemoryTag::AI> m_instances;
    Object* m_object = nullptr;
    GamePlayer* m_user = nullptr;
    bool* m_destroyed = nullptr; // set while ForEachInstance runs, whose handlers may destroy the controller
};

} // namespace Corvane::EngineCore
