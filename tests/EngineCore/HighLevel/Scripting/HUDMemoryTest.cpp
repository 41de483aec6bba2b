// What the HUD keeps for the scripts, texts, list rows and cells, tags and what actions hold, counts against the bound
// of their memory as their other values do, so that a game that keeps filling its HUD cannot take all of the player's.
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"
#include "authoring/HUDTemplateWriter.h"
#include "support/GameFixture.h"
#include "support/LogCapture.h"

#include <sys/resource.h>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using testing::HasSubstr;

constexpr size_t kMegabyte = 1 << 20;

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

class HUDMemoryTest : public GameFixture {
protected:
    // A template of a label and a timer.
    void WriteMenu()
    {
        using Writer = Authoring::HUDTemplateWriter;
        ASSERT_TRUE(Writer()
                        .Element({.tag = "panel", .kind = Writer::kLabel})
                        .Timer("clock", 500, "")
                        .Save(home.Path(), "Menu"));
    }
};

constexpr const char* kUser = "local u = application.getCurrentUser() ";
constexpr const char* kDestroyAll =
    "while hud.getComponentCount(u) > 0 do hud.destroyComponent(hud.getComponentAt(u, 0)) end ";

// Each row is given 5,000 texts of a megabyte; past the bound it stores nothing, and the game goes on.
TEST_F(HUDMemoryTest, FillingTheHUDWithTextsStopsAtTheBoundOnceToldAndTheGameGoesOn)
{
    struct Case {
        const char* row;
        const char* setUp;
        const char* store; // of `s`, the i-th time
        const char* count;
        uint32_t megabytesEach;
    };
    constexpr const char* kLabelsWithText =
        "(function() local n = 0 for j = 0, hud.getComponentCount(u) - 1 do "
        "if string.len(hud.getLabelText(hud.getComponentAt(u, j))) > 0 then n = n + 1 end end return n end)()";
    const Case cases[] = {
        {"hud.setLabelText", "", "hud.setLabelText(hud.newComponent(u, hud.kComponentTypeLabel), s)", kLabelsWithText,
         1},
        {"hud.addListItem", "local l = hud.newComponent(u, hud.kComponentTypeList)", "hud.addListItem(l, s)",
         "hud.getListItemCount(l)", 1},
        {"hud.setListItemTextAt",
         "local l = hud.newComponent(u, hud.kComponentTypeList) for i = 1, 5000 do hud.addListItem(l, '') end",
         "hud.setListItemTextAt(l, i - 1, 1, s)",
         "(function() local n = 0 for j = 0, 4999 do "
         "if string.len(hud.getListItemTextAt(l, j, 1)) > 0 then n = n + 1 end end return n end)()",
         1},
        // The tree keeps a tag twice.
        {"hud.newComponent", "", "hud.newComponent(u, hud.kComponentTypeLabel, i .. s)", "hud.getComponentCount(u)", 2},
    };
    AddUserAI(AIModelWriter("Main").Number("frames").Handler(
        "onEnterFrame", "this.frames(this.frames() + 1) probe.trace(this.frames())"));
    EXPECT_EQ(Step(1), "");
    const size_t valuesBefore = ScriptMemory::GetValueBytes();

    int frames = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const LogCapture log;
        const std::string fill = std::string(kUser) + c.setUp + " local s = string.rep('x', 1048576) " +
                                 "for i = 1, 5000 do " + c.store + " end probe.trace(" + c.count + ")";
        AIInstance& instance = *GetUser().GetAIController().AddAIInstance(
            LoadAI(AIModelWriter("Fill" + std::to_string(frames))
                       .Handler("onFill", fill)
                       .Handler("onEmpty", std::string(kUser) + kDestroyAll)));
        InGame([&] { EXPECT_TRUE(instance.CallHandler("onFill")); });
        const std::string trace = TakeTrace();
        ASSERT_FALSE(trace.empty());
        const auto stored = uint32_t(std::stoul(trace)) * c.megabytesEach;
        // The scripts' own Lua takes a little of the bound.
        EXPECT_GT(stored, 900u);
        EXPECT_LT(stored, 1024u);
        EXPECT_LE(ScriptMemory::GetHeld(), ScriptMemory::kValueBound + kMegabyte);
        EXPECT_LT(PeakKilobytes(), 2500L << 10);

        // The game goes on, and it is told once, of the row and of the handler.
        EXPECT_EQ(Step(2), std::to_string(frames + 1) + " " + std::to_string(frames + 2));
        frames += 2;
        const std::string warning = std::string(c.row) + " : not enough memory";
        EXPECT_EQ(std::ranges::count_if(
                      log.Problems(), [&](const std::string& line) { return line.find(warning) != std::string::npos; }),
                  1);
        EXPECT_THAT(log.Problems(), testing::Contains(HasSubstr("[Handler] Fill")));

        // What was held is given back.
        InGame([&] { EXPECT_TRUE(instance.CallHandler("onEmpty")); });
        InGame([&] { GetUser().GetAIController().RemoveAIInstance(1); });
        EXPECT_LT(ScriptMemory::GetValueBytes(), valuesBefore + kMegabyte);
    }
}

