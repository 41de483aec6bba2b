#include "EngineCore/HighLevel/HUD/HUDTemplate.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/GameFixture.h"
#include "support/GraphicsFixture.h"

#include <functional>
#include <sstream>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;
using testing::ElementsAre;
using Kind = HUDTemplate::Kind;

// Arguments of command texts.
std::string Arg(int kind, std::string_view payload)
{
    return "<" + std::to_string(kind) + "," + std::to_string(payload.size()) + ">" + std::string(payload);
}
std::string Num(float value)
{
    std::ostringstream text;
    text << value;
    return Arg(1, text.str());
}
std::string Str(std::string_view text)
{
    return Arg(2, text);
}
std::string Bool(bool value)
{
    return Arg(3, value ? "1" : "0");
}
std::string Comp(std::string_view tag)
{
    return Arg(4, tag);
}
std::string Tmr(std::string_view tag)
{
    return Arg(5, tag);
}
std::string Act(std::string_view tag)
{
    return Arg(6, tag);
}
std::string Rt(HUDRuntimeValue id)
{
    return Arg(8, std::to_string(int(id)));
}
template <class... Args>
std::string Cmd(HUDCommandType type, const Args&... args)
{
    return "<" + std::to_string(int(type)) + ">" + (std::string() + ... + args);
}

// A game with its graphics device, so that textures load.
class HUDInstanceTest : private GLContext, public GameFixture {
protected:
    HUDInstanceTest() : GLContext(DriverType::GLES2)
    {
        StartGraphics({});
        Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0, 0, 0};
        WriteBytes(home / "Resources/Textures/Back.tga", tga);
        hud = Resource::GetFactory().CreateTemporaryResource<HUDTemplate>();
    }
    ~HUDInstanceTest() override { ExpectNoGLError(); }

    HUDTemplate::ElementDesc& Add(std::string_view tag, Kind kind, std::string_view parent = {})
    {
        HUDTemplate::ElementDesc& desc = *hud->AddElementDesc(tag, kind);
        desc.parentTag = parent;
        desc.flags = 0x3;
        desc.size = {0.5f, 0.25f};
        desc.opacity = 255;
        desc.zOrder = 127;
        desc.foregroundColor = GFXColor::White();
        return desc;
    }
    void Action(std::string_view tag, std::initializer_list<std::string> commands)
    {
        HUDTemplate::ActionDesc& desc = *hud->AddActionDesc(tag);
        for (const std::string& command : commands)
            desc.commands.Add(String(command));
    }

    HUDTree& Tree() { return *GetUser().GetHUDTree(); }
    HUDElement& Element(const std::string& tag) { return *Tree().GetElementFromTag(tag.c_str()); }

    Ref<HUDTemplate> hud;
};

