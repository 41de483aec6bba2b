// All that a host sees of the client. It calls these functions on its main thread, with a graphics context current:
//
//     Create, the setters, StartUp, RegisterNativeHandler
//     RunOneFrame and the input functions, until ShouldQuit
//     Shutdown
//
// Without a running engine they do nothing, and answer 0, false or the empty text. Any text may be null.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <array>

namespace VZRX {
struct AIVariable;
}

namespace Corvane::ClientCore {

// Positions run from -1 to 1, with y up.
struct TouchSlot {
    enum class Phase : uint8_t { None, Began, Moved, Stationary, Ended, Cancelled };

    Phase phase = Phase::None;
    uint8_t tapCount = 0;
    float x = 0.0f;
    float y = 0.0f;
};
using TouchSlots = std::array<TouchSlot, 5>;

using NativeHandler = void (*)(uint8_t argumentCount, const VZRX::AIVariable* arguments, void* userData);
// The target names a browser's window; "_self" unless the script chose one.
using OpenURLCallback = void (*)(const char* url, const char* target, void* userData);

// Life cycle

bool ClientEngine_Create(const char* homeFolder);
// The start-up pack needs its "file://"; the other two addresses get it when they have no scheme.
// The client waits without a word for a pack that is not there.
void ClientEngine_StartUp(const char* startUpPack, const char* applicationPack, const char* configuration);
// False while there is no game to run, which is no reason to stop.
bool ClientEngine_RunOneFrame();
bool ClientEngine_ShouldQuit();
// The file and the cause, once a pack has failed to load or its game cannot be drawn.
const char* ClientEngine_GetFailure();
// The address of a pack that was launched and has not loaded yet. The game that launched it runs on meanwhile.
const char* ClientEngine_GetAwaitedPack();
// The download cache's status of that pack (below 1 while it comes), or -1 when none is awaited.
float ClientEngine_GetAwaitedPackStatus();
void ClientEngine_Pause(bool paused);
// Asks the game to end as soon as it can: the pause between frames and a message dispatch that runs give way, and
// ShouldQuit answers true. Needs no engine, may be called from a signal handler or any thread, and holds until
// Shutdown.
void ClientEngine_RequestStop();
// For a request to stop that reaches the host as one of its events, as its window's close: the lookout looks for it
// among them, leaving them for the host, and makes the request. While the game holds the main thread, in the pause
// between frames or a long message dispatch, the engine calls it there: ten times a second, and in the pause whenever
// the descriptor can be read (-1 for none). Needs no engine; Shutdown removes it.
void ClientEngine_SetStopLookout(void (*lookout)(void* userData), void* userData, int descriptor);
void ClientEngine_Shutdown();

// Set-up

void ClientEngine_SetSurface(void* window, int32_t left, int32_t top, int32_t right, int32_t bottom);
void ClientEngine_SetFullscreen(bool fullscreen);
// The codes 0 to 3 stand for 0, -90, 180 and 90 degrees.
void ClientEngine_SetViewportRotation(uint32_t code);
uint32_t ClientEngine_GetViewportRotation();
void ClientEngine_SetPlayerMode(PlayerMode mode);

// Before Create. Each frame then moves the game's time on by exactly 1 / rate s, whatever the wall clock says, and
// runs that are given the same input draw the same pictures. 0 follows the wall clock.
void ClientEngine_SetFixedFrameRate(uint32_t framesPerSecond);

// Needs no engine.
void ClientEngine_SetLogCallbacks(Log::Callback message, Log::Callback warning, Log::Callback error);
void ClientEngine_SetOpenURLCallback(OpenURLCallback callback, void* userData);
void ClientEngine_SetNetworkWakeUpCallback(void (*callback)(void* userData), void* userData);
// A host that answers true calls ClientEngine_OnMovieFinished later.
void ClientEngine_SetPlayMovieCallback(bool (*callback)(const char* path, void* userData), void* userData);
void ClientEngine_SetStopMovieCallback(void (*callback)(void* userData), void* userData);

// Events between host and scripts

// The handler sees the users' events of that name before the scripts do. False when the name is taken.
bool ClientEngine_RegisterNativeHandler(const char* model, const char* handlerName, NativeHandler handler,
                                        void* userData);
// For the local user, who gets it in the next frame or the one after.
bool ClientEngine_PostAIEvent(const char* model, const char* handlerName, uint8_t argumentCount,
                              const VZRX::AIVariable* arguments);

// Input

bool ClientEngine_IsMultiTouchEnabled();
void ClientEngine_OnMultiTouch(const TouchSlots& touches);
// The queue holds 64 events, so a host merges the moves that follow each other.
void ClientEngine_OnMouseMove(float x, float y);
void ClientEngine_OnMouseButtonDown();
void ClientEngine_OnMouseButtonUp();
void ClientEngine_OnAcceleration(float x, float y, float z);
// A desktop's wheel and keys. A positive step turns the wheel away from the user.
void ClientEngine_OnMouseWheel(float step);
// The key is one of the input package's kKey codes, or a code that the host gives to text without a key; the character
// is the one that it typed, or 0. A press of a key that is down already repeats it: only an edit box takes that.
void ClientEngine_OnKeyboardKey(uint8_t key, bool down, uint16_t character);
void ClientEngine_OnMovieFinished();

// The virtual keyboard, for the HUD of the local user. It is needed while an edit box has the focus and the game's
// option of the automatic virtual keyboard is on. The text lasts until the focused component changes.
bool ClientEngine_IsVirtualKeyboardNeeded();
const char* ClientEngine_GetFocusedEditText();
// Cut at the edit box's maximum length.
void ClientEngine_SetFocusedEditText(const char* text);
void ClientEngine_ClearHUDFocus();

} // namespace Corvane::ClientCore
