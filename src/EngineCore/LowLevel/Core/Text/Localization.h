// The system's translated texts, by language, section and key. The kernel owns it. Main thread only.
//
// Languages count from 1. Language 0 is the base table, which has no sections and declares the others with two entries
// each; one of the two is "Short_Language_Description_<n>".
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"

namespace Corvane::EngineCore {

class Localization {
public:
    static constexpr uint32_t kBaseLanguage = 0;

    // A language that is not declared yet is ignored. Outside the base table an empty text replaces no other, and "\t"
    // and "\n" written with a backslash become a tab and a line feed.
    void SetString(uint32_t language, std::string_view section, std::string_view key, std::string_view text);
    // The key itself when there is no such text.
    String GetString(uint32_t language, std::string_view section, std::string_view key) const;

    uint32_t GetLanguageCount() const { return m_base.GetCount() / 2; }
    // By a short description such as "FR". Without a match the first language, or 0 when there is none.
    uint32_t FindLanguage(std::string_view shortDescription) const;
    // The one that suits the user's device.
    uint32_t GetDefaultLanguage() const;

private:
    // Keys and section names are kept as their CRC-32.
    using Texts = IntegerHashTable<String>;
    using Sections = IntegerHashTable<Texts>;

    void SetBaseString(std::string_view key, std::string_view text);
    const Texts* FindTexts(uint32_t language, std::string_view section) const;

    Texts m_base;
    Array<Sections> m_languages;
};

} // namespace Corvane::EngineCore
