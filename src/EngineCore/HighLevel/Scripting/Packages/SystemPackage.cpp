// The `system` package: the device, its sensors and folders, and other packs.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/LocationManager.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Files/GamePaths.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace Corvane::EngineCore {

namespace {

using std::string_view;
using Resolution = std::tuple<uint32_t, uint32_t>;

enum class ClientType : uint32_t { Standalone, Embedded, Editor };

enum class GPUCapability : uint32_t {
    HardwareRendering,
    VertexShader,
    PixelShader,
    BloomFilter,
    MonochromeFilter,
    DynamicShadows,
    MotionBlurFilter,
    DepthBlurFilter,
    DistortionFilter,
    HardwareOcclusion,
    ContrastFilter,
    VelocityBlurFilter,
};

// Device and screen

std::tuple<uint32_t, uint32_t, uint32_t> GetOSVersion()
{
    const auto [major, minor, build] = Platform::GetOSVersion();
    return {major, minor, build};
}

string_view GetGPUModelDescription(GFXDevice& device)
{
    return device.GetCapabilities().adapterName.data();
}

string_view GetGPUDriverDescription(GFXDevice& device)
{
    return device.GetCapabilities().driverInfo.data();
}

bool GetGPUCapability(GFXDevice& device, GPUCapability capability)
{
    using enum GPUCapability;
    const GFXDeviceCapabilities& can = device.GetCapabilities();
    const bool filters = can.framebufferObjects && can.fragmentProgramsAvailable;
    switch (capability) {
    case HardwareRendering: return can.hardwareRendering;
    case VertexShader: return can.vertexProgramsAvailable;
    case PixelShader: return can.fragmentProgramsAvailable;
    case DynamicShadows: return can.framebufferObjects;
    case HardwareOcclusion: return can.occlusionQueries;
    case BloomFilter:
    case MonochromeFilter:
    case MotionBlurFilter:
    case DistortionFilter:
    case ContrastFilter: return filters;
    case DepthBlurFilter:
    case VelocityBlurFilter: return filters && !can.noDepthTextures;
    }
    return false;
}

uint32_t GetSupportedScreenResolutionCount(GFXDevice& device)
{
    return device.GetDisplayModes().GetCount();
}

std::optional<Resolution> GetSupportedScreenResolutionAt(GFXDevice& device, uint32_t index)
{
    const auto& modes = device.GetDisplayModes();
    return index < modes.GetCount() ? std::optional(Resolution(modes[index].width, modes[index].height)) : std::nullopt;
}

Resolution GetCurrentScreenResolution()
{
    return {Platform::GetScreenSize().width, Platform::GetScreenSize().height};
}

ClientType GetClientType(Kernel& kernel)
{
    if (!kernel.IsPlayerMode())
        return ClientType::Editor;
    return kernel.IsEmbedded() ? ClientType::Embedded : ClientType::Standalone;
}

// Time

// clang-format off
uint32_t GetYear() { return 1900 + Platform::GetLocalTime().yearsSince1900; }
uint32_t GetMonth() { return Platform::GetLocalTime().month; }
uint32_t GetDayOfMonth() { return Platform::GetLocalTime().day; }
uint32_t GetDayOfWeek() { return Platform::GetLocalTime().dayOfWeek; }
// clang-format on

uint32_t GetTimeOfDay()
{
    const Platform::LocalTime now = Platform::GetLocalTime();
    return (now.hour * 60 + now.minute) * 60 + now.second;
}

String GetUnixTimestampString()
{
    return String::Format("%lld", static_cast<long long>(Platform::GetUnixTimestamp()));
}

// Location

Vector3 GetLastKnownLocation(LocationManager& sensors)
{
    const Platform::Location& at = sensors.GetLocation();
    return sensors.IsLocationEnabled() ? Vector3(at.latitude, at.longitude, at.altitude) : Vector3();
}

template <float Platform::Location::*Heading>
float GetHeading(LocationManager& sensors)
{
    return (sensors.IsHeadingEnabled() ? sensors.GetLocation() : Platform::Location()).*Heading;
}

// Addresses

int HexDigit(char c)
{
    c = char(std::tolower(uint8_t(c)));
    return c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
}

// A text with its %XX escapes decoded, as a mail program and a browser read a field or a host.
std::string Unescape(string_view text)
{
    std::string decoded;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size() && HexDigit(text[at + 1]) >= 0 && HexDigit(text[at + 2]) >= 0) {
            decoded += char(HexDigit(text[at + 1]) * 16 + HexDigit(text[at + 2]));
            at += 2;
        } else {
            decoded += text[at];
        }
    }
    return decoded;
}

