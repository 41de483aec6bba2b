#include "EngineCore/HighLevel/HUD/HUDAction.h"
#include "support/ByteBuilder.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using testing::ElementsAreArray;

std::span<const uint8_t> View(const ByteBuilder& bytes)
{
    return bytes.Get();
}

TEST(HUDProgramTest, WritesEachOperandBehindItsTag)
{
    HUDAction action;
    action.CommandBegin(HUDCommandType::SetLabelText);
    action.CommandPushHandle({TokenKind::HUDComponent, 0x01020304});
    action.CommandPushNumber(0.5f);
    action.CommandPushString("ab");
    action.CommandPushString("");
    action.CommandPushString(static_cast<const char*>(nullptr));
    action.CommandPushBoolean(true);
    action.CommandPushRuntimeArgument(uint8_t(HUDRuntimeValue::Register2));
    action.CommandEnd();

    const ByteBuilder expected = ByteBuilder()
                                     .U8(29)
                                     .U8(10, TokenKind::HUDComponent, 4, 3, 2, 1)
                                     .U8(8)
                                     .F32(0.5f)
                                     .U8(9)
                                     .U32(3)
                                     .Text("ab")
                                     .U8(0)
                                     .U8(9)
                                     .U32(1)
                                     .U8(0)
                                     .U8(9)
                                     .U32(0)
                                     .U8(1, 1)
                                     .U8(11, 16)
                                     .U8(0xFF);
    EXPECT_THAT(action.GetProgram(), ElementsAreArray(expected.Get()));
}

TEST(HUDProgramTest, PushesOnlyIntoAnOpenCommand)
{
    LogCapture log;
    HUDAction action;
    EXPECT_FALSE(action.CommandPushNumber(1));
    action.CommandBegin(HUDCommandType::Sleep);
    EXPECT_TRUE(action.CommandPushNumber(1));
    action.CommandEnd();
    EXPECT_FALSE(action.CommandPushBoolean(true));
    EXPECT_THAT(log.Messages(),
                testing::Each(testing::HasSubstr("HUD : Trying to push an argument into a locked action...")));
    EXPECT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(action.GetProgram().size(), 7u);
}

