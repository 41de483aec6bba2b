// What the client says about the system, in its log and on the options screen, and the folders that it works in.
// The processor, the system and the display are the host's; the memory is that of the device that games are made for.
#pragma once

#include "ClientCore/ClientCore.h"

namespace Corvane::ClientCore {

uint32_t GetProcessorCount();
String GetProcessorType(uint32_t index);
String GetProcessorSpeed(uint32_t index);
String GetMemoryText();
String GetOSVersionText();
String GetDisplaySettingsText();
String GetDisplayDeviceName();
// There is never one, and the outputs stay as they are.
bool GetSystemSocksProxy(String& host, uint32_t& port);

void LogSystemDescription();

String GetHomeFolder();
String GetConfigFolder();

} // namespace Corvane::ClientCore
