#include "EngineCore/HighLevel/HUD/HUDCommandText.h"
#include "EngineCore/HighLevel/HUD/HUDAction.h"
#include "support/ByteBuilder.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using testing::ElementsAreArray;

// Known tags give a handle whose token is their length; timers and actions are told apart by the kind.
HUDHandle Resolve(HUDTextArgumentKind kind, std::string_view tag, void*)
{
    if (!tag.starts_with("known"))
        return {};
    const TokenKind tokenKind = kind == HUDTextArgumentKind::Component ? TokenKind::HUDComponent
                                : kind == HUDTextArgumentKind::Timer   ? TokenKind::HUDTimer
                                                                       : TokenKind::HUDAction;
    return {tokenKind, uint32_t(tag.size())};
}

Bytes Compile(std::string_view text)
{
    HUDAction action;
    CompileHUDCommandText(text, action, HUDTagResolver(Resolve, nullptr));
    return Bytes(action.GetProgram().begin(), action.GetProgram().end());
}

TEST(HUDCommandTextTest, CompilesEachArgumentKind)
{
    const std::string text = "<31><4,6>known1<1,4>12.5<7,3>-.5<2,3>a>b<3,1>0<3,2>17<5,6>knownT<6,7>knownAA<6,5>other"
                             "<8,2>16<9,3>xyz<1,0>";
    const Bytes expected = ByteBuilder()
                               .U8(31)
                               .U8(10, TokenKind::HUDComponent)
                               .U32(6)
                               .U8(8)
                               .F32(12.5f)
                               .U8(8)
                               .F32(-0.5f)
                               .U8(9)
                               .U32(4)
                               .Text("a>b")
                               .U8(0)
                               .U8(1, 0)
                               .U8(1, 1)
                               .U8(10, TokenKind::HUDTimer)
                               .U32(6)
                               .U8(10, TokenKind::HUDAction)
                               .U32(7)
                               .U8(10, TokenKind::Object)
                               .U32(0)
                               .U8(11, 16)
                               .U8(8)
                               .F32(0)
                               .U8(0xFF);
    EXPECT_THAT(Compile(text), ElementsAreArray(expected));
}

TEST(HUDCommandTextTest, CutsLongStringsAndGoesOnAfterTheirWholePayload)
{
    const std::string payload(2000, 'x');
    const Bytes program = Compile("<29><2,2000>" + payload + "<1,1>3");
    ASSERT_EQ(program.size(), 1 + 1 + 4 + 1023 + 1 + 1 + 4 + 1);
    EXPECT_EQ(program[2], 0u); // 1024, the length with its terminator
    EXPECT_EQ(program[3], 4u);
    EXPECT_EQ(program[1 + 1 + 4 + 1023 + 1], 8u);
}

TEST(HUDCommandTextTest, DropsATextOutsideTheGrammarWhole)
{
    for (const char* text : {"", "29", "<29", "<x>", "<-1>", "<256>", "<29><1,5>12", "<29><1,-1>", "<29><1;1>1",
                             "<29><1,1>12", "<29>trailing", "<29><1,99999999999999999999>", "<29><1,1"}) {
        SCOPED_TRACE(text);
        HUDAction action;
        EXPECT_FALSE(CompileHUDCommandText(text, action, HUDTagResolver(Resolve, nullptr)));
        EXPECT_TRUE(action.GetProgram().empty());
    }
    EXPECT_THAT(Compile("<4>"), ElementsAreArray({4, 0xFF}));
}

} // namespace
} // namespace Corvane::Testing