// An address as every opener gets it: each byte that no address may hold (a blank, a control, one beyond ASCII, a
// quote, a backslash and the like) written as a %XX escape; its separators and the escapes that it has already stay.
std::string EscapeAddress(string_view address)
{
    constexpr string_view kForbidden = "\"<>\\^`{|}";
    constexpr string_view kDigits = "0123456789ABCDEF";
    std::string escaped;
    for (const unsigned char byte : address) {
        if (byte > ' ' && byte <= '~' && kForbidden.find(char(byte)) == kForbidden.npos)
            escaped += char(byte);
        else
            escaped += {'%', kDigits[byte >> 4], kDigits[byte & 15]};
    }
    return escaped;
}

// An address as a warning names it: on one line, each zero byte written as \0 and each line's end as \n or \r.
std::string ShowAddress(string_view address)
{
    std::string shown;
    for (const char c : address)
        c == '\0' ? shown += "\\0" : c == '\n' ? shown += "\\n" : c == '\r' ? shown += "\\r" : shown += c;
    return shown;
}

// Whether a mail's fields ask for a file to be attached: a mail program attaches it from the disk as it is named.
// The fields follow the first "?" and are split at "&", and at each later "?" as some mail programs split them. A
// field's name is read as a mail program reads it: in any case, with its %XX escapes decoded, and up to a zero byte
// that an escape gives, where a program in C ends it.
bool AttachesFile(string_view mail)
{
    const size_t query = mail.find('?');
    if (query == mail.npos)
        return false;
    for (string_view fields = mail.substr(query + 1); !fields.empty();) {
        const size_t end = std::min(fields.find_first_of("&?"), fields.size());
        const string_view field = fields.substr(0, end);
        fields.remove_prefix(std::min(end + 1, fields.size()));
        std::string name = Unescape(field.substr(0, field.find('=')));
        name.resize(std::min(name.find('\0'), name.size()));
        std::ranges::transform(name, name.begin(), [](char c) { return char(std::tolower(uint8_t(c))); });
        if (name == "attach" || name == "attachment")
            return true;
    }
    return false;
}

// Whether what follows an escaped web address's scheme names a host, as a browser reads it: after "//", past the
// user's name that ends in its last "@", up to a port's ":" (or inside the brackets of an IPv6 address), and before
// the path, the query or the fragment. The host is read with its escapes decoded: one that is empty or blank, or
// holds a character that no host may hold, names no page on the web, and what the desktop makes of
// "http://@/etc/passwd" or "http://%20/x" is its own affair.
bool NamesHost(string_view rest)
{
    if (!rest.starts_with("//"))
        return false;
    string_view authority = rest.substr(2);
    authority = authority.substr(0, authority.find_first_of("/?#"));
    if (const size_t at = authority.rfind('@'); at != authority.npos)
        authority.remove_prefix(at + 1);
    if (authority.starts_with('[')) {
        const size_t end = authority.find(']');
        const string_view inside = authority.substr(1, end == authority.npos ? 0 : end - 1);
        return !inside.empty() &&
               std::ranges::all_of(inside, [](char c) { return HexDigit(c) >= 0 || c == ':' || c == '.'; });
    }
    constexpr string_view kNotInHost = "#%/:<>?@[\\]^|";
    const std::string host = Unescape(authority.substr(0, authority.find(':')));
    return !host.empty() && std::ranges::none_of(host, [&](char c) {
        return uint8_t(c) <= ' ' || c == 0x7F || kNotInHost.find(c) != kNotInHost.npos;
    });
}

// A web page or a mail is what a game opens: any other address, a local file's above all, the desktop would open as
// it opens the file, and a file that the game has written may be a program. What goes on is the address escaped, as
// the opener gets it, and checked in that form, with the scheme in lower case, as the desktop knows it. A backslash
// before a web address's path is refused: a browser takes it for a slash, which ends the host, while escaped it is a
// character of the user's name or of the host, so that the address names two hosts.
std::optional<String> GetWebOrMailAddress(string_view address)
{
    const size_t colon = address.find(':');
    if (colon == address.npos || std::ranges::any_of(address, [](char c) { return uint8_t(c) < ' ' || c == 0x7F; }))
        return std::nullopt;
    String scheme(address.substr(0, colon));
    scheme.ToLower();
    const string_view rest = address.substr(colon + 1);
    const std::string escaped = EscapeAddress(rest);
    const bool web = scheme == "http" || scheme == "https";
    if (web && rest.substr(0, rest.find_first_of("/?#", 2)).find('\\') != rest.npos)
        return std::nullopt;
    if (web ? !NamesHost(escaped) : scheme != "mailto" || rest.empty())
        return std::nullopt;
    return scheme + ':' + string_view(escaped);
}