TEST_F(HUDInstanceTest, MakesLinksAndStartsOneInstanceUnderAPrefix)
{
    Add("panel", Kind::Container);
    HUDTemplate::ElementDesc& ok = Add("ok", Kind::Button, "panel");
    ok.kindActionB = "onOK";
    ok.onGainFocusAction = "missing";
    ok.text = "OK";
    HUDTemplate::ElementDesc& slider = Add("slider", Kind::Slider);
    slider.sliderMinimum = 10;
    slider.sliderMaximum = 5;
    slider.sliderValue = 7;
    Add("label", Kind::Label, "ok"); // a button holds nothing
    hud->AddTimerDesc("clock")->tickTimeMs = 1500;
    hud->AddTimerDesc("lost")->onTickAction = "nothing";
    Action("onOK", {Cmd(HUDCommandType::SetLabelText, Comp("label"), Str("pressed"))});
    // The initial action comes after every link: it starts the timer and calls the button's action.
    Action("start",
           {Cmd(HUDCommandType::StartTimer, Tmr("clock")), Cmd(HUDCommandType::CallAction, Act("onOK"), Bool(0))});
    hud->SetInitialActionTag("start");

    ASSERT_TRUE(Tree().CreateFromTemplate(hud.Get(), "menu"));
    HUDElement& panel = Element("menu.panel");
    HUDElement& button = Element("menu.ok");
    EXPECT_THAT(panel.GetChildren(), ElementsAre(&button));
    EXPECT_EQ(Element("menu.label").GetParent(), nullptr);
    EXPECT_TRUE(log.Contains("Trying to add a child to an element that is not a container"));
    EXPECT_EQ(button.GetText(), "OK");
    EXPECT_EQ(button.GetAction(HUDElementEvent::B), Tree().GetActionFromTag("menu.onOK"));
    EXPECT_EQ(button.GetAction(HUDElementEvent::A), nullptr);
    EXPECT_EQ(button.GetAction(HUDElementEvent::GainFocus), nullptr);
    EXPECT_EQ(Element("menu.slider").SliderGetValue(), 10);
    HUDTimer& clock = *Tree().GetTimerFromTag("menu.clock");
    EXPECT_EQ(clock.GetTickTime(), 1500 * 0.001f);
    EXPECT_FALSE(Tree().GetTimerFromTag("menu.lost")->HasAction());
    EXPECT_TRUE(Tree().IsActionRunning(Tree().GetActionFromTag("menu.start")));

    Tree().Update(kFrameTime);
    EXPECT_TRUE(clock.IsRunning());
    EXPECT_EQ(Element("menu.label").GetText(), "pressed");

    // A second instance under the same prefix makes nothing, and compiles no program twice.
    const uint32_t programSize = uint32_t(Tree().GetActionFromTag("menu.onOK")->GetProgram().size());
    ASSERT_TRUE(Tree().CreateFromTemplate(hud.Get(), "menu"));
    EXPECT_TRUE(log.Contains("Could not create component : tag 'menu.panel' already in use"));
    EXPECT_EQ(Tree().GetActionFromTag("menu.onOK")->GetProgram().size(), programSize);
    EXPECT_EQ(Tree().GetRegistry().GetComponents().GetCount(), 4u);

    ASSERT_TRUE(Tree().CreateFromTemplate(hud.Get(), ""));
    EXPECT_NE(Tree().GetElementFromTag(".panel"), nullptr);
    Tree().DestroyTemplateInstance("menu");
    EXPECT_EQ(Tree().GetElementFromTag("menu.ok"), nullptr);
    EXPECT_EQ(Tree().GetTimerFromTag("menu.clock"), nullptr);
    EXPECT_NE(Tree().GetElementFromTag(".ok"), nullptr);
    EXPECT_FALSE(Tree().CreateFromTemplate(nullptr, "x"));
    EXPECT_FALSE(Tree().CreateFromTemplate(hud.Get(), nullptr));
}

TEST_F(HUDInstanceTest, AComponentThatHeldTheTagGetsTheActionsThatItsOwnKindHas)
{
    HUDTemplate::ElementDesc& ok = Add("ok", Kind::Button);
    ok.kindActionB = "onOK";
    ok.onMouseEnterAction = "onOK";
    Action("onOK", {});
    HUDElement& label = *Tree().CreateComponent(HUDElementKind::Label, "held.ok");
    ASSERT_TRUE(Tree().CreateFromTemplate(hud.Get(), "held"));
    EXPECT_EQ(label.GetAction(HUDElementEvent::MouseEnter), Tree().GetActionFromTag("held.onOK"));
    EXPECT_EQ(label.GetAction(HUDElementEvent::B), nullptr);
}

// One command of every type, each run in an instance of its own, and what it did. A component takes the position of
// the point that it is matched with.
struct CommandCase {
    HUDCommandType type;
    std::vector<std::string> commands;
    std::function<void(HUDInstanceTest&, const std::string& prefix)> check;
};

