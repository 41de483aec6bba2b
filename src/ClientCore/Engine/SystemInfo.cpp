#include "ClientCore/Engine/SystemInfo.h"

#include "ClientCore/Engine/Config.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Platform/Platform.h"

namespace Corvane::ClientCore {

uint32_t GetProcessorCount()
{
    return 1;
}

String GetProcessorType(uint32_t)
{
    return Platform::GetProcessorModel();
}

String GetProcessorSpeed(uint32_t)
{
    return Platform::GetProcessorSpeed();
}

String GetMemoryText()
{
    return "64 Mo";
}

String GetOSVersionText()
{
    return Platform::GetOSVersionText();
}

String GetDisplaySettingsText()
{
    const Platform::ScreenSize screen = Platform::GetScreenSize();
    return String::Format("%u x %u", screen.width, screen.height);
}

String GetDisplayDeviceName()
{
    return "Unknown";
}

bool GetSystemSocksProxy(String&, uint32_t&)
{
    return false;
}

void LogSystemDescription()
{
    constexpr LogCategory kLog = LogCategory::System;
    for (uint32_t index = 0; index < GetProcessorCount(); ++index) {
        Log::MessageF(kLog, "Processor %i :", index);
        Log::MessageF(kLog, "Processor Type : %s", GetProcessorType(index).CStr());
        Log::MessageF(kLog, "Processor Speed : %s", GetProcessorSpeed(index).CStr());
    }
    Log::MessageF(kLog, "Display Settings : %s", GetDisplaySettingsText().CStr());
    Log::MessageF(kLog, "OSVersion : %s", GetOSVersionText().CStr());
    Log::MessageF(kLog, "Plugin Version release : %s", kClientVersion);
}

String GetHomeFolder()
{
    return Kernel::GetInstance().GetHomeDirectory() + '/';
}

String GetConfigFolder()
{
    const String& home = Kernel::GetInstance().GetHomeDirectory();
    return FileExists(home + Config::kFileName) ? home : GetHomeFolder();
}

} // namespace Corvane::ClientCore
