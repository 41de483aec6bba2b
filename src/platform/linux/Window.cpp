#include "platform/linux/Window.h"

#include "platform/linux/InputFeed.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <optional>
#include <thread>

namespace Corvane::Linux {

namespace {

constexpr std::chrono::nanoseconds kShortestFrame(1'000'000'000 / 120);
constexpr int kIdleWaitInMilliseconds = 50;

// From fractions of the window, counted from its top left.
InputFeed::Point ToPoint(float across, float down)
{
    return {2.0f * across - 1.0f, 1.0f - 2.0f * down};
}

InputFeed::Point ToPoint(int x, int y, ScreenSize size)
{
    return ToPoint((float(x) + 0.5f) / size.width, (float(y) + 0.5f) / size.height);
}

// The input package's key codes of the keys that have one.
constexpr std::pair<SDL_Scancode, uint8_t> kKeyCodes[] = {
    {SDL_SCANCODE_LCTRL, 26},        {SDL_SCANCODE_RCTRL, 27},       {SDL_SCANCODE_LSHIFT, 28},
    {SDL_SCANCODE_RSHIFT, 29},       {SDL_SCANCODE_UP, 30},          {SDL_SCANCODE_DOWN, 31},
    {SDL_SCANCODE_RIGHT, 32},        {SDL_SCANCODE_LEFT, 33},        {SDL_SCANCODE_ESCAPE, 34},
    {SDL_SCANCODE_RETURN, 35},       {SDL_SCANCODE_KP_ENTER, 35},    {SDL_SCANCODE_SPACE, 36},
    {SDL_SCANCODE_PAGEUP, 37},       {SDL_SCANCODE_PAGEDOWN, 38},    {SDL_SCANCODE_HOME, 39},
    {SDL_SCANCODE_END, 40},          {SDL_SCANCODE_INSERT, 41},      {SDL_SCANCODE_DELETE, 42},
    {SDL_SCANCODE_TAB, 43},          {SDL_SCANCODE_BACKSPACE, 76},   {SDL_SCANCODE_COMMA, 77},
    {SDL_SCANCODE_SEMICOLON, 80},    {SDL_SCANCODE_EQUALS, 82},      {SDL_SCANCODE_LEFTBRACKET, 86},
    {SDL_SCANCODE_RIGHTBRACKET, 87}, {SDL_SCANCODE_PERIOD, 93},      {SDL_SCANCODE_KP_PERIOD, 93},
    {SDL_SCANCODE_SLASH, 95},        {SDL_SCANCODE_KP_DIVIDE, 95},   {SDL_SCANCODE_BACKSLASH, 96},
    {SDL_SCANCODE_MINUS, 100},       {SDL_SCANCODE_KP_MINUS, 100},   {SDL_SCANCODE_KP_PLUS, 101},
    {SDL_SCANCODE_KP_MULTIPLY, 102}, {SDL_SCANCODE_APOSTROPHE, 103}, {SDL_SCANCODE_GRAVE, 104},
    {SDL_SCANCODE_LALT, 112},        {SDL_SCANCODE_RALT, 113},       {SDL_SCANCODE_APPLICATION, 115},
};

std::optional<uint8_t> ToKeyCode(SDL_Scancode code)
{
    if (code >= SDL_SCANCODE_A && code <= SDL_SCANCODE_Z)
        return uint8_t(code - SDL_SCANCODE_A);
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return uint8_t(44 + code - SDL_SCANCODE_F1);
    // SDL counts the digits from 1, and the keypad's from 1 too.
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_0)
        return uint8_t(56 + (code - SDL_SCANCODE_1 + 1) % 10);
    if (code >= SDL_SCANCODE_KP_1 && code <= SDL_SCANCODE_KP_0)
        return uint8_t(66 + (code - SDL_SCANCODE_KP_1 + 1) % 10);
    const auto* found = std::ranges::find(kKeyCodes, code, &std::pair<SDL_Scancode, uint8_t>::first);
    return found != std::end(kKeyCodes) ? std::optional(found->second) : std::nullopt;
}

// SDL falls back to drivers that show nothing.
bool HasDisplay()
{
    const std::string_view driver = SDL_GetCurrentVideoDriver();
    if (driver != "offscreen" && driver != "dummy")
        return true;
    SDL_SetError("there is no display; --headless needs none");
    return false;
}

} // namespace

std::unique_ptr<Window> Window::Open(const char* title, ScreenSize size, GLESVersion version, std::string& error)
{
    std::unique_ptr<Window> window(new Window(size, version));
    if (window->Create(title))
        return window;
    error = SDL_GetError();
    return nullptr;
}

bool Window::Create(const char* title)
{
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_OPENGL_ES_DRIVER, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || !HasDisplay())
        return false;

