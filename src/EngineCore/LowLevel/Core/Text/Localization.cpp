#include "EngineCore/LowLevel/Core/Text/Localization.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Platform/Platform.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kFirstLanguage = 1;

// By the platform's language code.
constexpr std::string_view kShortDescriptions[] = {
    "Unknown", "ALB", "ARA", "BAH", "BUL", "CAT", "CHI", "CZE", "DAN", "DUT", "US",  "FIN",
    "FR",      "GER", "GRE", "HEB", "HUN", "ICE", "ITA", "JAP", "KOR", "NOR", "POL", "POR",
    "RHA",     "ROM", "RUS", "SER", "SLO", "SPA", "SWE", "THA", "TUR", "URD",
};

String Unescape(std::string_view escaped)
{
    String text(escaped);
    text.Replace("\\t", "\t");
    text.Replace("\\n", "\n");
    return text;
}

void Store(IntegerHashTable<String>& texts, std::string_view key, std::string_view text)
{
    const uint32_t id = Crc32::Compute(key);
    if (!texts.Add(id, String(text)) && !text.empty())
        texts.Set(id, String(text));
}

} // namespace

void Localization::SetString(uint32_t language, std::string_view section, std::string_view key, std::string_view text)
{
    if (language == kBaseLanguage) {
        SetBaseString(key, text);
        return;
    }
    if (language > m_languages.GetCount())
        return;

    Sections& sections = m_languages[language - kFirstLanguage];
    const uint32_t sectionId = Crc32::Compute(section);
    sections.AddEmpty(sectionId);
    if (Texts* texts = sections.Get(sectionId)) {
        // A key with escapes can be asked for in both spellings.
        Store(*texts, key, text);
        Store(*texts, Unescape(key), Unescape(text));
    }
}

void Localization::SetBaseString(std::string_view key, std::string_view text)
{
    const uint32_t id = Crc32::Compute(key);
    if (!m_base.Set(id, String(text)))
        m_base.Add(id, String(text));
    if (m_languages.GetCount() < GetLanguageCount())
        m_languages.AddEmpty();
}

const Localization::Texts* Localization::FindTexts(uint32_t language, std::string_view section) const
{
    if (language == kBaseLanguage)
        return &m_base;
    if (language > m_languages.GetCount())
        return nullptr;
    return m_languages[language - kFirstLanguage].Get(Crc32::Compute(section));
}

String Localization::GetString(uint32_t language, std::string_view section, std::string_view key) const
{
    const Texts* texts = FindTexts(language, section);
    const String* text = texts ? texts->Get(Crc32::Compute(key)) : nullptr;
    return text ? *text : String(key);
}

uint32_t Localization::FindLanguage(std::string_view shortDescription) const
{
    for (uint32_t language = kFirstLanguage; language <= GetLanguageCount(); ++language) {
        if (GetString(kBaseLanguage, {}, String::Format("Short_Language_Description_%u", language)) == shortDescription)
            return language;
    }
    return m_languages.IsEmpty() ? kBaseLanguage : kFirstLanguage;
}

uint32_t Localization::GetDefaultLanguage() const
{
    if (GetLanguageCount() <= 1)
        return kFirstLanguage;
    const uint32_t code = Platform::GetPreferredLanguage();
    return FindLanguage(kShortDescriptions[code < std::size(kShortDescriptions) ? code : 0]);
}

} // namespace Corvane::EngineCore