// At the bound every row that would make the HUD keep more keeps nothing, gives its failure result and is told; one
// that takes no more room than it gives back still stores, and an action's program keeps no more than a row would.
TEST_F(HUDMemoryTest, AtTheBoundTheHUDKeepsNothingMoreButWhatTakesNoMoreRoom)
{
    struct Case {
        const char* row; // the one told, or null when nothing is refused
        const char* setUp;
        const char* atTheBound;
        const char* after; // the next frame, at the bound
        const char* expected;
    };
    const Case cases[] = {
        {"hud.setLabelText", "hud.newComponent(u, hud.kComponentTypeLabel, 'c')",
         "hud.setLabelText(c, 'text') probe.trace(hud.getLabelText(c))", "", ""},
        {"hud.setEditText", "hud.newComponent(u, hud.kComponentTypeEdit, 'c')",
         "hud.setEditText(c, 'text') probe.trace(hud.getEditText(c))", "", ""},
        {"hud.addListItem", "hud.newComponent(u, hud.kComponentTypeList, 'c')",
         "probe.trace(hud.addListItem(c, 'a'), hud.getListItemCount(c))", "", "nil,0"},
        {"hud.setListItemTextAt", "hud.addListItem(hud.newComponent(u, hud.kComponentTypeList, 'c'), 'a')",
         "hud.setListItemTextAt(c, 0, 2, 'b') probe.trace(hud.getListItemTextAt(c, 0, 2))", "", ""},
        {"hud.addListColumn", "hud.newComponent(u, hud.kComponentTypeList, 'c')",
         "probe.trace(hud.addListColumn(c), hud.getListColumnCount(c))", "", "-1,1"},
        {"hud.newComponent", "hud.newComponent(u, hud.kComponentTypeLabel, 'c')",
         "probe.trace(hud.newComponent(u, hud.kComponentTypeLabel, 'd'))", "", "nil"},
        {"hud.newAction", "hud.newComponent(u, hud.kComponentTypeLabel, 'c')", "probe.trace(hud.newAction(u, 'a'))", "",
         "nil"},
        {"hud.newTemplateInstance", "hud.newComponent(u, hud.kComponentTypeLabel, 'c')",
         "probe.trace(hud.newTemplateInstance(u, 'Menu', 'm'), hud.getComponent(u, 'm.panel'))", "", "false,nil"},
        {"hud.callAction", "hud.newComponent(u, hud.kComponentTypeLabel, 'c') hud.newAction(u, 'a')",
         "probe.trace(hud.callAction(u, 'a', 'text'), hud.isActionRunning(u, 'a'))", "", "false,false"},
        // The text is not written, while the end marker fits in what the program holds: once there is room again,
        // the command sets the label to no text.
        {"hud.pushActionCommandArgument",
         "local a = hud.newAction(u, 'a') hud.beginActionCommand(a, hud.kCommandTypeSetLabelText) "
         "hud.pushActionCommandArgument(a, hud.newComponent(u, hud.kComponentTypeLabel, 'c'))",
         "hud.pushActionCommandArgument(a, 'text') hud.endActionCommand(a)", "", "|hud.callAction(u, 'a')"},
        // What takes no more room than it gives back.
        {nullptr, "hud.setLabelText(hud.newComponent(u, hud.kComponentTypeLabel, 'c'), 'xyz')",
         "hud.setLabelText(c, 'abc') probe.trace(hud.getLabelText(c))", "", "abc"},
        {nullptr,
         "local l = hud.newComponent(u, hud.kComponentTypeList, 'c') hud.addListItem(l, 'a') "
         "hud.setListItemTextAt(l, 0, 1, 'xyz')",
         "hud.setListItemTextAt(c, 0, 1, 'ab') probe.trace(hud.getListItemTextAt(c, 0, 1))", "", "ab"},
        // An action's own text for a label is a store as a row's is.
        {nullptr,
         "local a = hud.newAction(u, 'a') hud.beginActionCommand(a, hud.kCommandTypeSetLabelText) "
         "hud.pushActionCommandArgument(a, hud.newComponent(u, hud.kComponentTypeLabel, 'c')) "
         "hud.pushActionCommandArgument(a, 'hello') hud.endActionCommand(a)",
         "probe.trace(hud.callAction(u, 'a'))", "probe.trace(hud.getLabelText(c))", "true "},
    };
    WriteMenu();
    AddUserAI(AIModelWriter("Main"));
    EXPECT_EQ(Step(1), "");
    constexpr const char* kNamed = "local u = application.getCurrentUser() local c = hud.getComponent(u, 'c') "
                                   "local a = hud.getAction(u, 'a') ";

    for (const Case& c : cases) {
        SCOPED_TRACE(c.setUp);
        // The set-up's store below the bound lets the next refusal be told.
        std::string expected = c.expected, thereafter;
        if (const size_t bar = expected.find('|'); bar != std::string::npos) {
            thereafter = expected.substr(bar + 1);
            expected.clear();
        }
        EXPECT_EQ(RunScript(std::string(kUser) + c.setUp), "");
        const LogCapture log;
        {
            // As if the scripts' values held all that they may.
            struct Filled {
                Filled() { ScriptMemory::CountValues(int64_t(ScriptMemory::kValueBound)); }
                ~Filled() { ScriptMemory::CountValues(-int64_t(ScriptMemory::kValueBound)); }
            } filled;
            std::string trace = RunScript(std::string(kNamed) + c.atTheBound);
            Step(1);
            if (*c.after)
                trace += ' ' + RunScript(std::string(kNamed) + c.after);
            EXPECT_EQ(trace, expected);
        }
        if (c.row) {
            EXPECT_TRUE(log.Contains(std::string(c.row) + " : not enough memory"));
            EXPECT_THAT(log.Problems(), testing::Contains(HasSubstr("[Handler] Run")));
        } else {
            EXPECT_FALSE(log.Contains("not enough memory"));
        }
        if (!thereafter.empty()) {
            EXPECT_EQ(RunScript(std::string(kNamed) + thereafter), "");
            Step(1);
            EXPECT_EQ(RunScript(std::string(kNamed) + "probe.trace(hud.getLabelText(c))"), "");
        }
        RunScript(std::string(kNamed) + "hud.destroyComponent(c) if a then hud.destroyAction(a) end");
    }

    // The HUD's bindings of input events, which no script reads back.
    EXPECT_EQ(RunScript(std::string(kUser) + "hud.newComponent(u, hud.kComponentTypeLabel, 'c')"), "");
    const LogCapture log;
    {
        ScriptMemory::CountValues(int64_t(ScriptMemory::kValueBound));
        RunScript(std::string(kUser) + "input.bindEvent(u, 0, 0, 0, 'Main')");
        ScriptMemory::CountValues(-int64_t(ScriptMemory::kValueBound));
    }
    EXPECT_TRUE(GetUser().GetHUDTree()->GetBindings().empty());
    EXPECT_TRUE(log.Contains("input.bindEvent : not enough memory"));
}

