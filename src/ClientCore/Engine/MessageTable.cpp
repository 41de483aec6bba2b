#include "ClientCore/Engine/MessageTable.h"

#include "EngineCore/LowLevel/Core/Text/Localization.h"

#include <span>

namespace Corvane::ClientCore {

namespace {

// One bit for each language, in the order of their numbers.
enum Languages : uint8_t { kFrench = 1, kEnglish = 2, kThird = 4, kNamed = kFrench | kEnglish, kAll = kNamed | kThird };

// A text that is not given is the key itself. The third language has the English ones.
struct Message {
    const char* key;
    int languages = kNamed;
    const char* english = nullptr;
    const char* french = nullptr;
};

constexpr std::pair<const char*, const char*> kLanguageDescriptions[] = {
    {"Short_Language_Description_1", "FR"},      {"Short_Language_Description_2", "US"},
    {"Short_Language_Description_3", "Unknown"}, {"Long_Language_Description_1", "Fran\347ais"},
    {"Long_Language_Description_2", "English"},  {"Long_Language_Description_3", "Unknown"},
};

constexpr Message kConsole[] = {
    {"Copy to Clipbloard", kFrench},
    {"Copy to Clipboard", kEnglish | kThird},
    {"Hide", kAll},
};

constexpr Message kAbout[] = {
    {"Version", kEnglish | kThird, "ver. 2.1.8.8"},
    {"www.quillmoor.example", kEnglish | kThird},
    {"contact@quillmoor.example", kEnglish | kThird},
};

constexpr Message kLauncher[] = {
    {"Demo", kAll, "Applications", "Applications"},
    {"Options", kAll},
    {"License", kAll, nullptr, "Licence"},
    {"Quitter", kAll, "Quit"},
    {"Back", kAll},
};

constexpr Message kOptionsMenu[] = {
    {"FullScreen", kAll, nullptr, "Plein \351cran"},
    {"Mute"},
    {"Sound Effect", kThird},
    {"Music", kAll},
    {"Options..."},
    {"About Quillmoor...", kNamed, "About Quill3D Player...", "A propos de Quill3D Player..."},
    {"Send Log", kThird},
    {"Show Log", kThird},
};

constexpr Message kErrors[] = {
    {"Quillmoor Engine Error", kNamed, nullptr, "Erreur Quillmoor"},
    {"An application is already running", kNamed, nullptr, "Ce plugin est dej\340 en cours d'utilisation."},
    {"Unexpected Error occured", kNamed,
     "An unexpected error occured. if the problem persists, contact your system administrator.",
     "Une erreur inattendue s'est produite. Si le probl\350me persiste, contactez un responsable informatique."},
    {"Cannot authenticate to server"},
    {"Cannot create Graphics Device", kNamed,
     "Sorry, but your hardware is too old, or your drivers not up-to-date to handle realtime 3D graphics.",
     "Votre mat\351riel ne permet pas d'afficher des graphismes 3D en temps r\351el. "
     "Tentez de mettre \340 jour vos pilotes d'affichage."},
    {"Cannot load Application"},
    {"Cannot connect to proxy server"},
    {"Need Authentification for Proxy Connection"},
    {"Proxy Connection Denied"},
    {"Unable to connect to"},
    {"No Application File specified"},
    {"Local File doesn't exist"},
    {"Cannot create connection"},
    {"Distant File doesn't exist"},
    {"Malformed network configuration"},
    {"server declaration missing", kNamed, "Server declaration missing", "D\351claration du serveur manquante"},
    {"server type missing", kNamed, "Server type missing", "Type du serveur manquant"},
    {"Server owner missing"},
    {"Server address missing"},
    {"User declaration missing"},
    {"User id missing"},
    {"User connection missing"},
    {"No Information Server set"},
    {"No connection set for user"},
    {"Application CRC Failed"},
    {"Unable to load data file"},
    {"Disconnect by server"},
    {"Disconnect from server"},
    {"Cannot connect to server"},
};

constexpr Message kNotices[] = {
    {"Some changes will be effective at next use of this plugin", kNamed, nullptr,
     "Certains changements ne seront effectifs qu'au prochain d\351marrage du plugin."},
};

constexpr std::pair<const char*, std::span<const Message>> kSections[] = {
    {"Console", kConsole},         {"About", kAbout},
    {"OrmelLauncher", kLauncher},  {"Menu_Options", kOptionsMenu},
    {"ClientCore_Error", kErrors}, {"ClientCore_Message", kNotices},
};

} // namespace

void InstallMessageTable(Localization& localization)
{
    for (const auto& [key, text] : kLanguageDescriptions)
        localization.SetString(Localization::kBaseLanguage, "_Localization", key, text);

    uint32_t number = Localization::kBaseLanguage;
    for (const Languages language : {kFrench, kEnglish, kThird}) {
        ++number;
        for (const auto& [section, messages] : kSections) {
            for (const Message& message : messages) {
                const char* text = language == kFrench ? message.french : message.english;
                if (message.languages & language)
                    localization.SetString(number, section, message.key, text ? text : message.key);
            }
        }
    }
}

} // namespace Corvane::ClientCore
