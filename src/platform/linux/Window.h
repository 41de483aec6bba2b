// A window on the desktop, and the events that come from it.
#pragma once

#include "platform/linux/Surface.h"

#include <chrono>
#include <memory>
#include <string>

struct SDL_Window;
union SDL_Event;

namespace Corvane::Linux {

class InputFeed;

class Window final : public Surface {
public:
    // Null when there is no display, or it has no such context; `error` then says why.
    static std::unique_ptr<Window> Open(const char* title, ScreenSize size, GLESVersion version, std::string& error);
    ~Window() override;

    void* GetGLFunction(const char* name) const override;
    // Waits for the display, and for longer where that would allow more than 120 frames a second.
    void Present() override;

    // While the window is minimised, this waits a little for something to happen.
    void PollEvents(InputFeed& input);
    bool IsMinimized() const { return m_minimized; }
    bool IsClosed() const { return m_closed; }
    // Whether the display has asked to close the window, while the events stay for PollEvents.
    bool IsClosing() const;
    // Readable when the display has sent something; -1 when its connection has none to give.
    int GetEventDescriptor() const;

private:
    Window(ScreenSize size, GLESVersion version) : Surface(size, version) {}

    bool Create(const char* title);
    void HandleEvent(const SDL_Event& event, InputFeed& input);

    SDL_Window* m_window = nullptr;
    void* m_context = nullptr;
    std::chrono::steady_clock::time_point m_nextFrame;
    bool m_minimized = false;
    bool m_closed = false;
};

} // namespace Corvane::Linux
