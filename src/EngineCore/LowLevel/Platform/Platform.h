// What the engine asks of its host. The host supplies these functions at link time; call them on the main thread.
// A host that lacks a service answers as a device without it would.
#pragma once

#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore::Platform {

// Display. The host makes an OpenGL ES context current before the graphics device is created.

struct ScreenSize {
    uint16_t width = 0;
    uint16_t height = 0;
};

// 1 or 2: the major version that the context was asked for. 0 without a context.
uint32_t GetGLESVersion();
// Null for a function that the driver lacks.
void* GetGLFunction(const char* name);
ScreenSize GetScreenSize();
// What the device draws into, in place of its own framebuffers, has this many samples per pixel from now on, or at
// least as many; 0 for none. False, with the samples as they were, when the host cannot.
bool SetSampleCount(uint8_t samples);
// While that multisampled framebuffer is bound: averages what has been drawn into it so far into one that can be read
// and copied from, and binds that one in its place until EndReadingSamples binds the multisampled one again. False,
// with nothing changed, while another framebuffer is bound or when the host cannot.
bool BeginReadingSamples();
void EndReadingSamples();

// The game now draws turned by 0, 90, -90 or 180 degrees; the host may turn its own furniture to match.
void SetScreenRotation(float degrees);
// Keeps the screen from going to sleep.
void SetWakeLock(bool enabled);

// Device and user

struct OSVersion {
    uint32_t major = 0;
    uint32_t minor = 0;
    uint32_t build = 0;
};

struct LocalTime {
    uint16_t yearsSince1900 = 0;
    uint16_t month = 0;     // January is 0
    uint16_t dayOfWeek = 0; // Sunday is 0
    uint16_t day = 0;
    uint16_t hour = 0;
    uint16_t minute = 0;
    uint16_t second = 0;
};

uint32_t GetOSType();
String GetOSName();
OSVersion GetOSVersion();
// The system's name and release, as a person reads them.
String GetOSVersionText();
// Of the first processor: its model, and its speed such as "2400MHz". Empty when the system does not say.
String GetProcessorModel();
String GetProcessorSpeed();
String GetDeviceName();
String GetDeviceModel();
String GetDeviceUniqueIdentifier();
// The engine's number for the user's first language, from 1 to 33; 0 for any other language.
uint32_t GetPreferredLanguage();

LocalTime GetLocalTime();
int64_t GetUnixTimestamp();

// Empty when there is none.
String GetHomeDirectory();
String GetDocumentsDirectory();
String GetPicturesDirectory();
String GetClipboardText();
void SetClipboardText(const String& text);

// Sensors and motors

struct Location {
    float latitude = 0.0f;
    float longitude = 0.0f;
    float altitude = 0.0f;
    float magneticHeading = -1.0f;
    float trueHeading = -1.0f;
};

bool IsLocationSupported();
bool IsHeadingSupported();
bool EnableLocationUpdates(bool enabled);
bool EnableHeadingUpdates(bool enabled);
Location GetLocation();

void Vibrate();

} // namespace Corvane::EngineCore::Platform