TEST(HUDProgramTest, ValidationAcceptsEveryProgramAsItStands)
{
    const struct {
        const char* name;
        void (*write)(HUDAction&);
    } cases[] = {
        {"empty", [](HUDAction&) {}},
        {"too few operands", [](HUDAction& a) { a.CommandBegin(HUDCommandType::SetOpacity), a.CommandEnd(); }},
        {"surplus operands",
         [](HUDAction& a) {
             a.CommandBegin(HUDCommandType::Sleep);
             a.CommandPushNumber(1), a.CommandPushString("\xFF"), a.CommandPushBoolean(true);
             a.CommandEnd();
         }},
        {"unknown type", [](HUDAction& a) { a.CommandBegin(200), a.CommandPushNumber(1), a.CommandEnd(); }},
        {"end without a command", [](HUDAction& a) { a.CommandEnd(), a.CommandEnd(); }},
        {"left open", [](HUDAction& a) { a.CommandBegin(HUDCommandType::Sleep), a.CommandPushNumber(5); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HUDAction action;
        c.write(action);
        const std::vector<uint8_t> written(action.GetProgram().begin(), action.GetProgram().end());
        EXPECT_TRUE(action.CommandList_Validate());
        EXPECT_THAT(action.GetProgram(), ElementsAreArray(written));
    }
}

struct ReadCase {
    const char* name;
    ByteBuilder operand;
    HUDValueKind kind;
    float number;
    bool boolean;
    std::optional<std::string_view> text;
};

TEST(HUDProgramTest, ReadsEveryTagWithEveryReader)
{
    HUDAction action;
    action.GetRegister(2)->SetString("abc");
    action.GetCallArgument(0)->SetNumber(7);
    const HUDRuntimeValues values{.lastClickedPoint = {0.25f, -0.5f}, .cursorPoint = {0.75f, 0.125f}};

    const ReadCase cases[] = {
        {"boolean", ByteBuilder().U8(1, 1), HUDValueKind::Boolean, 1, true, {}},
        {"int8", ByteBuilder().U8(2, 0xFF), HUDValueKind::Number, -1, true, {}},
        {"uint8", ByteBuilder().U8(3, 200), HUDValueKind::Number, 200, true, {}},
        {"int16", ByteBuilder().U8(4).U16(-300), HUDValueKind::Number, -300, true, {}},
        {"uint16", ByteBuilder().U8(5).U16(0), HUDValueKind::Number, 0, false, {}},
        {"int32", ByteBuilder().U8(6).U32(-70000), HUDValueKind::Number, -70000, true, {}},
        {"uint32", ByteBuilder().U8(7).U32(70000), HUDValueKind::Number, 70000, true, {}},
        {"half", ByteBuilder().U8(8).F32(0.5f), HUDValueKind::Number, 0.5f, true, {}},
        {"zero", ByteBuilder().U8(8).F32(0.0f), HUDValueKind::Number, 0, false, {}},
        {"minus one", ByteBuilder().U8(8).F32(-1.0f), HUDValueKind::Number, -1, false, {}},
        {"string", ByteBuilder().U8(9).U32(4).Text("xyz").U8(0), HUDValueKind::String, 0, false, "xyz"},
        {"empty string", ByteBuilder().U8(9).U32(1).U8(0), HUDValueKind::String, 0, false, ""},
        {"absent string", ByteBuilder().U8(9).U32(0), HUDValueKind::String, 0, false, {}},
        {"unterminated string", ByteBuilder().U8(9).U32(2).Text("ab"), HUDValueKind::String, 0, false, {}},
        {"handle", ByteBuilder().U8(10, 2).U32(9), HUDValueKind::Handle, 0, false, {}},
        {"register string", ByteBuilder().U8(11, 16), HUDValueKind::String, 0, false, "abc"},
        {"call number", ByteBuilder().U8(11, 7), HUDValueKind::Number, 7, false, {}},
        {"empty call slot", ByteBuilder().U8(11, 8), HUDValueKind::None, 0, false, {}},
        {"clicked x", ByteBuilder().U8(11, 3), HUDValueKind::Number, 250, false, {}},
        {"clicked y", ByteBuilder().U8(11, 4), HUDValueKind::Number, -500, false, {}},
        {"cursor x", ByteBuilder().U8(11, 11), HUDValueKind::Number, 0.75f, false, {}},
        {"main object", ByteBuilder().U8(11, 5), HUDValueKind::Handle, 0, false, {}},
        {"zone object", ByteBuilder().U8(11, 1), HUDValueKind::None, 0, false, {}},
        {"unknown runtime value", ByteBuilder().U8(11, 99), HUDValueKind::None, 0, false, {}},
    };
    for (const ReadCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Every reader consumes the whole operand: the number that follows is read right.
        const ByteBuilder bytes = ByteBuilder().Raw(c.operand).U8(8).F32(42.0f);
        auto read = [&](auto reader) {
            HUDOperandReader operands(View(bytes), action, values);
            const auto value = reader(operands);
            EXPECT_EQ(operands.ReadNumber(), 42.0f);
            EXPECT_TRUE(operands.IsAtEnd());
            return value;
        };
        EXPECT_EQ(read([](HUDOperandReader& r) {
                      const HUDValueKind kind = r.PeekKind();
                      r.Skip();
                      return kind;
                  }),
                  c.kind);
        EXPECT_EQ(read([](HUDOperandReader& r) { return r.ReadNumber(); }), c.number);
        EXPECT_EQ(read([](HUDOperandReader& r) { return r.ReadBoolean(); }), c.boolean);
        EXPECT_EQ(read([](HUDOperandReader& r) { return r.ReadString(); }), c.text);
    }
}

TEST(HUDProgramTest, ReadsHandlesOnlyFromHandleOperandsAndTheUserValues)
{
    HUDAction action;
    action.GetRegister(0)->SetHandle({TokenKind::HUDTimer, 5});
    const HUDRuntimeValues values{.currentUser = {TokenKind::User, 11}, .mainCamera = {TokenKind::Object, 12}};
    const ByteBuilder bytes =
        ByteBuilder().U8(10, 3).U32(77).U8(11, 13).U8(11, 6).U8(11, 14).U8(9).U32(2).Text("a").U8(0).U8(8).F32(1);

    HUDOperandReader operands(View(bytes), action, values);
    EXPECT_EQ(operands.ReadHandle(), (HUDHandle{TokenKind::HUDAction, 77}));
    EXPECT_EQ(operands.ReadHandle(), (HUDHandle{TokenKind::User, 11}));
    EXPECT_EQ(operands.ReadHandle(), (HUDHandle{TokenKind::Object, 12}));
    EXPECT_EQ(operands.PeekKind(), HUDValueKind::Handle);
    EXPECT_TRUE(operands.ReadHandle().IsEmpty());
    EXPECT_EQ(operands.ReadString(), "a");
    EXPECT_TRUE(operands.ReadHandle().IsEmpty());
    EXPECT_EQ(operands.PeekKind(), HUDValueKind::EndOfCommand);
    EXPECT_EQ(operands.ReadNumber(), 0.0f);
}

TEST(HUDProgramTest, PassesAnUnknownTagAloneAndStaysWithinTheOperands)
{
    HUDAction action;
    const HUDRuntimeValues values;
    const ByteBuilder bytes = ByteBuilder().U8(0).U8(200).U8(8).F32(3).U8(9).U32(100);
    HUDOperandReader operands(View(bytes), action, values);
    EXPECT_EQ(operands.PeekKind(), HUDValueKind::None);
    EXPECT_EQ(operands.ReadNumber(), 0.0f);
    EXPECT_EQ(operands.ReadBoolean(), false);
    EXPECT_EQ(operands.ReadNumber(), 3.0f);
    // A string longer than what is left is no string, and ends the operands.
    EXPECT_EQ(operands.ReadString(), std::nullopt);
    EXPECT_TRUE(operands.IsAtEnd());
}

TEST(HUDProgramTest, FindsTheEndOfACommandByItsOperands)
{
    const struct {
        const char* name;
        ByteBuilder program;
        std::optional<uint32_t> end;
    } cases[] = {
        {"no operands", ByteBuilder().U8(1, 0xFF), 1},
        {"end marker in a string", ByteBuilder().U8(29).U8(9).U32(3).U8(0xFF, 0xFF, 0).U8(0xFF), 9},
        {"end marker in a number", ByteBuilder().U8(9).U8(8).U32(0xFFFFFFFF).U8(0xFF), 6},
        {"surplus operands", ByteBuilder().U8(13).U8(8).F32(1).U8(8).F32(2).U8(1, 0).U8(0xFF), 13},
        {"unknown tags", ByteBuilder().U8(13, 0, 77, 0xFF), 3},
        {"no end marker", ByteBuilder().U8(13).U8(8).F32(1), std::nullopt},
        {"string past the end", ByteBuilder().U8(29).U8(9).U32(50).U8(0xFF), std::nullopt},
        {"huge string length", ByteBuilder().U8(29).U8(9).U32(0xFFFFFFFF).U8(0xFF), std::nullopt},
        {"cut payload", ByteBuilder().U8(29).U8(10, 2, 0xFF), std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FindHUDCommandEnd(View(c.program), 1), c.end);
    }
}

TEST(HUDProgramTest, KeepsFourArgumentsAndFourRegisters)
{
    HUDAction action;
    for (int index = 0; index < 6; ++index) {
        if (HUDValueSlot* slot = action.AddCallArgument())
            slot->SetNumber(float(index));
    }
    EXPECT_EQ(action.GetCallArgumentCount(), 4);
    EXPECT_EQ(action.GetCallArgument(3)->GetNumber(), 3.0f);
    EXPECT_EQ(action.GetCallArgument(4), nullptr);
    EXPECT_EQ(action.GetRegister(4), nullptr);

    action.ClearCallArguments();
    EXPECT_EQ(action.GetCallArgumentCount(), 0);
    EXPECT_EQ(action.GetCallArgument(2)->GetKind(), HUDValueKind::None);

    // Slots never convert.
    HUDValueSlot& slot = *action.GetRegister(1);
    slot.SetBoolean(true);
    EXPECT_EQ(slot.GetNumber(), std::nullopt);
    slot.SetString("text");
    EXPECT_EQ(slot.GetBoolean(), std::nullopt);
    EXPECT_EQ(slot.GetString(), "text");
}

} // namespace
} // namespace Corvane::Testing
