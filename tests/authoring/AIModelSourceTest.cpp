#include "authoring/AIModelSource.h"
#include "support/TestData.h"

#include <gmock/gmock.h>

namespace Corvane::Authoring {
namespace {

constexpr std::string_view kHeader = "-- A kite.\nKite.nPhase = 0\n";
constexpr std::string_view kFrame = "function Kite.onEnterFrame()\n    this.nPhase(1)\nend\n";

class AIModelSourceTest : public testing::Test {
protected:
    std::map<std::string, std::string> Read(const std::string& text)
    {
        Testing::WriteText(path, text);
        return ReadAIModelSource(path).Build();
    }

    std::string Fault(const std::string& text)
    {
        try {
            Read(text);
        } catch (const std::runtime_error& fault) {
            return fault.what();
        }
        return "no fault";
    }

    Testing::TemporaryFolder folder;
    std::filesystem::path path = folder / "Kite.lua";
};

// Errors in a script name the lines of the file that it came from.
TEST_F(AIModelSourceTest, EachFunctionKeepsTheLinesOfTheFile)
{
    const auto files = Read(std::string(kHeader) + "function Kite.Fly_onLoop()\nend\n" + std::string(kFrame) +
                            "function Kite.rise()\n    return 2\nend\n");
    const auto lineOf = [&files](const std::string& script, std::string_view text) {
        const std::string& code = files.at("Resources/Scripts/Kite_" + script + ".lub");
        return std::count(code.begin(), code.begin() + code.find(text), '\n') + 1;
    };
    EXPECT_EQ(lineOf("Handler_onEnterFrame", "this.nPhase(1)"), 6);
    EXPECT_EQ(lineOf("Function_rise", "return 2"), 9);
    EXPECT_TRUE(files.contains("Resources/Scripts/Kite_State_Fly_onLoop.lub"));
}

// Without its end, a function would take in the ones below it, and the model would lose them without a word.
TEST_F(AIModelSourceTest, AFunctionWithoutItsEndIsAFaultOfItsLine)
{
    const std::string path = this->path.string();
    EXPECT_EQ(Fault(std::string(kHeader) + "function Kite.broken( then\n" + std::string(kFrame)),
              path + ":3: no end at the start of a line before the next function");
    EXPECT_EQ(Fault(std::string(kHeader) + "function Kite.broken()\n    return 1\n"),
              path + ":3: no end at the start of a line");
    EXPECT_THAT(Fault(std::string(kHeader) + "print(1)\n"),
                testing::StartsWith(path + ":3: not a declaration: at the start of a line, a file holds only variables "
                                           "(Kite.name = value), functions (function Kite.name(...) to an end)"));
}

// Lua's reasons, with the lines of the file, for what the game would otherwise meet only when it made a kite.
TEST_F(AIModelSourceTest, AFunctionThatDoesNotCompileIsAFaultOfItsLine)
{
    const std::string path = this->path.string();
    const std::pair<std::string, std::string> cases[] = {
        {"function Kite.onHit()\n    local x = = 1\nend\n", ":4: unexpected symbol near '='"},
        {"function Kite.Fly_onEnter()\n    if this then\nend\n", ":6: 'end' expected (to close 'function' at line 3)"},
        {"function Kite.pull(\n    return 1\nend\n", ":4: <name> or '...' expected near 'return'"},
    };
    for (const auto& [function, fault] : cases)
        EXPECT_THAT(Fault(std::string(kHeader) + function), testing::StartsWith(path + fault)) << function;
    EXPECT_EQ(Fault(std::string(kHeader) + std::string(kFrame)), "no fault");
}

// A value that the format does not know was read as another (10 * 2 as 10), or refused without the file's name.
TEST_F(AIModelSourceTest, AVariableOfAValueThatTheFormatDoesNotKnowIsAFaultOfItsLine)
{
    const std::string path = this->path.string();
    for (const std::string_view good : {"Kite.n = -12 -- degrees", "Kite.n=1e-3", "Kite.s = \"a b\"--c",
                                        "Kite.b = true", "Kite.t = {}", "Kite.h = nil -- none yet"})
        EXPECT_EQ(Fault(std::string(kHeader) + std::string(good) + '\n'), "no fault") << good;
    for (const std::string_view bad : {"Kite.n = 10 * 2", "Kite.n = math.sin(90)", "Kite.s = 'a'", "Kite.s = \"a",
                                       "Kite.b = true or false", "Kite.t = {1}", "Kite.n", "Kite.n ="})
        EXPECT_THAT(Fault(std::string(kHeader) + std::string(bad) + '\n'),
                    testing::StartsWith(path + ":3: a variable's value is a number"))
            << bad;
}

} // namespace
} // namespace Corvane::Authoring