class HUDCommandsTest : public HUDInstanceTest {
protected:
    HUDCommandsTest()
    {
        AddUserAI(AIModelWriter("Listener").Handler("onSay(...)", "probe.trace(unpack(arg))"));
        for (auto [tag, kind] : {std::pair{"box", Kind::Container},
                                 {"btn", Kind::Button},
                                 {"lst", Kind::List},
                                 {"lbl", Kind::Label},
                                 {"pic", Kind::Picture},
                                 {"edt", Kind::Edit},
                                 {"mov", Kind::Movie},
                                 {"bar", Kind::Progress},
                                 {"sld", Kind::Slider},
                                 {"chk", Kind::Check},
                                 {"ref", Kind::Label}})
            Add(tag, kind);
        hud->AddTimerDesc("tmr");
        Action("other", {Cmd(HUDCommandType::Sleep, Num(10000))});
    }

    // Runs the commands as the action "run" of a new instance, for that many updates of 0.25 s.
    std::string Run(const std::vector<std::string>& commands, int updates = 1)
    {
        const std::string prefix = "i" + std::to_string(++m_instances);
        HUDTemplate::ActionDesc& run = *hud->AddActionDesc("run");
        for (const std::string& command : commands)
            run.commands.Add(String(command));
        EXPECT_TRUE(Tree().CreateFromTemplate(hud.Get(), prefix.c_str()));
        hud->RemoveActionDesc("run");
        Prepare(prefix);
        EXPECT_TRUE(Tree().CallActionByTag((prefix + ".run").c_str()));
        InGame([&] {
            for (int update = 0; update < updates; ++update)
                Tree().Update(0.25f);
        });
        return prefix;
    }

    // Rows for the list, a selection and a running "other".
    void Prepare(const std::string& prefix)
    {
        HUDElement& list = Element(prefix + ".lst");
        list.ListAddItem("row0", nullptr);
        list.ListAddItem("row1", nullptr);
        list.ListSelectItemAt(1, true);
        Tree().CallActionByTag((prefix + ".other").c_str());
        Element(prefix + ".bar").GetLook().progressValue = 77;
        Element(prefix + ".sld").SliderSetRange(-10, 10);
        Element(prefix + ".sld").SliderSetValue(-3);
        Element(prefix + ".edt").EditSetText("typed");
        Element(prefix + ".chk").CheckSetState(true);
        Element(prefix + ".ref").GetLook().position = {0.25f, -0.5f};
        const Ref<MOVMovie> movie = MakeRef<MOVMovie>();
        movie->Pause();
        Element(prefix + ".mov").MovieSetClip(movie);
    }

    bool IsMoviePaused(const std::string& prefix) { return Element(prefix + ".mov").GetMovie()->IsPaused(); }

    HUDAction& RunAction(const std::string& prefix) { return *Tree().GetActionFromTag((prefix + ".run").c_str()); }
    const HUDValueSlot& Register(const std::string& prefix, uint32_t index)
    {
        return *RunAction(prefix).GetRegister(index);
    }

private:
    int m_instances = 0;
};

