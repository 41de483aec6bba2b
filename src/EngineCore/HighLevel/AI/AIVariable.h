// The engine's script value: what model variables, event arguments, environments and script tables hold.
// It owns its text or container, and copies are deep. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"

#include <variant>

namespace Corvane::EngineCore {

class AIVariable;
class File;
class Object;
class XMLObject;

// What they hold counts against the scripts' bound (ScriptMemory), and so does the text of every value.
using AITable = Array<AIVariable, MemoryTag::ScriptValues>;
using AIHashTable = StringHashTable<AIVariable, MemoryTag::ScriptValues>;

class AIVariable {
public:
    enum class Type : uint8_t { Nil, Number, String, Boolean, Table, Object, HashTable, XML };

    AIVariable();
    explicit AIVariable(float number);
    explicit AIVariable(bool boolean);
    explicit AIVariable(std::string_view text);
    explicit AIVariable(const char* text);
    explicit AIVariable(const Object* object);
    ~AIVariable();

    // Copying looks an object up again, so a reference that cannot be found at that moment copies as empty.
    AIVariable(const AIVariable& other);
    AIVariable& operator=(const AIVariable& other);
    AIVariable(AIVariable&& other) noexcept;
    AIVariable& operator=(AIVariable&& other) noexcept;

    Type GetType() const { return static_cast<Type>(m_value.index()); }
    // Unless the type is that already, the value becomes the empty one of the type. An unknown type gives nil.
    void SetType(Type type);

    // For a value of another type these answer 0, false, the empty text or null.
    float GetNumberValue() const { return GetOr<float>(); }
    bool GetBooleanValue() const { return GetOr<bool>(); }
    const String& GetStringValue() const;
    Object* GetObjectValue() const; // null as well when the current game no longer has the object

    // A container keeps its address for as long as the value keeps its type, even when the value is moved.
    AITable* GetTableValue() { return GetOwned<AITable>(); }
    const AITable* GetTableValue() const { return GetOwned<AITable>(); }
    AIHashTable* GetHashTableValue() { return GetOwned<AIHashTable>(); }
    const AIHashTable* GetHashTableValue() const { return GetOwned<AIHashTable>(); }
    XMLObject* GetXMLObjectValue() { return GetOwned<XMLObject>(); }
    const XMLObject* GetXMLObjectValue() const { return GetOwned<XMLObject>(); }

    // The source may be this value's own content, or a part of it.
    void SetNumberValue(float number) { SetPlain(Type::Number, number); }
    void SetBooleanValue(bool boolean) { SetPlain(Type::Boolean, boolean); }
    void SetStringValue(std::string_view text);
    void SetObjectValue(const Object* object);
    void SetTableValue(const AITable& table);
    void SetHashTableValue(const AIHashTable& table);
    void SetXMLObjectValue(const XMLObject& document);

    // The load status of a player's environment variable. Only assignment carries it over.
    uint16_t GetStatus() const { return m_status; }
    void SetStatus(uint16_t status) { m_status = status; }

    // Clears every reference to an object that is going away, in nested containers too.
    void ResetObjectReferences(const Object* object);

    // Objects and hash tables are stored as their type alone. False for a cut record, or tables nested too deeply.
    [[nodiscard]] bool Save(File& file) const;
    [[nodiscard]] bool Load(File& file);

    // What follows the type in such a record.
    [[nodiscard]] bool SaveContent(File& file) const;
    [[nodiscard]] bool LoadContent(File& file);

private:
    // No pointer, so that a destroyed object reads back as none.
    struct ObjectReference {
        uint32_t sceneID;
        uint32_t objectID;
    };

    // In the order of Type.
    using Value = std::variant<std::monostate, float, String, bool, Owned<AITable>, ObjectReference, Owned<AIHashTable>,
                               Owned<XMLObject>>;

    template <class T>
    T GetOr() const
    {
        const T* value = std::get_if<T>(&m_value);
        return value ? *value : T();
    }

    template <class T>
    T* GetOwned() const
    {
        const auto* owned = std::get_if<Owned<T>>(&m_value);
        return owned ? owned->get() : nullptr;
    }

    template <class T>
    void SetPlain(Type type, T value)
    {
        if (GetType() != type)
            SetType(type);
        *std::get_if<T>(&m_value) = value;
    }

    void InvalidateHandles() const;
    // After every change of the content.
    void CountText();

    Value m_value;
    uint16_t m_status = 0;
    ScriptMemory::Share m_textBytes;
};

} // namespace Corvane::EngineCore
