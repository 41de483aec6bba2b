#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Core/Thread.h"
#include "support/DrivenClock.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gmock/gmock.h>

#include <cmath>
#include <functional>
#include <map>
#include <semaphore>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace Corvane::EngineCore {
namespace {

TEST(Saturate, StopsAtTheLimits)
{
    EXPECT_EQ(Saturate<int32_t>(-2.9f), -2);
    EXPECT_EQ(Saturate<int32_t>(0x1p31f), INT32_MAX);
    EXPECT_EQ(Saturate<int32_t>(-INFINITY), INT32_MIN);
    EXPECT_EQ(Saturate<int32_t>(NAN), 0);
    EXPECT_EQ(Saturate<uint32_t>(-1.0f), 0u);
    EXPECT_EQ(Saturate<uint32_t>(4e9f), 4'000'000'000u);
    EXPECT_EQ(Saturate<uint8_t>(256.0), 255);
}

TEST(Log, WritesStampedLinesAtOnce)
{
    const Testing::TemporaryFolder folder;
    std::FILE* stream = std::fopen((folder / "log").c_str(), "w");
    Log::SetFile(stream);
    Log::Warning(LogCategory::Game, "100%s");
    Log::Message(LogCategory::Game, nullptr);
    Log::ErrorF(LogCategory::Game, "%s", std::string(5000, 'x').c_str());
    Log::SetFile(nullptr);

    const std::string stamp = R"(\[[01][0-9]/[0-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2}\])";
    EXPECT_THAT(Testing::ReadText(folder / "log"),
                testing::MatchesRegex(stamp + " !!! 100%s\n" + stamp + " XXX x{2047}\n"));
    std::fclose(stream);
}

using Lines = std::vector<std::string>;

// The lines of a log file, each with its stamp checked and taken off.
class LogFile {
public:
    LogFile() : m_stream(std::fopen((m_folder / "log").c_str(), "w")) { Log::SetFile(m_stream); }
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;
    ~LogFile() { Close(); }

    Lines Close()
    {
        if (!m_stream)
            return {};
        Log::SetFile(nullptr);
        std::fclose(std::exchange(m_stream, nullptr));
        Lines lines;
        std::istringstream text(Testing::ReadText(m_folder / "log"));
        for (std::string line; std::getline(text, line);) {
            EXPECT_THAT(line, testing::MatchesRegex(R"(\[[01][0-9]/[0-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2}\] .*)"));
            lines.push_back(line.substr(line.find("] ") + 2));
        }
        return lines;
    }

private:
    Testing::TemporaryFolder m_folder;
    std::FILE* m_stream;
};

TEST(Log, ALineThatComesAgainAndAgainGoesOutOnceAndThenHowManyTimesMore)
{
    LogFile file;
    const Testing::LogCapture capture;
    constexpr const char* kInUse = "Could not create component : tag 't' already in use";
    for (int i = 0; i < 300'000; ++i)
        Log::WarningF(LogCategory::None, "Could not create component : tag '%s' already in use", "t");
    Log::Message(LogCategory::Game, "next");
    for (int i = 0; i < 1'001; ++i)
        Log::Warning(LogCategory::None, kInUse);

    // Closing the file is the end: what is still counted is written then.
    EXPECT_EQ(file.Close(),
              (Lines{std::string("!!! ") + kInUse, "!!! (the last line came 299,999 times more)", "... next",
                     std::string("!!! ") + kInUse, "!!! (the last line came 1,000 times more)"}));
    EXPECT_EQ(capture.Problems(), (Lines{kInUse, "(the last line came 299,999 times more)", kInUse,
                                         "(the last line came 1,000 times more)"}));
    EXPECT_EQ(capture.Messages(), Lines{"next"});
}

TEST(Log, OnlyTheSameTextAtTheSameLevelInTheSameCategoryIsTheSameLine)
{
    const std::string longText(3000, 'x');
    const std::string otherLongText = longText.substr(1) + 'y';
    const auto times = [](int count, const std::function<void()>& write) {
        for (int i = 0; i < count; ++i)
            write();
    };
    const auto warn = [](const std::string& text) { Log::Warning(LogCategory::Game, text.c_str()); };
    const struct {
        const char* name;
        std::function<void()> write;
        Lines lines;
    } cases[] = {
        {"once more is written again", [&] { times(2, [&] { warn("a"); }); }, {"!!! a", "!!! a"}},
        {"the end of a frame counts",
         [&] {
             times(3, [&] { warn("a"); });
             Log::FlushRepeats();
         },
         {"!!! a", "!!! (the last line came 2 times more)"}},
        {"once more after its count is written again",
         [&] {
             times(3, [&] { warn("a"); });
             Log::FlushRepeats();
             warn("a");
             Log::FlushRepeats();
         },
         {"!!! a", "!!! (the last line came 2 times more)", "!!! a"}},
        {"another level",
         [&] {
             warn("a");
             Log::Error(LogCategory::Game, "a");
         },
         {"!!! a", "XXX a"}},
        {"another category",
         [&] {
             warn("a");
             Log::Warning(LogCategory::Sound, "a");
         },
         {"!!! a", "!!! a"}},
        {"another text",
         [&] {
             warn("a");
             warn("ab");
             warn("a");
         },
         {"!!! a", "!!! ab", "!!! a"}},
        {"a long text",
         [&] { times(2, [&] { warn(longText); }); },
         {"!!! " + longText, "!!! (the last line came 1 time more)"}},
        {"long texts alike in what is kept",
         [&] {
             warn(longText);
             warn(otherLongText);
         },
         {"!!! " + longText, "!!! " + otherLongText}},
    };
    for (const auto& [name, write, lines] : cases) {
        SCOPED_TRACE(name);
        LogFile file;
        write();
        EXPECT_EQ(file.Close(), lines);
    }
}

// A game that warns in every frame, as one whose events bounce past the limit does, or that loops on a warning in
// every frame, adds a line to its log now and then, and the counts say how many times the line came.
TEST(Log, ALineThatComesEveryFrameIsCountedNowAndThen)
{
    const auto frames = [](int count, int perFrame) {
        for (int frame = 0; frame < count; ++frame) {
            for (int i = 0; i < perFrame; ++i)
                Log::Warning(LogCategory::Scripting, "limit");
            Log::EndFrame();
        }
    };
    const struct {
        const char* name;
        std::function<void()> write;
        Lines lines;
    } cases[] = {
        {"once a frame",
         [&] { frames(20, 1); },
         {"!!! limit", "!!! limit", "!!! (the last line came 2 times more, 4 in all)",
          "!!! (the last line came 4 times more, 8 in all)", "!!! (the last line came 8 times more, 16 in all)",
          "!!! (the last line came 4 times more, 20 in all)"}},
        {"in a loop of every frame",
         [&] { frames(4, 1000); },
         {"!!! limit", "!!! (the last line came 999 times more)",
          "!!! (the last line came 2,000 times more, 3,000 in all)",
          "!!! (the last line came 1,000 times more, 4,000 in all)"}},
        // Its count comes by the frames that it would have waited, not only with the next line.
        {"until it stops",
         [&] {
             frames(5, 1);
             frames(3, 0);
             Log::Message(LogCategory::Game, "next");
         },
         {"!!! limit", "!!! limit", "!!! (the last line came 2 times more, 4 in all)", "!!! limit", "... next"}},
        {"told, then once more",
         [&] {
             frames(1, 3);
             frames(1, 1);
             Log::Message(LogCategory::Game, "next");
         },
         {"!!! limit", "!!! (the last line came 2 times more)", "!!! limit", "... next"}},
    };
    for (const auto& [name, write, lines] : cases) {
        SCOPED_TRACE(name);
        LogFile file;
        write();
        EXPECT_EQ(file.Close(), lines);
    }

    // A game of an hour at 60 frames a second.
    LogFile file;
    frames(216'000, 1);
    const Lines hour = file.Close();
    EXPECT_LT(hour.size(), 80u);
    EXPECT_THAT(hour.back(), testing::EndsWith(" times more, 216,000 in all)"));
}

// A host that shows only what scripts say shows the count of a script's line, and not that of the engine's.
TEST(Log, TheCountOfAScriptsLineIsTheScriptsAndAnEnginesTheEngines)
{
    static std::vector<std::pair<std::string, bool>> seen;
    seen.clear();
    Log::SetMessageCallback([](LogCategory, const char* text) { seen.emplace_back(text, Log::IsScriptLine()); });
    {
        const Log::ScriptLine scriptLine;
        for (int i = 0; i < 3; ++i)
            Log::Message(LogCategory::Scripting, "said");
    }
    Log::Message(LogCategory::Scripting, "said");
    for (int i = 0; i < 2; ++i)
        Log::Message(LogCategory::Scripting, "said");
    {
        const Log::ScriptLine scriptLine;
        Log::Message(LogCategory::Scripting, "said");
    }
    Log::SetMessageCallback(nullptr);
    const std::vector<std::pair<std::string, bool>> expected = {{"said", true},
                                                                {"(the last line came 2 times more)", true},
                                                                {"said", false},
                                                                {"(the last line came 2 times more)", false},
                                                                {"said", true}};
    EXPECT_EQ(seen, expected);
}

TEST(Log, ALineThatACallbackLogsGoesToTheFileAlone)
{
    LogFile file;
    Log::SetErrorCallback([](LogCategory, const char* text) {
        if (text == std::string_view("outer"))
            Log::Error(LogCategory::Game, "inner");
    });
    Log::Error(LogCategory::Game, "outer");
    Log::SetErrorCallback(nullptr);
    EXPECT_EQ(file.Close(), (Lines{"XXX inner", "XXX outer"}));
}

// A host may switch its callbacks off, close the file or end the process from within a callback, as it could before
// the log kept the lines of callbacks in order: the log does what it is asked at once rather than wait on itself.
TEST(Log, ACallbackMayChangeTheLogOrEndTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    static int calls;
    using Callback = void (*)(LogCategory, const char*);
    const struct {
        const char* name;
        Callback callback;
        int status; // the calls that it had: a, the count of two more and b make 3
    } cases[] = {
        {"switches itself off",
         [](LogCategory, const char*) {
             ++calls;
             Log::SetWarningCallback(nullptr);
         },
         1},
        {"closes the file",
         [](LogCategory, const char*) {
             ++calls;
             Log::SetFile(nullptr);
         },
         4}, // after each change of sinks, the line is new to them
        {"counts what came again",
         [](LogCategory, const char*) {
             ++calls;
             Log::FlushRepeats();
         },
         3},
        {"ends the process at the count",
         [](LogCategory, const char* text) {
             if (std::string_view(text) == "(the last line came 2 times more)")
                 std::exit(100);
         },
         100},
    };
    for (const auto& [name, callback, status] : cases) {
        SCOPED_TRACE(name);
        // A log that waited on itself would hold the process until the alarm.
        EXPECT_EXIT(
            {
                alarm(5);
                Log::SetFile(stderr);
                Log::SetWarningCallback(callback);
                for (const char* text : {"a", "a", "a", "b"})
                    Log::Warning(LogCategory::Game, text);
                Log::SetWarningCallback(nullptr);
                Log::SetFile(nullptr);
                std::exit(calls);
            },
            testing::ExitedWithCode(status), "");
    }
}

TEST(Log, WhatCameAgainIsCountedWhenTheProcessEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Log::SetFile(stderr);
            for (int i = 0; i < 3; ++i)
                Log::Warning(LogCategory::Game, "a");
            std::exit(0);
        },
        testing::ExitedWithCode(0), "\\] !!! a\n.*\\] !!! \\(the last line came 2 times more\\)");
}

TEST(LogThreads, NoLineThatThreadsRepeatIsLost)
{
    constexpr int kThreads = 4;
    constexpr int kLines = 20'000;
    LogFile file;
    const Testing::LogCapture callbacksToo;
    {
        std::vector<std::jthread> threads;
        for (int t = 0; t < kThreads; ++t) {
            threads.emplace_back([t] {
                for (int i = 0; i < kLines; ++i)
                    i % 1000 == 999 ? Log::MessageF(LogCategory::Game, "thread %d", t)
                                    : Log::Warning(LogCategory::Game, "same");
            });
        }
    }
    // Each line stands for itself, and each count for that many more of the line before it.
    const auto count = [](const Lines& lines) {
        constexpr std::string_view kCount = "!!! (the last line came ";
        std::map<std::string, int> counts;
        std::string last;
        for (const std::string& line : lines) {
            int repeats = 0;
            if (line.starts_with(kCount)) {
                for (const char c : line.substr(kCount.size()))
                    if (c >= '0' && c <= '9')
                        repeats = repeats * 10 + (c - '0');
                    else if (c != ',')
                        break;
                counts[last] += repeats;
            } else {
                counts[last = line] += 1;
            }
        }
        return counts;
    };
    std::map<std::string, int> expected = {{"!!! same", kThreads * kLines * 999 / 1000}};
    for (int t = 0; t < kThreads; ++t)
        expected["... thread " + std::to_string(t)] = kLines / 1000;
    EXPECT_EQ(count(file.Close()), expected);
}

TEST(Timer, MeasuresFromItsLastReset)
{
    Testing::DrivenClock clock;
    Timer timer;
    clock.Advance(1.5);
    EXPECT_EQ(timer.Update(), 1.5f);
    clock.Advance(1.0);
    EXPECT_EQ(timer.Update(), 2.5f);
    timer.Reset();
    clock.Advance(0.25);
    EXPECT_EQ(timer.Update(), 0.25f);
}

TEST(WorkerThreads, OneBodyRunsAtATimeAndMayRunAgain)
{
    struct Worker : Thread {
        void Run() override
        {
            mayFinish.acquire();
            ++runs;
        }
        std::counting_semaphore<> mayFinish{0};
        int runs = 0;
    } worker;

    EXPECT_TRUE(worker.Start() && worker.Start() && worker.IsRunning());
    worker.mayFinish.release(2);
    worker.Join();
    EXPECT_FALSE(worker.IsRunning());
    EXPECT_EQ(worker.runs, 1);

    EXPECT_TRUE(worker.Start());
    worker.Join();
    EXPECT_EQ(worker.runs, 2);
}

} // namespace
} // namespace Corvane::EngineCore
