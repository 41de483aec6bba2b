// The platform services that need no window: what Linux says of the machine, the user and the time.
#include "EngineCore/LowLevel/Platform/Platform.h"

#include "EngineCore/LowLevel/Core/Files/Crc32.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <sys/utsname.h>

namespace Corvane::EngineCore::Platform {

namespace {

// Games choose their controls by this number, and the host stands in for a phone.
constexpr uint32_t kOSTypeMobile = 7;

// By the engine's language number.
constexpr std::string_view kLanguageCodes[] = {
    "",   "al", "ar", "",   "bg", "ca", "zh", "cs", "da", "nl", "en", "fi", "fr", "de", "el", "he", "hu",
    "is", "it", "ja", "ko", "no", "pl", "pt", "",   "ro", "ru", "sh", "sk", "es", "sv", "th", "tr", "ur",
};

utsname GetSystemNames()
{
    utsname names{};
    uname(&names);
    return names;
}

std::string_view Trim(std::string_view text)
{
    constexpr std::string_view kBlanks = " \t";
    const size_t start = text.find_first_not_of(kBlanks);
    return start == text.npos ? std::string_view() : text.substr(start, text.find_last_not_of(kBlanks) - start + 1);
}

// The first value in /proc/cpuinfo of the earliest of these keys that has one.
String ReadProcessorField(std::initializer_list<std::string_view> keys)
{
    std::ifstream file("/proc/cpuinfo");
    std::string found;
    size_t foundRank = keys.size();
    for (std::string line; foundRank > 0 && std::getline(file, line);) {
        const std::string_view text = line;
        const size_t colon = text.find(':');
        if (colon == text.npos)
            continue;
        const std::string_view value = Trim(text.substr(colon + 1));
        const auto rank = size_t(std::ranges::find(keys, Trim(text.substr(0, colon))) - keys.begin());
        if (rank < foundRank && !value.empty()) {
            found = value;
            foundRank = rank;
        }
    }
    return String(found);
}

String GetFirstVariable(std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        if (String value = std::getenv(name); !value.IsEmpty())
            return value;
    }
    return {};
}

} // namespace

uint32_t GetOSType()
{
    return kOSTypeMobile;
}

String GetOSName()
{
    return "Apple iOS";
}

OSVersion GetOSVersion()
{
    OSVersion version;
    std::sscanf(GetSystemNames().release, "%9u.%9u.%9u", &version.major, &version.minor, &version.build);
    return version;
}

String GetOSVersionText()
{
    const utsname names = GetSystemNames();
    return String::Format("%s %s", names.sysname, names.release);
}

String GetProcessorModel()
{
    // x86 and most others say "model name"; older ARM kernels give only "Processor" or the board's "Hardware".
    const String model = ReadProcessorField({"model name", "Processor", "cpu model", "Hardware"});
    return model.IsEmpty() ? String(GetSystemNames().machine) : model;
}

String GetProcessorSpeed()
{
    // The highest speed where the kernel scales it, else the current one.
    unsigned long kilohertz = 0;
    if (std::ifstream("/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq") >> kilohertz && kilohertz > 0)
        return String::Format("%luMHz", (kilohertz + 500) / 1000);
    const double megahertz = std::strtod(ReadProcessorField({"cpu MHz"}).CStr(), nullptr);
    return megahertz >= 1.0 && megahertz < 1e7 ? String::Format("%luMHz", (unsigned long)(megahertz + 0.5)) : String();
}

String GetDeviceName()
{
    return GetSystemNames().nodename;
}

String GetDeviceModel()
{
    return GetSystemNames().machine;
}

String GetDeviceUniqueIdentifier()
{
    // The machine's identifier is not for games to see, so they get a checksum of it.
    std::string machine;
    std::getline(std::ifstream("/etc/machine-id"), machine);
    return String::Format("%08x%08x", Crc32::Compute(machine), Crc32::Compute(GetDeviceName().View()));
}

uint32_t GetPreferredLanguage()
{
    String locale = GetFirstVariable({"LC_ALL", "LC_MESSAGES", "LANG"});
    locale.ToLower();
    const auto* code = std::ranges::find(kLanguageCodes, locale.Left(locale.FindFirstOf("_-.@")).View());
    return code == std::end(kLanguageCodes) ? 0 : uint32_t(code - kLanguageCodes);
}

LocalTime GetLocalTime()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {uint16_t(local.tm_year), uint16_t(local.tm_mon), uint16_t(local.tm_wday), uint16_t(local.tm_mday),
            uint16_t(local.tm_hour), uint16_t(local.tm_min), uint16_t(local.tm_sec)};
}

int64_t GetUnixTimestamp()
{
    return std::time(nullptr);
}

String GetHomeDirectory()
{
    return std::getenv("HOME");
}

String GetDocumentsDirectory()
{
    const String home = GetHomeDirectory();
    return home.IsEmpty() ? home : home + "/Documents";
}

String GetPicturesDirectory()
{
    return {};
}

// A desktop has no status bar to turn, no position, no compass and no motor.

void SetScreenRotation(float) {}

bool IsLocationSupported()
{
    return false;
}

bool IsHeadingSupported()
{
    return false;
}

bool EnableLocationUpdates(bool)
{
    return false;
}

bool EnableHeadingUpdates(bool)
{
    return false;
}

Location GetLocation()
{
    return {};
}

void Vibrate() {}

} // namespace Corvane::EngineCore::Platform
