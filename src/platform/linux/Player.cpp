#include "platform/linux/Player.h"

#include "ClientCore/Engine/ClientInterface.h"
#include "platform/linux/Desktop.h"
#include "platform/linux/FrameCapture.h"
#include "platform/linux/GameFiles.h"
#include "platform/linux/HeadlessSurface.h"
#include "platform/linux/InputFeed.h"
#include "platform/linux/QuietAudio.h"
#include "platform/linux/Window.h"

#include <csignal>
#include <thread>

namespace Corvane::Linux {

using namespace ClientCore;
using namespace std::chrono_literals;

namespace {

using Failure = std::optional<std::string>;

// A local pack needs a few turns. One that takes this many without a byte more of it arriving will never come.
constexpr int kMaxWaitingTurns = 1000;
constexpr auto kIdleTurn = 1ms;

bool showsEngineMessages = false;

void Print(LogCategory, const char* text)
{
    std::fprintf(stderr, "%s\n", text);
}

// The terminal is for what a game's maker needs: the problems, and what the scripts say. The log file has it all.
void PrintMessage(LogCategory category, const char* text)
{
    if (showsEngineMessages || Log::IsScriptLine())
        Print(category, text);
}

void CatchStopSignals()
{
    for (const int signal : {SIGINT, SIGTERM})
        std::signal(signal, [](int) { ClientEngine_RequestStop(); });
}

std::string ToAddress(const std::filesystem::path& pack)
{
    return pack.empty() ? "" : "file://" + pack.string();
}

class Player {
public:
    Player(const CommandLine& commandLine, const GameFiles& files) : m_commandLine(commandLine), m_files(files) {}

    Failure Run()
    {
        if (const Failure failure = OpenSurface())
            return failure;
        if (!StartClient())
            return Blame("the engine did not start");
        const Failure failure = RunFrames();
        ClientEngine_Shutdown();
        return failure ? failure : SaveScreenshot();
    }

private:
    Failure Blame(const std::string& cause) const { return m_files.mainPack.string() + ": " + cause; }

    Failure OpenSurface();
    bool StartClient();
    Failure RunFrames();
    bool IsReadyForFrame();
    void FinishFrame();
    bool IsOver() const;
    Failure SaveScreenshot() const;

    const CommandLine& m_commandLine;
    const GameFiles& m_files;
    std::unique_ptr<Surface> m_surface;
    Window* m_window = nullptr; // the surface, unless that is headless
    InputFeed m_input;
    FrameCapture m_lastFrame;
    DesktopOpener m_opener;
    uint64_t m_drawnFrames = 0;
    bool m_paused = false;
};

Failure Player::OpenSurface()
{
    std::string error = "the driver has none of that size";
    for (const GLESVersion version : {GLESVersion::ES2, GLESVersion::ES1}) {
        if (m_surface || (version == GLESVersion::ES2 && m_commandLine.forceGLES1))
            continue;
        if (m_commandLine.headless) {
            m_surface = CreateHeadlessSurface(m_commandLine.size, version);
        } else {
            std::unique_ptr<Window> window = Window::Open(m_files.title.c_str(), m_commandLine.size, version, error);
            m_window = window.get();
            m_surface = std::move(window);
        }
    }
    return m_surface ? std::nullopt : Blame("no OpenGL ES context: " + error);
}

// A desktop has no network to wake and no movie player to lend, so those callbacks stay unset. The log goes to
// standard error before the engine starts, so that what it says while it starts is seen there too.
bool Player::StartClient()
{
    showsEngineMessages = m_commandLine.verbose;
    ClientEngine_SetLogCallbacks(PrintMessage, Print, Print);
    ClientEngine_SetFixedFrameRate(m_commandLine.fixedFrameRate);
    if (!ClientEngine_Create(m_files.home.c_str()))
        return false;
    ClientEngine_SetViewportRotation(0);
    ClientEngine_SetSurface(nullptr, 0, 0, m_surface->GetSize().width, m_surface->GetSize().height);
    ClientEngine_SetFullscreen(false);
    ClientEngine_SetPlayerMode(PlayerMode::Standalone);
    if (m_window) {
        const auto open = [](const char* url, const char*, void* opener) {
            static_cast<DesktopOpener*>(opener)->Open(url);
        };
        ClientEngine_SetOpenURLCallback(open, &m_opener);
        const auto lookout = [](void* window) {
            if (static_cast<const Window*>(window)->IsClosing())
                ClientEngine_RequestStop();
        };
        ClientEngine_SetStopLookout(lookout, m_window, m_window->GetEventDescriptor());
    }

    ClientEngine_StartUp(ToAddress(m_files.startUpPack).c_str(), ToAddress(m_files.mainPack).c_str(), nullptr);
    return true;
}

Failure Player::RunFrames()
{
    float awaitedStatus = -1.0f;
    for (int waitingTurns = 0; !IsOver();) {
        if (!IsReadyForFrame())
            continue;
        const bool hasRun = ClientEngine_RunOneFrame();
        if (const char* failure = ClientEngine_GetFailure(); *failure)
            return failure;
        // The frame in which a game quits shows nothing of it any more.
        if (ClientEngine_ShouldQuit())
            break;

        if (hasRun)
            FinishFrame();
        else
            std::this_thread::sleep_for(kIdleTurn);

        // What a game draws while it waits for the pack that it launched is shown, but is no success yet.
        const std::string_view awaited = ClientEngine_GetAwaitedPack();
        if (const float status = ClientEngine_GetAwaitedPackStatus(); status != awaitedStatus) {
            awaitedStatus = status;
            waitingTurns = 0;
        }
        if (hasRun && awaited.empty()) {
            waitingTurns = 0;
            ++m_drawnFrames;
        } else if (++waitingTurns == kMaxWaitingTurns) {
            constexpr const char* kCause = "the pack never became ready";
            return awaited.empty() ? Blame(kCause) : std::string(awaited) + ": " + kCause;
        }
    }
    return std::nullopt;
}

bool Player::IsReadyForFrame()
{
    if (m_window) {
        m_window->PollEvents(m_input);
        if (m_window->IsClosed())
            ClientEngine_RequestStop();
        if (std::exchange(m_paused, m_window->IsMinimized()) != m_window->IsMinimized())
            ClientEngine_Pause(m_paused);
    }
    if (!m_paused)
        m_input.Flush();
    return !m_paused;
}

void Player::FinishFrame()
{
    m_surface->Resolve();
    // Any frame may turn out to be the last.
    if (!m_commandLine.screenshot.empty())
        m_lastFrame.Read(*m_surface);
    m_surface->Present();
}

bool Player::IsOver() const
{
    const uint64_t limit = m_commandLine.frameLimit;
    return ClientEngine_ShouldQuit() || (m_window && m_window->IsClosed()) || (limit != 0 && m_drawnFrames >= limit);
}

Failure Player::SaveScreenshot() const
{
    const std::filesystem::path& path = m_commandLine.screenshot;
    if (path.empty() || m_lastFrame.Save(path))
        return std::nullopt;
    return path.string() + (m_drawnFrames == 0 ? ": no frame was drawn" : ": cannot be written");
}

} // namespace

std::optional<std::string> Play(const CommandLine& commandLine)
{
    CatchStopSignals();
    QuietAudioLibraries();
    const auto located = GameFiles::Locate(commandLine.game, commandLine.home);
    if (const GameFiles* files = std::get_if<GameFiles>(&located))
        return Player(commandLine, *files).Run();
    return std::get<std::string>(located);
}

} // namespace Corvane::Linux