void OpenURL(Kernel& kernel, const String& url, const String& target)
{
    if (url.IsEmpty())
        return kernel.OpenURL(url, target);
    const std::optional<String> address = GetWebOrMailAddress(url.View());
    if (!address)
        WarnRefusalF(LogCategory::Scripting, "system.openURL : '%s' is not the address of a web page or a mail",
                     ShowAddress(url.View()).c_str());
    else if (address->View().starts_with("mailto:") && AttachesFile(address->View())) // hands the file over as well
        WarnRefusalF(LogCategory::Scripting, "system.openURL : '%s' is a mail that attaches a file",
                     ShowAddress(url.View()).c_str());
    else
        kernel.OpenURL(*address, target);
}

// Folders

template <String (*Get)()>
String GetDirectory()
{
    String path = Get();
    path.Replace('\\', '/');
    return path;
}

// A path that a script names to read lies in the game's own folders; any other is named in a warning.
std::optional<String> ResolveReadPath(Kernel& kernel, const char* function, string_view path)
{
    const Game* game = kernel.GetCurrentGame();
    const GameFolders folders{.home = kernel.GetHomeDirectory().View(),
                              .packs = game ? game->GetApplicationFolder().View() : string_view()};
    std::optional<String> resolved = ResolveGamePath(path, PathUse::Read, folders);
    if (!resolved)
        WarnRefusalF(LogCategory::Scripting, "system.%s : '%.*s' is outside the game's folders", function,
                     int(path.size()), path.data());
    return resolved;
}

// Only the game's own folders are listed; of any other, nothing is.
bool AppendNames(Kernel& kernel, const char* function, AITable& table, String pattern, bool listsFolder,
                 bool (*list)(const String&, Array<String>&))
{
    NormalizeLocalPath(pattern);
    const uint32_t slash = listsFolder ? String::kNotFound : pattern.FindLast("/");
    const String folder = slash == String::kNotFound ? pattern : pattern.Left(slash);
    if (folder.IsEmpty())
        return false;
    const std::optional<String> resolved = ResolveReadPath(kernel, function, folder.View());
    if (!resolved)
        return false;

    Array<String> names;
    list(slash == String::kNotFound ? *resolved : *resolved + pattern.View().substr(slash), names);
    for (const String& name : names)
        table.Emplace(name.View());
    return !names.IsEmpty();
}

bool FindFiles(Kernel& kernel, AITable& result, const String& directory, string_view filter)
{
    return AppendNames(kernel, "findFiles", result, directory + '/' + filter, false, ListFolderFiles);
}

bool FindDirectories(Kernel& kernel, AITable& result, const String& directory)
{
    return AppendNames(kernel, "findDirectories", result, directory, true, ListDirectories);
}

// Packs

constexpr string_view kFileScheme = "file://";
constexpr float kNoPack = -1.0f;

// A pack that a script names by a local address is one in the game's folders, and goes on by the address of the file
// there; any other is named in a warning. Addresses of servers and of the cache go on as they are.
std::optional<String> CheckPackAddress(Kernel& kernel, const char* function, const String& address)
{
    if (!address.BeginsWith(kFileScheme))
        return address;
    const std::optional<String> path = ResolveReadPath(kernel, function, address.View());
    return path ? std::optional(String(kFileScheme) + *path) : std::nullopt;
}

bool IsInstalled(Kernel& kernel, const String& packURI)
{
    const std::optional<String> address = CheckPackAddress(kernel, "isInstalled", packURI);
    return address && kernel.IsPackInstalled(*address);
}

float GetInstallationStatus(Kernel& kernel, const String& packURI)
{
    const std::optional<String> address = CheckPackAddress(kernel, "getInstallationStatus", packURI);
    return address ? kernel.GetPackInstallationStatus(*address) : kNoPack;
}

