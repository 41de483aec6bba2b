#include "ScriptFixture.h"

namespace Corvane::Testing {
namespace {

class WrongArgumentsTest : public ScriptFixture {};

// A call that is given what it cannot use still gives the neutral result, and says so once for each place, however
// often the place runs.
TEST_F(WrongArgumentsTest, EachPlaceThatGivesAnArgumentOfTheWrongKindIsToldOnce)
{
    log.Clear();
    EXPECT_EQ(Run("for i = 1, 3 do\n"
                  "object.setTranslation('notahandle', 1, 2, 3, object.kGlobalSpace)\n"
                  "probe.trace(string.getLength({}))\n"
                  "probe.trace(string.getByte('abc'))\n"
                  "probe.trace(string.getByte('abc', 0), string.getLength(12), object.getTranslation(nil, 1))\n"
                  "end\n"
                  "object.setTranslation(object.setTranslation)"),
              "0 97 97,2,0,0,0 0 97 97,2,0,0,0 0 97 97,2,0,0,0");
    EXPECT_THAT(log.Problems(),
                testing::ElementsAre(
                    "object.setTranslation : argument 1 (hObject) is a text where a handle is read, in [Handler] "
                    "Run1.onRun (line 2).",
                    "string.getLength : argument 1 (sString) is a table where a text is read, in [Handler] Run1.onRun "
                    "(line 3).",
                    "string.getByte : argument 2 (nIndex) is missing where a number is read, in [Handler] Run1.onRun "
                    "(line 4).",
                    "object.getTranslation : argument 1 (hObject) is nil where a handle is read, in [Handler] "
                    "Run1.onRun (line 5).",
                    "object.setTranslation : argument 1 (hObject) is a function where a handle is read, in [Handler] "
                    "Run1.onRun (line 7)."));
}

// The HUD reads positions and colours through types of its own, whose last number shows a missing one too.
TEST_F(WrongArgumentsTest, TheHUDsPositionsColoursAndTextsAreToldOfAsWell)
{
    log.Clear();
    EXPECT_EQ(Run("local label = hud.newComponent(me, hud.kComponentTypeLabel, 'Score')\n"
                  "hud.setComponentPosition(label, 30, 40)\n"
                  "hud.setComponentPosition(label)\n"
                  "hud.setComponentBackgroundColor(label, 10, 20, 30)\n"
                  "hud.setLabelText(label, 'kept') hud.setLabelText(label, {})\n"
                  "probe.trace(hud.getComponentPosition(label), hud.getLabelText(label))"),
              "0,");
    EXPECT_THAT(log.Problems(),
                testing::ElementsAre(testing::StartsWith("hud.setComponentPosition : argument 2 (nPosX) is missing "
                                                         "where a number is read, in [Handler] Run1.onRun (line 3)"),
                                     testing::StartsWith("hud.setComponentBackgroundColor : argument 5"),
                                     testing::StartsWith("hud.setLabelText : argument 2 (sText) is a table where a "
                                                         "text is read, in [Handler] Run1.onRun (line 5)")));
}

// Only where the binding meets something amiss anyway does it look at the other arguments: a number before the last
// that is none reads as 0, and the call goes on with it.
TEST_F(WrongArgumentsTest, ANumberBeforeTheLastThatIsNoneReadsAsZeroAndIsToldOnlyWithAFaultThatTheBindingMeets)
{
    const struct {
        const char* arguments;
        const char* translation;
        const char* told; // the start of the one warning, or null for none
    } cases[] = {
        {"o, 0, 'high', 4, object.kGlobalSpace", "0,0,4", nullptr},
        {"o, 0, '2.5', 4, object.kGlobalSpace", "0,2.5,4", nullptr},
        {"o, 0, 'high', 4, 'global'", "0,0,4",
         "object.setTranslation : argument 3 (nTy) is a text where a number is read"},
        {"o, 0, 'high', 4", "0,0,4", "object.setTranslation : argument 3 (nTy) is a text where a number is read"},
        // A handle of another kind names nothing, and is told of only through another argument.
        {"s, 5, 5, 5, object.kGlobalSpace", "1,1,1", nullptr},
        {"s, 5, 'high', 5, object.kGlobalSpace", "1,1,1",
         "object.setTranslation : argument 3 (nTy) is a text where a number is read"},
    };
    for (const auto& [arguments, translation, told] : cases) {
        log.Clear();
        EXPECT_EQ(Run("local s = application.getCurrentUserScene() local o = scene.createRuntimeObject(s, '') "
                      "object.setTranslation(o, 1, 1, 1, object.kGlobalSpace) "
                      "object.setTranslation(" +
                      std::string(arguments) + ") probe.trace(object.getTranslation(o, object.kGlobalSpace))"),
                  translation)
            << arguments;
        if (told)
            EXPECT_THAT(log.Problems(), testing::ElementsAre(testing::StartsWith(told))) << arguments;
        else
            EXPECT_THAT(log.Problems(), testing::ElementsAre()) << arguments;
    }
}

} // namespace
} // namespace Corvane::Testing
