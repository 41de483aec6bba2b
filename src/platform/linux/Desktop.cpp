// The platform services that the window system gives. Without a window, the clipboard is the process's own.
#include "EngineCore/LowLevel/Platform/Platform.h"

#include <SDL.h>

#include <memory>
#include <string>

namespace Corvane::EngineCore::Platform {

namespace {

std::string windowlessClipboard;

bool HasWindowSystem()
{
    return SDL_WasInit(SDL_INIT_VIDEO) != 0;
}

} // namespace

void SetWakeLock(bool enabled)
{
    if (HasWindowSystem())
        enabled ? SDL_DisableScreenSaver() : SDL_EnableScreenSaver();
}

String GetClipboardText()
{
    if (!HasWindowSystem())
        return String(windowlessClipboard);
    return std::unique_ptr<char, decltype(&SDL_free)>(SDL_GetClipboardText(), SDL_free).get();
}

void SetClipboardText(const String& text)
{
    if (text.IsEmpty())
        return;
    if (HasWindowSystem())
        SDL_SetClipboardText(text.CStr());
    else
        windowlessClipboard = text.View();
}

} // namespace Corvane::EngineCore::Platform