    // No alpha, which a compositor would take for transparency.
    const std::pair<SDL_GLattr, int> attributes[] = {
        {SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES},
        {SDL_GL_CONTEXT_MAJOR_VERSION, int(GetVersion())},
        {SDL_GL_CONTEXT_MINOR_VERSION, 0},
        {SDL_GL_RED_SIZE, kColorBits},
        {SDL_GL_GREEN_SIZE, kColorBits},
        {SDL_GL_BLUE_SIZE, kColorBits},
        {SDL_GL_DEPTH_SIZE, kDepthBits},
        {SDL_GL_STENCIL_SIZE, kStencilBits},
    };
    for (const auto& [attribute, value] : attributes)
        SDL_GL_SetAttribute(attribute, value);

    m_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, GetSize().width,
                                GetSize().height, SDL_WINDOW_OPENGL);
    if (!m_window || !(m_context = SDL_GL_CreateContext(m_window)))
        return false;
    SDL_GL_SetSwapInterval(1);
    return true;
}

Window::~Window()
{
    SetSampleCount(0);
    if (m_context)
        SDL_GL_DeleteContext(m_context);
    if (m_window)
        SDL_DestroyWindow(m_window);
    SDL_Quit();
}

void* Window::GetGLFunction(const char* name) const
{
    return SDL_GL_GetProcAddress(name);
}

void Window::Present()
{
    SDL_GL_SwapWindow(m_window);
    std::this_thread::sleep_until(m_nextFrame);
    m_nextFrame = std::chrono::steady_clock::now() + kShortestFrame;
}

void Window::PollEvents(InputFeed& input)
{
    if (m_minimized)
        SDL_WaitEventTimeout(nullptr, kIdleWaitInMilliseconds);
    for (SDL_Event event; SDL_PollEvent(&event);)
        HandleEvent(event, input);

    const Uint8* keys = SDL_GetKeyboardState(nullptr);
    input.SetTilt({float(keys[SDL_SCANCODE_RIGHT] - keys[SDL_SCANCODE_LEFT]),
                   float(keys[SDL_SCANCODE_UP] - keys[SDL_SCANCODE_DOWN])});
}

// SDL follows the close of its only window with a quit.
bool Window::IsClosing() const
{
    SDL_PumpEvents();
    SDL_Event quit;
    return SDL_PeepEvents(&quit, 1, SDL_PEEKEVENT, SDL_QUIT, SDL_QUIT) > 0;
}

int Window::GetEventDescriptor() const
{
    SDL_SysWMinfo system;
    SDL_VERSION(&system.version);
    if (!SDL_GetWindowWMInfo(m_window, &system) || system.subsystem != SDL_SYSWM_X11)
        return -1;
    return ConnectionNumber(system.info.x11.display);
}

// SDL reports the first finger as a mouse too, as the client wants it. That one must not become a second touch.
void Window::HandleEvent(const SDL_Event& event, InputFeed& input)
{
    switch (event.type) {
    case SDL_QUIT: m_closed = true; break;
    case SDL_WINDOWEVENT: m_minimized = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0; break;
    case SDL_MOUSEMOTION: {
        const InputFeed::Point position = ToPoint(event.motion.x, event.motion.y, GetSize());
        input.MoveMouse(position);
        input.MoveTouch(InputFeed::kMouseTouch, position);
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        if (event.button.button != SDL_BUTTON_LEFT)
            break;
        const InputFeed::Point position = ToPoint(event.button.x, event.button.y, GetSize());
        input.SetMouseButton(event.type == SDL_MOUSEBUTTONDOWN, position);
        if (event.type == SDL_MOUSEBUTTONUP)
            input.EndTouch(InputFeed::kMouseTouch, position);
        else if (event.button.which != SDL_TOUCH_MOUSEID)
            input.BeginTouch(InputFeed::kMouseTouch, position, event.button.clicks);
        break;
    }
    case SDL_MOUSEWHEEL:
        if (event.wheel.y != 0)
            input.TurnWheel(float(event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -event.wheel.y : event.wheel.y));
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
        if (const std::optional<uint8_t> key = ToKeyCode(event.key.keysym.scancode))
            input.SetKey(*key, event.type == SDL_KEYDOWN);
        else if (event.type == SDL_KEYDOWN)
            input.PressUncodedKey();
        break;
    case SDL_TEXTINPUT: input.TypeText(event.text.text); break;
    case SDL_FINGERDOWN: input.BeginTouch(event.tfinger.fingerId, ToPoint(event.tfinger.x, event.tfinger.y), 1); break;
    case SDL_FINGERMOTION: input.MoveTouch(event.tfinger.fingerId, ToPoint(event.tfinger.x, event.tfinger.y)); break;
    case SDL_FINGERUP: input.EndTouch(event.tfinger.fingerId, ToPoint(event.tfinger.x, event.tfinger.y)); break;
    default: break;
    }
}

} // namespace Corvane::Linux
