// A template for objects, with a file of its own: one default object, which new objects copy with its whole tree.
// Every object made from a model holds a reference to it. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectTypes.h"
#include "EngineCore/LowLevel/Core/Files/ResourceFileHeader.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

class File;
class Object;
class ObjectModelFactory;

class ObjectModel final : public RefCounter {
public:
    static constexpr uint8_t kFileVersion = 5;

    ObjectModel();
    ~ObjectModel() override;

    // It may begin with a folder, in which the model's file and everything that it names are looked for.
    const String& GetName() const { return m_name; }
    void SetName(std::string_view name) { m_name = name; }

    Object* GetDefaultObject() const { return m_defaultObject; }
    // Keeps one that exists.
    bool CreateDefaultObject(ObjectTypes types);

    [[nodiscard]] bool Load(File& file);
    [[nodiscard]] bool Save();

    // A model must not contain an object made from itself: neither would ever be freed.
    void FixLoopingReferences();
    // Whatever names the model while it loads is a part of it, and so would close such a loop.
    bool IsLoading() const { return m_loading; }
    void WarnOfLoopingReference() const;

private:
    friend class ObjectModelFactory;

    [[nodiscard]] bool LoadHeader(File& file, uint8_t& version);
    [[nodiscard]] bool LoadDefaultObject(File& file);
    [[nodiscard]] bool SaveDefaultObject(File& file);
    void FixLoopingReferences(const Object& parent);

    String m_name;
    Ref<Object> m_defaultObject;
    ObjectModelFactory* m_factory = nullptr; // the one that lists it
    ResourceFormat m_format;
    uint32_t m_reserved[2] = {}; // only loaded and saved
    bool m_loading = false;
};

} // namespace Corvane::EngineCore