// The client reads a configuration whose address names a file from the disk; "none" and a document that begins with
// "<Env>" name none.
bool Launch(Kernel& kernel, const String& packURI, const String& configurationURI)
{
    const std::optional<String> pack = CheckPackAddress(kernel, "launch", packURI);
    if (!pack)
        return false;
    if (configurationURI.BeginsWith("<Env>") || !configurationURI.Contains("file:/"))
        return kernel.LaunchPack(*pack, configurationURI);
    const std::optional<String> configuration = ResolveReadPath(kernel, "launch", configurationURI.View());
    return configuration && kernel.LaunchPack(*pack, String(kFileScheme) + *configuration);
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&Platform::GetOSType>("getOSType", "kType"),
    Row<&GetOSVersion>("getOSVersion", "nMajor, nMinor, nBugfix"),
    Row<&Platform::GetOSName>("getOSVersionString", "sVersion"),
    Row<&Platform::GetPreferredLanguage>("getOSLanguage", "kLanguage"),
    Row<&GetGPUModelDescription>("getGPUModelDescription", "sModelDescription"),
    Row<&GetGPUDriverDescription>("getGPUDriverDescription", "sDriverDescription"),
    Row<&GetGPUCapability>("getGPUCapability", "bSupport", "kCapability"),
    Row<&Platform::GetDeviceUniqueIdentifier>("getDeviceUniqueIdentifier", "sIdentifier"),
    Row<&Platform::GetDeviceModel>("getDeviceModel", "sModel"),
    Row<&Platform::GetDeviceName>("getDeviceName", "sName"),
    Row<&GetSupportedScreenResolutionCount>("getSupportedScreenResolutionCount", "nCount"),
    Row<&GetSupportedScreenResolutionAt>("getSupportedScreenResolutionAt", "nWidth, nHeight", "nIndex"),
    Row<&GetCurrentScreenResolution>("getCurrentScreenResolution", "nWidth, nHeight"),
    Row<&GetClientType>("getClientType", "kType"),
    Row<&Platform::SetWakeLock>("setWakeLock", "", "bSet"),
    Row<&Platform::GetClipboardText>("getClipboardText", "sText"),
    Row<&Platform::SetClipboardText>("setClipboardText", "", "sText"),
    Row<&GetYear>("getYear", "nYear"),
    Row<&GetMonth>("getMonth", "nMonth"),
    Row<&GetDayOfMonth>("getDayOfMonth", "nDayOfMonth"),
    Row<&GetDayOfWeek>("getDayOfWeek", "nDayOfWeek"),
    Row<&GetTimeOfDay>("getTimeOfDay", "nTimeOfDay"),
    Row<&GetUnixTimestampString>("getUnixTimestampString", "sUnixTimestamp"),
    Row<&LocationManager::IsLocationSupported>("areLocationUpdatesSupported", "bYes"),
    Row<&LocationManager::IsLocationEnabled>("areLocationUpdatesEnabled", "bYes"),
    Row<&LocationManager::EnableLocationUpdates>("enableLocationUpdates", "bOK", "bEnable"),
    Row<&GetLastKnownLocation>("getLastKnownLocation", "nLatitude, nLongitude, nAltitude"),
    Row<&LocationManager::IsHeadingSupported>("areHeadingUpdatesSupported", "bYes"),
    Row<&LocationManager::IsHeadingEnabled>("areHeadingUpdatesEnabled", "bYes"),
    Row<&LocationManager::EnableHeadingUpdates>("enableHeadingUpdates", "bOK", "bEnable"),
    Row<&GetHeading<&Platform::Location::magneticHeading>>("getLastKnownHeading", "nHeading"),
    Row<&GetHeading<&Platform::Location::trueHeading>>("getLastKnownTrueHeading", "nHeading"),
    Row<&HasPersistentStorageManager>("hasPersistentStorageManager", "bYes"),
    Row<&OpenPersistentStorageManager>("openPersistentStorageManager", "bOK"),
    Row<&OpenURL>("openURL", "", "sURL, sTarget", "Call this function to open an URL."),
    Row<&GetDirectory<Platform::GetHomeDirectory>>("getHomeDirectory", "sPath"),
    Row<&GetDirectory<Platform::GetDocumentsDirectory>>("getDocumentsDirectory", "sPath"),
    Row<&GetDirectory<Platform::GetPicturesDirectory>>("getPicturesDirectory", "sPath"),
    Row<&FindFiles>("findFiles", "bFound", "tResult, sDirectory, sFilter"),
    Row<&FindDirectories>("findDirectories", "bFound", "tResult, sDirectory"),
    Row<&Kernel::InstallPack>("install", "", "sPackURI"),
    Row<&IsInstalled>("isInstalled", "bYes", "sPackURI"),
    Row<&GetInstallationStatus, kNoPack>("getInstallationStatus", "nStatus", "sPackURI"),
    Row<&Launch>("launch", "bOK", "sPackURI, sConfURI"),
    Hidden(Row<&Platform::GetPreferredLanguage>("getLanguage", "kLanguage")),
};

