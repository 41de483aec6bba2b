// Finds object models by name and loads them on first use. It holds no references: a model leaves the list when it
// dies. The kernel owns the factory. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"

namespace Corvane::EngineCore {

class ObjectModelFactory {
public:
    ObjectModelFactory() = default;
    ObjectModelFactory(const ObjectModelFactory&) = delete;
    ObjectModelFactory& operator=(const ObjectModelFactory&) = delete;
    ~ObjectModelFactory();

    static constexpr std::string_view GetFolder() { return "Models/"; }
    static constexpr std::string_view GetExtension() { return "mdo"; }

    // Null for an empty name and, after a warning, for a file that is missing or broken.
    Ref<ObjectModel> GetObjectModel(std::string_view name);
    ObjectModel* FindLoadedModel(std::string_view name) const;
    // Unnamed, with a default object of these types.
    Ref<ObjectModel> CreateModel(ObjectTypes types = {});

    uint32_t GetModelCount() const { return m_models.GetCount(); }
    void Dump() const;

private:
    friend class ObjectModel;

    Ref<ObjectModel> LoadModel(std::string_view name);

    Array<ObjectModel*> m_models;
};

} // namespace Corvane::EngineCore