// Every owner of HUD values gives back all that it counted: texts, rows and cells, tags, programs and slots.
TEST_F(HUDMemoryTest, TheHUDCountsWhatItKeepsAndGivesItAllBack)
{
    const auto heldMB = [before = ScriptMemory::GetValueBytes()] {
        return double(int64_t(ScriptMemory::GetValueBytes()) - int64_t(before)) / kMegabyte;
    };
    WriteMenu();
    AddUserAI(AIModelWriter("Main"));
    EXPECT_EQ(Step(1), "");
    EXPECT_EQ(RunScript(std::string(kUser) +
                        "local s = string.rep('x', 1048576) "
                        "hud.setLabelText(hud.newComponent(u, hud.kComponentTypeLabel), s) "
                        "hud.setEditTextMaxLength(hud.newComponent(u, hud.kComponentTypeEdit, 'e'), 65535) "
                        "hud.setEditText(hud.getComponent(u, 'e'), s) "
                        "local l = hud.newComponent(u, hud.kComponentTypeList) hud.addListItem(l, s) "
                        "hud.setListItemTextAt(l, 0, 1, s) hud.setListItemTextAt(l, 0, 2, s) "
                        "local a = hud.newAction(u, 'a') hud.beginActionCommand(a, hud.kCommandTypeSetLabelText) "
                        "hud.pushActionCommandArgument(a, s) hud.endActionCommand(a) hud.callAction(u, 'a', s, s) "
                        "hud.newTemplateInstance(u, 'Menu', s) input.bindEvent(u, 0, 0, 0, s)"),
              "");
    // The edit box keeps its first 65,535 bytes; the program doubles as it grows; the instance's two tags are kept
    // twice each; the binding of an input event keeps its model's name.
    const double expected = 1 + 65535.0 / kMegabyte + 3 + 2 + 2 + 4 + 1;
    EXPECT_NEAR(heldMB(), expected, 0.05);

    // An edit box that a user types into counts what it holds.
    HUDTree& hud = *GetUser().GetHUDTree();
    HUDElement& edit = *hud.GetElementFromTag("e");
    const double beforeTyping = heldMB();
    edit.EditSetCursorPos(0);
    for (int i = 0; i < 10; ++i)
        edit.EditDeleteCharAfterCursor();
    EXPECT_NEAR(heldMB(), beforeTyping - 10.0 / kMegabyte, 1e-9);

    EXPECT_EQ(RunScript(std::string(kUser) + "hud.destroyTemplateInstance(u, string.rep('x', 1048576)) " + kDestroyAll +
                        "hud.destroyAction(hud.getAction(u, 'a'))"),
              "");
    // Only the clearing of the HUD drops the bindings; their empty list keeps its few slots.
    InGame([&] { GetUser().GetHUDTree()->Clear(); });
    EXPECT_NEAR(heldMB(), 0, 0.001);
}

} // namespace
} // namespace Corvane::Testing