constexpr ScriptAPIConstant kConstants[] = {
    Constant("kOSTypeLinux", 4),
    Constant("kOSTypeMac", 3),
    Constant("kOSTypeSymbian", 6),
    Constant("kOSTypeWindows", 1),
    Constant("kOSTypeWindowsCE", 2),
    Constant("kOSTypeIPhone", 7),
    Constant("kOSTypeWii", 8),
    Constant("kOSTypeAngstrom", 9),
    Constant("kOSTypeAndroid", 10),
    Constant("kOSTypePSP", 11),
    Constant("kOSTypePalm", 12),
    Constant("kOSTypePS3", 13),
    Constant("kOSType3DS", 16),
    Constant("kOSTypeBada", 17),
    Constant("kOSTypeBrew", 18),
    Constant("kClientTypeStandalone", ClientType::Standalone),
    Constant("kClientTypeEmbedded", ClientType::Embedded),
    Constant("kClientTypeEditor", ClientType::Editor),
    Constant("kLanguageUnknown", 0),
    Constant("kLanguageAlbanian", 1),
    Constant("kLanguageArabic", 2),
    Constant("kLanguageBulgarian", 4),
    Constant("kLanguageCatalan", 5),
    Constant("kLanguageCzech", 7),
    Constant("kLanguageDanish", 8),
    Constant("kLanguageDutch", 9),
    Constant("kLanguageEnglish", 10),
    Constant("kLanguageFinnish", 11),
    Constant("kLanguageFrench", 12),
    Constant("kLanguageGerman", 13),
    Constant("kLanguageGreek", 14),
    Constant("kLanguageHebrew", 15),
    Constant("kLanguageHungarian", 16),
    Constant("kLanguageIcelandic", 17),
    Constant("kLanguageItalian", 18),
    Constant("kLanguageJapanese", 19),
    Constant("kLanguageKorean", 20),
    Constant("kLanguageNorwegian", 21),
    Constant("kLanguagePolish", 22),
    Constant("kLanguagePortuguese", 23),
    Constant("kLanguageRomanian", 25),
    Constant("kLanguageRussian", 26),
    Constant("kLanguageSerboCroatian", 27),
    Constant("kLanguageSlovak", 28),
    Constant("kLanguageSpanish", 29),
    Constant("kLanguageSwedish", 30),
    Constant("kLanguageThai", 31),
    Constant("kLanguageTurkish", 32),
    Constant("kLanguageUrdu", 33),
    Constant("kGPUCapabilityHardwareRenderingSupport", GPUCapability::HardwareRendering),
    Constant("kGPUCapabilityVertexShaderSupport", GPUCapability::VertexShader),
    Constant("kGPUCapabilityPixelShaderSupport", GPUCapability::PixelShader),
    Constant("kGPUCapabilityBloomFilterSupport", GPUCapability::BloomFilter),
    Constant("kGPUCapabilityMonochromeFilterSupport", GPUCapability::MonochromeFilter),
    Constant("kGPUCapabilityDynamicShadowsSupport", GPUCapability::DynamicShadows),
    Constant("kGPUCapabilityMotionBlurFilterSupport", GPUCapability::MotionBlurFilter),
    Constant("kGPUCapabilityDepthBlurFilterSupport", GPUCapability::DepthBlurFilter),
    Constant("kGPUCapabilityDistortionFilterSupport", GPUCapability::DistortionFilter),
    Constant("kGPUCapabilityHardwareOcclusionSupport", GPUCapability::HardwareOcclusion),
    Constant("kGPUCapabilityContrastFilterSupport", GPUCapability::ContrastFilter),
    Constant("kGPUCapabilityVelocityBlurFilterSupport", GPUCapability::VelocityBlurFilter),
};

} // namespace

constexpr ScriptAPIPackage kSystemPackage("system", kFunctions, kConstants);

} // namespace Corvane::EngineCore
