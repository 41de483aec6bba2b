// Plays a game headless and unpaced for long, as a session host or a long test does.
#include "EngineCore/LowLevel/Core/Memory/AddressSanitizer.h"
#include "authoring/FontWriter.h"
#include "support/TestData.h"
#include "support/TestGames.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace Corvane::Testing {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// Under a sanitizer the engine is many times slower and the driver is not, which then keeps up with any frame: neither
// the memory nor the time that a stop takes would show what the driver does with frames that it has not drawn.
#if !defined(CORVANE_ADDRESS_SANITIZER) && !defined(__SANITIZE_THREAD__)

// Five labels with backgrounds over the top of the screen, whose texts change in every frame. The game says when it is
// ready, and saves and says farewell when it is stopped.
void SaveLabelGame(const fs::path& pack)
{
    Authoring::PackWriter writer = MakeGamePack(MainModel()
                                                    .Number("frames")
                                                    .Handler("onInit", R"(
        application.loadCurrentUserEnvironment("Runs")
        for i = 1, 5 do
            local label = hud.newComponent(application.getCurrentUser(), hud.kComponentTypeLabel, "Label" .. i)
            hud.setComponentPosition(label, 10 + 20 * (i - 1), 90)
            hud.setComponentSize(label, 18, 8)
            hud.setComponentBackgroundColor(label, 40 * i, 60, 160, 200)
            hud.setLabelFont(label, "Sans")
        end
        log.message("ready"))")
                                                    .Handler("onEnterFrame", R"(
        this.frames(this.frames() + 1)
        for i = 1, 5 do
            hud.setLabelText(hud.getComponent(application.getCurrentUser(), "Label" .. i), "Frame " .. this.frames())
        end)")
                                                    .Handler("onApplicationWillQuit", R"(
        application.setCurrentUserEnvironmentVariable("frames", this.frames())
        application.saveCurrentUserEnvironment()
        log.message("farewell"))"));
    writer.Add("Resources/Fonts/Sans.fnt",
               Authoring::FontWriter("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").Build());
    WriteBytes(pack, writer.Build());
}

// The player at the default size, with what it says in a file.
class PlayerRun {
public:
    PlayerRun(const TemporaryFolder& folder, const std::vector<std::string>& options) : m_errors(folder / "errors.txt")
    {
        std::vector<std::string> arguments = {CORVANE_PLAYER, "--headless", "--home", folder / "home"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        arguments.push_back(folder / "Game.qmk");
        std::vector<char*> argv;
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);

        const int errors = open(m_errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        m_pid = fork();
        if (m_pid == 0) {
            dup2(errors, STDOUT_FILENO);
            dup2(errors, STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(errors);
    }

    ~PlayerRun()
    {
        if (m_pid > 0 && !m_ended) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    std::string Errors() const { return ReadText(m_errors); }

    // Whether the player has said the line, in at most that long.
    bool Awaits(const std::string& line, std::chrono::seconds patience)
    {
        for (const auto end = std::chrono::steady_clock::now() + patience; std::chrono::steady_clock::now() < end;) {
            if (Errors().find(line + "\n") != std::string::npos)
                return true;
            std::this_thread::sleep_for(20ms);
        }
        return false;
    }

    void Signal(int signal) const { kill(m_pid, signal); }

    // The exit status, or -1 for a player that ended otherwise, and the most memory that it held, in megabytes.
    std::pair<int, double> Wait()
    {
        int status = 0;
        rusage usage{};
        m_ended = wait4(m_pid, &status, 0, &usage) == m_pid;
        return {m_ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss / 1024.0};
    }

private:
    std::string m_errors;
    pid_t m_pid = -1;
    bool m_ended = false;
};

class HeadlessRunTest : public testing::Test {
protected:
    void SetUp() override { SaveLabelGame(folder / "Game.qmk"); }

    TemporaryFolder folder;
};

// A driver that is not kept to the frames that the engine makes queues them, and holds memory for each until it has
// drawn it, which may be at the end of the run.
TEST_F(HeadlessRunTest, AGameDrawnForLongHoldsNoMoreMemoryThanAShortRun)
{
    std::vector<double> peaks;
    for (const char* frames : {"300", "6000"}) {
        PlayerRun run(folder, {"--frames", frames});
        const auto [status, peakMB] = run.Wait();
        ASSERT_EQ(status, 0) << run.Errors();
        peaks.push_back(peakMB);
    }
    EXPECT_LT(peaks[1] - peaks[0], 40) << peaks[0] << " MB at 300 frames, " << peaks[1] << " MB at 6,000";
}

// A stop does not wait for frames that the driver has queued, which took a second or more. Unloaded, the stop takes
// about 60 ms; the bound leaves room for a loaded machine.
TEST_F(HeadlessRunTest, AStopEndsALongRunAtOnceAndSaysFarewell)
{
    PlayerRun run(folder, {});
    ASSERT_TRUE(run.Awaits("ready", 60s)) << run.Errors();
    std::this_thread::sleep_for(3s);
    const auto start = std::chrono::steady_clock::now();
    run.Signal(SIGINT);
    const int status = run.Wait().first;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status, 0) << run.Errors();
    EXPECT_LT(took, 1s) << std::chrono::duration<double, std::milli>(took).count() << " ms";
    EXPECT_NE(run.Errors().find("farewell\n"), std::string::npos) << run.Errors();
    EXPECT_TRUE(fs::exists(folder / "home/Saves/Runs.qms"));
}

// Emptying a document walked with a handle to each of its children costs what it held, so that a stop that comes
// meanwhile waits for little.
TEST_F(HeadlessRunTest, AStopDuringTheEmptyingOfAWalkedDocumentEndsThePlayerAtOnce)
{
    WriteBytes(folder / "Game.qmk", MakeGamePack(MainModel().XML("document").Handler("onEnterFrame", R"(
        local document = this.document()
        xml.empty(document)
        local root = xml.getRootElement(document)
        for i = 1, 120000 do
            xml.appendElementChild(root, "item", "")
        end
        local child = xml.getElementFirstChild(root)
        while child do
            child = xml.getElementNextSibling(child)
        end
        log.message("walked")
        xml.empty(document))"))
                                        .Build());
    PlayerRun run(folder, {});
    ASSERT_TRUE(run.Awaits("walked", 60s)) << run.Errors();
    const auto start = std::chrono::steady_clock::now();
    run.Signal(SIGTERM);
    const int status = run.Wait().first;
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(status, 0) << run.Errors();
    EXPECT_LT(took, 2s) << std::chrono::duration<double, std::milli>(took).count() << " ms";
}

#endif

} // namespace
} // namespace Corvane::Testing
