// Named, typed values that editing tools attach to a resource, kept beside it in an ".edf" file. The runtime only
// loads and saves them. A resource owns its edition data, and has one only in the editor run mode. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Files/ResourceFileHeader.h"

#include <variant>

namespace Corvane::EngineCore {

class EditionData {
public:
    class Entry {
    public:
        // Files hold these values.
        enum class Type : uint8_t {
            None,
            String,
            UInt8,
            UInt16,
            UInt32,
            Int8,
            Int16,
            Int32,
            Float,
            StringArray = 16,
            UInt8Array,
            UInt16Array,
            UInt32Array,
            Int8Array,
            Int16Array,
            Int32Array,
            FloatArray,
        };

        Type GetType() const;
        // Another type starts from zero or empty; an unknown one is None.
        void SetType(Type type);
        void Clear() { SetType(Type::None); }

        // The entry takes the type of the value.
        template <class T>
        void Set(T value)
        {
            m_value.emplace<T>(std::move(value));
        }

        void Read(File& file);
        void Write(File& file) const;

    private:
        // In the order of `Type`.
        template <class... Scalars>
        using ValueOf = std::variant<std::monostate, Scalars..., Array<Scalars>...>;

        ValueOf<String, uint8_t, uint16_t, uint32_t, int8_t, int16_t, int32_t, float> m_value;
    };

    EditionData();

    // A failed load leaves no entries.
    [[nodiscard]] bool Load(std::string_view path);
    [[nodiscard]] bool Save(std::string_view path);

    // An entry without a value. False when the name is taken.
    bool AddEntry(std::string_view name);
    void RemoveAll();
    bool IsEmpty() const { return m_entries.IsEmpty(); }
    uint32_t GetEntryCount() const { return m_entries.GetCount(); }
    // Null for an unknown name. The pointer lasts until entries are added or removed.
    Entry* GetEntry(std::string_view name) { return m_entries.Get(name); }
    const Entry* GetEntry(std::string_view name) const { return m_entries.Get(name); }

    // Since the last load or save. Whoever changes the value of an entry says so.
    bool IsModified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }

private:
    bool ReadEntries(File& file);

    bool m_modified = false;
    ResourceFormat m_format;
    StringHashTable<Entry> m_entries;
};

} // namespace Corvane::EngineCore