TEST_F(HUDCommandsTest, EveryCommandHasItsEffect)
{
    using enum HUDCommandType;
    using P = const std::string&;
    auto& self = *this;
    const float inverse = Tree().GetInverseAspectRatio();
    auto box = [&](P p, const char* tag) { return Element(p + "." + tag).ComputeScreenBox(inverse); };
    auto look = [&](P p, const char* tag) -> HUDElement::Look& { return Element(p + "." + tag).GetLook(); };
    auto near = [](Vector2 a, Vector2 b) {
        EXPECT_NEAR(a.x, b.x, 1e-6f);
        EXPECT_NEAR(a.y, b.y, 1e-6f);
    };

    const CommandCase cases[] = {
        {CallAction,
         {Cmd(CallAction, Act("other"), Bool(0), Bool(1), Num(3), Str("x"), Rt(HUDRuntimeValue::Register0), Num(5))},
         [&](auto&, P p) {
             const HUDAction& other = *Tree().GetActionFromTag((p + ".other").c_str());
             EXPECT_TRUE(Tree().IsActionRunning(&other));
             ASSERT_EQ(other.GetCallArgumentCount(), 4);
             EXPECT_EQ(other.GetCallArgument(0)->GetBoolean(), true);
             EXPECT_EQ(other.GetCallArgument(1)->GetNumber(), 3.0f);
             EXPECT_EQ(other.GetCallArgument(2)->GetString(), "x");
             EXPECT_EQ(other.GetCallArgument(3)->GetNumber(), 5.0f); // the empty register took no slot
         }},
        {SendEventToObject,
         {Cmd(SendEventToObject, Rt(HUDRuntimeValue::CurrentUser), Str("Listener"), Str("onSay"))},
         [&](auto&, P) { EXPECT_EQ(Step(2), ""); }}, // a user is no object
        {SetVisible,
         {Cmd(SetVisible, Comp("lbl"), Bool(0))},
         [&](auto&, P p) { EXPECT_FALSE(Element(p + ".lbl").HasFlag(HUDElementFlag::Visible)); }},
        {SetActive,
         {Cmd(SetActive, Comp("btn"), Bool(0))},
         [&](auto&, P p) { EXPECT_FALSE(Element(p + ".btn").HasFlag(HUDElementFlag::Active)); }},
        {SetFocus,
         {Cmd(SetFocus, Comp("btn"))},
         [&](auto&, P p) { EXPECT_EQ(Tree().GetFocusedElement(), &Element(p + ".btn")); }},
        {SetPosition,
         {Cmd(SetPosition, Comp("lbl"), Num(75), Num(25))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").position, Vector2(75 * 0.02f - 1, 25 * 0.02f - 1)); }},
        {SetSize,
         {Cmd(SetSize, Comp("lbl"), Num(50), Num(20))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetSize(), Vector2(50 * 0.02f, 20 * 0.02f)); }},
        {SetOpacity,
         {Cmd(SetOpacity, Comp("lbl"), Num(300)), Cmd(SetOpacity, Comp("pic"), Num(-5))},
         [&](auto&, P p) {
             EXPECT_EQ(Element(p + ".lbl").GetOpacity(), 44);
             EXPECT_EQ(Element(p + ".pic").GetOpacity(), 0);
         }},
        {InterpolatePosition,
         {Cmd(InterpolatePosition, Comp("lbl"), Num(100), Num(50), Num(1), Num(0))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").position, Vector2(100 * 0.02f - 1, 50 * 0.02f - 1)); }},
        {InterpolateSize,
         {Cmd(InterpolateSize, Comp("lbl"), Num(10), Num(10), Num(1), Num(0))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetSize(), Vector2(10 * 0.02f, 10 * 0.02f)); }},
        {InterpolateOpacity,
         {Cmd(InterpolateOpacity, Comp("lbl"), Num(100), Num(1), Num(1000))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetOpacity(), 216); }}, // 255 - 0.25 * 155, truncated
        {Sleep,
         {Cmd(Sleep, Num(250)), Cmd(SetOpacity, Comp("lbl"), Num(1))},
         [&](auto&, P p) {
             EXPECT_EQ(Element(p + ".lbl").GetOpacity(), 255);
             Tree().Update(0.25f);
             EXPECT_EQ(Element(p + ".lbl").GetOpacity(), 1);
         }},
        {SetCursorVisible, {Cmd(SetCursorVisible, Bool(0))}, [&](auto&, P) { EXPECT_FALSE(Tree().IsCursorVisible()); }},
        {StartTimer,
         {Cmd(StartTimer, Tmr("tmr"))},
         [&](auto&, P p) { EXPECT_TRUE(Tree().GetTimerFromTag((p + ".tmr").c_str())->IsRunning()); }},
        {PauseTimer,
         {Cmd(StartTimer, Tmr("tmr")), Cmd(PauseTimer, Tmr("tmr"))},
         [&](auto&, P p) { EXPECT_TRUE(Tree().GetTimerFromTag((p + ".tmr").c_str())->IsPaused()); }},
        {StopTimer,
         {Cmd(StartTimer, Tmr("tmr")), Cmd(StopTimer, Tmr("tmr"))},
         [&](auto&, P p) {
             const HUDTimer& timer = *Tree().GetTimerFromTag((p + ".tmr").c_str());
             EXPECT_FALSE(timer.IsRunning() || timer.IsPaused());
         }},
        {SetCursorPosition,
         {Cmd(SetCursorPosition, Num(0.5f), Num(-0.25f))},
         [&](auto&, P) { EXPECT_EQ(kernel.GetINPDevice()->GetMousePosition(), Vector2(0.5f, -0.25f)); }},
        // The clip starts paused. On a component without a clip the commands do nothing.
        {PlayMovie,
         {Cmd(PlayMovie, Comp("mov")), Cmd(PlayMovie, Comp("lbl"))},
         [&](auto&, P p) { EXPECT_FALSE(IsMoviePaused(p)); }},
        {PauseMovie,
         {Cmd(PlayMovie, Comp("mov")), Cmd(PauseMovie, Comp("mov")), Cmd(PauseMovie, Comp("lbl")),
          Cmd(SetOpacity, Comp("lbl"), Num(2))},
         [&](auto&, P p) {
             EXPECT_TRUE(IsMoviePaused(p));
             EXPECT_EQ(Element(p + ".lbl").GetOpacity(), 2);
         }},
        {StopMovie,
         {Cmd(PlayMovie, Comp("mov")), Cmd(StopMovie, Comp("mov")), Cmd(StopMovie, Comp("lbl"))},
         [&](auto&, P p) { EXPECT_TRUE(IsMoviePaused(p)); }},
        {InterpolateProgressValue,
         {Cmd(InterpolateProgressValue, Comp("bar"), Num(200), Num(1), Num(0))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "bar").progressValue, 200); }},
        {SendEventToUser,
         {Cmd(SendEventToUser, Rt(HUDRuntimeValue::CurrentUser), Str("Listener"), Str("onSay"), Bool(1), Num(3),
              Str("x"), Comp("lbl"))},
         [&](auto&, P) { EXPECT_EQ(Step(2), "true,3,x,true"); }},
        {StopAction,
         {Cmd(StopAction, Act("other"))},
         [&](auto&, P p) { EXPECT_FALSE(Tree().IsActionRunning(Tree().GetActionFromTag((p + ".other").c_str()))); }},
        // The tree has no sound bank here, so the sound commands do nothing, and the next one runs. The sounds are
        // heard in the tree's sound tests.
        {PlaySound,
         {Cmd(PlaySound, Num(0), Num(255)), Cmd(SetOpacity, Comp("lbl"), Num(2))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetOpacity(), 2); }},
        {SetBackgroundColor,
         {Cmd(SetBackgroundColor, Comp("lbl"), Num(1), Num(2), Num(3), Num(4))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").backgroundColor.rgba, 0x01020304u); }},
        {SetForegroundColor,
         {Cmd(SetForegroundColor, Comp("lbl"), Num(5), Num(6), Num(7), Num(300))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").foregroundColor.rgba, 0x0506072Cu); }},
        {SetBorderColor,
         {Cmd(SetBorderColor, Comp("lbl"), Num(9), Num(10), Num(11), Num(12))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").borderColor.rgba, 0x090A0B0Cu); }},
        {SetLabelText,
         {Cmd(SetLabelText, Comp("lbl"), Str("hi")), Cmd(SetLabelText, Comp("btn"), Str("no"))},
         [&](auto&, P p) {
             EXPECT_EQ(Element(p + ".lbl").GetText(), "hi");
             EXPECT_EQ(Element(p + ".btn").GetText(), "");
         }},
        {SetBackgroundImage,
         {Cmd(SetBackgroundImage, Comp("pic"), Str("Back")), Cmd(SetBackgroundImage, Comp("lbl"), Str("Back")),
          Cmd(SetBackgroundImage, Comp("lbl"), Str("")), Cmd(SetBackgroundImage, Comp("pic"), Str("Missing"))},
         [&](auto&, P p) {
             const GFXTexture* image = Element(p + ".pic").GetImage(HUDElementImage::Background);
             ASSERT_NE(image, nullptr);
             EXPECT_EQ(image->GetName(), "Back");
             EXPECT_EQ(Element(p + ".lbl").GetImage(HUDElementImage::Background), nullptr);
         }},
        {InterpolateBackgroundColor,
         {Cmd(InterpolateBackgroundColor, Comp("lbl"), Num(1), Num(2), Num(3), Num(300), Num(1), Num(0))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").backgroundColor.rgba, 0x0102032Cu); }},
        {InterpolateForegroundColor,
         {Cmd(InterpolateForegroundColor, Comp("lbl"), Num(0), Num(0), Num(0), Num(0), Num(1), Num(1000))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").foregroundColor.rgba, 0xBFBFBFBFu); }}, // 255 * 0.75
        {InterpolateBorderColor,
         {Cmd(InterpolateBorderColor, Comp("lbl"), Num(255), Num(255), Num(255), Num(255), Num(1), Num(0))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").borderColor.rgba, 0xFFFFFFFFu); }},
        {SetButtonText,
         {Cmd(SetButtonText, Comp("btn"), Str("go")), Cmd(SetButtonText, Comp("lbl"), Str("no"))},
         [&](auto&, P p) {
             EXPECT_EQ(Element(p + ".btn").GetText(), "go");
             EXPECT_EQ(Element(p + ".lbl").GetText(), "");
         }},
        {SetEditText,
         {Cmd(SetEditText, Comp("edt"), Str("new"))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".edt").GetText(), "new"); }},
        {EnterModalMode,
         {Cmd(EnterModalMode, Comp("box"))},
         [&](auto&, P p) { EXPECT_THAT(Tree().GetModalElements(), ElementsAre(&Element(p + ".box"))); }},
        {LeaveModalMode,
         {Cmd(EnterModalMode, Comp("box")), Cmd(LeaveModalMode, Comp("box"))},
         [&](auto&, P) { EXPECT_THAT(Tree().GetModalElements(), ElementsAre()); }},
        {SetCheckText,
         {Cmd(SetCheckText, Comp("chk"), Str("tick"))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".chk").GetText(), "tick"); }},
        {SetCheckState,
         {Cmd(SetCheckState, Comp("chk"), Bool(0))},
         [&](auto&, P p) { EXPECT_FALSE(Element(p + ".chk").CheckGetState()); }},
        {MatchScreenSpaceCenter,
         {Cmd(MatchScreenSpaceCenter, Comp("lbl"), Comp("ref"))},
         [&](auto&, P p) { near(box(p, "lbl").center, box(p, "ref").center); }},
        {MatchScreenSpaceBottomLeftCorner,
         {Cmd(MatchScreenSpaceBottomLeftCorner, Comp("btn"), Comp("ref"))},
         [&](auto&, P p) { near(look(p, "btn").position, box(p, "ref").GetMin()); }},
        {MatchScreenSpaceTopLeftCorner,
         {Cmd(MatchScreenSpaceTopLeftCorner, Comp("btn"), Comp("ref"))},
         [&](auto&, P p) {
             near(look(p, "btn").position, box(p, "ref").ToScreen({-1, 1}));
         }},
        {MatchScreenSpaceBottomRightCorner,
         {Cmd(MatchScreenSpaceBottomRightCorner, Comp("btn"), Comp("ref"))},
         [&](auto&, P p) {
             near(look(p, "btn").position, box(p, "ref").ToScreen({1, -1}));
         }},
        {MatchScreenSpaceTopRightCorner,
         {Cmd(MatchScreenSpaceTopRightCorner, Comp("btn"), Comp("ref"))},
         [&](auto&, P p) { near(look(p, "btn").position, box(p, "ref").GetMax()); }},
        {InterpolateWidth,
         {Cmd(InterpolateWidth, Comp("lbl"), Num(30), Num(1), Num(0))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetSize(), Vector2(30 * 0.02f, 0.25f)); }},
        {InterpolateHeight,
         {Cmd(InterpolateHeight, Comp("lbl"), Num(30), Num(1), Num(0))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetSize(), Vector2(0.5f, 30 * 0.02f)); }},
        {SetWidth,
         {Cmd(SetWidth, Comp("lbl"), Num(40))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetSize(), Vector2(40 * 0.02f, 0.25f)); }},
        {SetHeight,
         {Cmd(SetHeight, Comp("lbl"), Num(40))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetSize(), Vector2(0.5f, 40 * 0.02f)); }},
        {MatchScreenSpaceWidth,
         {Cmd(SetWidth, Comp("ref"), Num(80)), Cmd(MatchScreenSpaceWidth, Comp("lbl"), Comp("ref"))},
         [&](auto&, P p) { EXPECT_FLOAT_EQ(box(p, "lbl").halfSize.x, box(p, "ref").halfSize.x); }},
        {MatchScreenSpaceHeight,
         {Cmd(SetHeight, Comp("ref"), Num(80)), Cmd(MatchScreenSpaceHeight, Comp("lbl"), Comp("ref"))},
         [&](auto&, P p) { EXPECT_FLOAT_EQ(box(p, "lbl").halfSize.y, box(p, "ref").halfSize.y); }},
        {CopyEditTextToRegister,
         {Cmd(CopyEditTextToRegister, Comp("edt"), Num(0)), Cmd(CopyEditTextToRegister, Comp("lbl"), Num(1))},
         [&](auto&, P p) {
             EXPECT_EQ(Register(p, 0).GetString(), "typed");
             EXPECT_EQ(Register(p, 1).GetString(), "");
         }},
        {CopyTagToRegister,
         {Cmd(CopyTagToRegister, Comp("lbl"), Num(2)), Cmd(CopyTagToRegister, Comp("gone"), Num(3))},
         [&](auto&, P p) {
             EXPECT_EQ(Register(p, 2).GetString(), p + ".lbl");
             EXPECT_EQ(Register(p, 3).GetString(), "");
         }},
        {CopyCheckStateToRegister,
         {Cmd(CopyCheckStateToRegister, Comp("chk"), Num(0)), Cmd(CopyCheckStateToRegister, Comp("lbl"), Num(1))},
         [&](auto&, P p) {
             EXPECT_EQ(Register(p, 0).GetBoolean(), true);
             EXPECT_EQ(Register(p, 1).GetBoolean(), false);
         }},
        {CopyListItemTextToRegister,
         {Cmd(CopyListItemTextToRegister, Comp("lst"), Num(1), Num(0), Num(0)),
          Cmd(CopyListItemTextToRegister, Comp("lst"), Num(5), Num(0), Num(1)),
          Cmd(CopyListItemTextToRegister, Comp("lst"), Num(0), Num(0), Num(260))},
         [&](auto&, P p) {
             EXPECT_EQ(Register(p, 0).GetString(), "row1");
             EXPECT_EQ(Register(p, 1).GetString(), "");
             EXPECT_EQ(Register(p, 2).GetKind(), HUDValueKind::None); // 260 is register 4: none
         }},
        {CopyListLastSelectedItemToRegister,
         {Cmd(CopyListLastSelectedItemToRegister, Comp("lst"), Num(0)),
          Cmd(CopyListLastSelectedItemToRegister, Comp("lbl"), Num(1))},
         [&](auto&, P p) {
             EXPECT_EQ(Register(p, 0).GetNumber(), 1.0f);
             EXPECT_EQ(Register(p, 1).GetNumber(), -1.0f);
         }},
        {CopyProgressValueToRegister,
         {Cmd(CopyProgressValueToRegister, Comp("bar"), Num(3))},
         [&](auto&, P p) { EXPECT_EQ(Register(p, 3).GetNumber(), 77.0f); }},
        {CopySliderValueToRegister,
         {Cmd(CopySliderValueToRegister, Comp("sld"), Num(0)), Cmd(CopySliderValueToRegister, Comp("bar"), Num(1))},
         [&](auto&, P p) {
             EXPECT_EQ(Register(p, 0).GetNumber(), -3.0f);
             EXPECT_EQ(Register(p, 1).GetNumber(), 0.0f);
         }},
        {SetRotation,
         {Cmd(SetRotation, Comp("lbl"), Num(90))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").rotation, 90 * 0.0174532924f); }},
        {InterpolateRotation,
         {Cmd(InterpolateRotation, Comp("lbl"), Num(45), Num(1), Num(0))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").rotation, 45 * 0.0174532924f); }},
        {SetBackgroundImageUVOffset,
         {Cmd(SetBackgroundImageUVOffset, Comp("lbl"), Num(0.5f), Num(2))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").imageUVOffset, Vector2(0.5f, 2)); }},
        {SetBackgroundImageUVScale,
         {Cmd(SetBackgroundImageUVScale, Comp("lbl"), Num(3), Num(-1))},
         [&](auto&, P p) { EXPECT_EQ(look(p, "lbl").imageUVScale, Vector2(3, -1)); }},
        {StopSound,
         {Cmd(StopSound, Num(0)), Cmd(SetOpacity, Comp("lbl"), Num(2))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetOpacity(), 2); }},
        {PauseSound,
         {Cmd(PauseSound, Num(0)), Cmd(SetOpacity, Comp("lbl"), Num(2))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetOpacity(), 2); }},
        {ResumeSound,
         {Cmd(ResumeSound, Num(0)), Cmd(SetOpacity, Comp("lbl"), Num(2))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetOpacity(), 2); }},
        {PlaySoundLoop,
         {Cmd(PlaySoundLoop, Num(0), Num(255)), Cmd(SetOpacity, Comp("lbl"), Num(2))},
         [&](auto&, P p) { EXPECT_EQ(Element(p + ".lbl").GetOpacity(), 2); }},
    };
    ASSERT_EQ(std::size(cases), kHUDCommandTypeCount - 1u); // every type but 1, which does nothing
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "command " << int(c.type));
        const std::string prefix = Run(c.commands);
        c.check(self, prefix);
        Tree().SetFocus(nullptr);
        while (!Tree().GetModalElements().empty())
            Tree().LeaveModalMode(Tree().GetModalElements().back());
    }
}

TEST_F(HUDCommandsTest, CommandsOnComponentsThatAreGoneChangeNothing)
{
    const std::string prefix = "stale";
    HUDTemplate::ActionDesc& run = *hud->AddActionDesc("run");
    run.commands.Add(String(Cmd(HUDCommandType::SetOpacity, Comp("lbl"), Num(9))));
    run.commands.Add(String(Cmd(HUDCommandType::SetLabelText, Comp("lbl"), Str("x"))));
    ASSERT_TRUE(Tree().CreateFromTemplate(hud.Get(), prefix.c_str()));
    // The component goes, and new ones, which may take its place in memory, come.
    Tree().DestroyComponent(&Element("stale.lbl"));
    std::vector<HUDElement*> newcomers;
    for (int i = 0; i < 8; ++i)
        newcomers.push_back(Tree().CreateComponent(HUDElementKind::Label));
    Tree().CallActionByTag("stale.run");
    Tree().Update(0.25f);
    for (const HUDElement* newcomer : newcomers) {
        EXPECT_EQ(newcomer->GetOpacity(), 255);
        EXPECT_EQ(newcomer->GetText(), "");
    }
    EXPECT_TRUE(Tree().CheckValidity());
}

} // namespace
} // namespace Corvane::Testing
