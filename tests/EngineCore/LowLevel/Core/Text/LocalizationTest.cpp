#include "EngineCore/LowLevel/Core/Text/Localization.h"
#include "EngineCore/LowLevel/Platform/Platform.h"

#include <gtest/gtest.h>

namespace Corvane::EngineCore {

static uint32_t deviceLanguage = 0;

// This program links no host, so the test plays its part.
uint32_t Platform::GetPreferredLanguage()
{
    return deviceLanguage;
}

namespace {

Localization WithLanguages(std::initializer_list<const char*> descriptions)
{
    Localization texts;
    for (int number = 1; const char* description : descriptions) {
        texts.SetString(0, {}, String::Format("Short_Language_Description_%i", number), description);
        texts.SetString(0, {}, String::Format("Language_%i", number++), description);
    }
    return texts;
}

TEST(Localization, ChoosesTheDeviceLanguageOrElseTheFirst)
{
    const Localization texts = WithLanguages({"US", "FR", "URD"});
    const uint32_t cases[][2] = {{12, 2}, {33, 3}, {13, 1}, {34, 1}};
    for (const auto& [code, language] : cases) {
        deviceLanguage = code;
        EXPECT_EQ(texts.GetDefaultLanguage(), language) << code;
    }
    EXPECT_EQ(Localization().GetDefaultLanguage(), 1u);
    EXPECT_EQ(Localization().FindLanguage("US"), 0u);
}

TEST(Localization, AnswersWithTheKeyForWhatIsNotStored)
{
    Localization texts = WithLanguages({"US", "FR"});
    texts.SetString(2, "Menu", "Quit", "Quitter");
    texts.SetString(3, "Menu", "Quit", "Beenden");
    EXPECT_EQ(texts.GetString(2, "Menu", "Quit"), "Quitter");
    EXPECT_EQ(texts.GetString(2, "Other", "Quit"), "Quit");
    for (const uint32_t language : {0, 1, 3})
        EXPECT_EQ(texts.GetString(language, "Menu", "Quit"), "Quit");
}

TEST(Localization, OnlyTranslationsResolveEscapesAndOutliveAnEmptyText)
{
    Localization texts = WithLanguages({"US"});
    for (const char* text : {"old", "a\\nb", ""}) {
        texts.SetString(1, "S", "plain", text);
        texts.SetString(1, "S", "x\\ty", text);
        texts.SetString(0, "S", "plain", text);
    }
    EXPECT_EQ(texts.GetString(1, "S", "plain"), "a\nb");
    EXPECT_EQ(texts.GetString(1, "S", "x\ty"), "a\nb");
    EXPECT_EQ(texts.GetString(1, "S", "x\\ty"), "a\\nb");
    EXPECT_EQ(texts.GetString(0, "S", "plain"), "");
}

} // namespace
} // namespace Corvane::EngineCore
