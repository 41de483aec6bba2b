// What scripts receive of the input that a host hands the client.
#include "ClientCore/ClientFixture.h"

#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "support/MathMatchers.h"
#include "support/ScriptProbe.h"

namespace Corvane::Testing {
namespace {

using Phase = TouchSlot::Phase;

// Every input handler, each tracing its name and its first arguments.
Authoring::AIModelWriter Listener(std::string_view name = "Main", std::string_view onInit = "")
{
    return Authoring::AIModelWriter(name)
        .Handler("onInit", onInit)
        .Handler("onMouseMove(x, y, dx, dy, ox, oy, oz, ux, uy, uz)", "probe.trace('move', x, y, dx, dy, uz ~= nil)")
        .Handler("onMouseButtonDown(b, x, y, ox, oy, oz, ux, uy, uz)", "probe.trace('down', b, x, y, uz ~= nil)")
        .Handler("onMouseButtonUp(b, x, y, ox, oy, oz, ux, uy, uz)", "probe.trace('up', b, x, y, uz ~= nil)")
        .Handler("onMouseWheel(step)", "probe.trace('wheel', step)")
        .Handler("onKeyboardKeyDown(key)", "probe.trace('key', key)")
        .Handler("onKeyboardKeyUp(key)", "probe.trace('keyup', key)")
        .Handler("onJoypadMove(j, s, x, y, z)", "probe.trace('tilt', j, s, x, y, z)")
        .Handler("onTouchSequenceBegin", "probe.trace('begin')")
        .Handler("onTouchSequenceChange(t0, x0, y0, t1, x1, y1, t2, x2, y2, t3, x3, y3, t4, x4, y4)",
                 "probe.trace('touch', t0, x0, y0, t1, y4 ~= nil)")
        .Handler("onTouchSequenceEnd", "probe.trace('end')");
}

class InputForwardingTest : public ClientFixture, protected ScriptProbe {
protected:
    void Play(const Authoring::AIModelWriter& model)
    {
        Create();
        kernel.GetScriptAPI()->AddPackage(GetProbePackage());
        ClientEngine_StartUp(nullptr, SavePack(MakeGamePack(model)).c_str(), nullptr);
        RunFrames(4);
        TakeTrace();
    }

    std::string Frame(int count = 1)
    {
        RunFrames(count);
        return TakeTrace();
    }

    static void Touch(float x, float y, Phase phase, uint8_t tapCount = 1)
    {
        TouchSlots slots;
        slots[0] = {phase, tapCount, x, y};
        ClientEngine_OnMultiTouch(slots);
    }

    HUDTree& GetTree() const { return *GetPlayer().GetHUDTree(); }
};

TEST_F(InputForwardingTest, TapsDragsKeysAndTheWheelArriveInOrderWithTheirArguments)
{
    Play(Listener());
    ClientEngine_OnMouseMove(0.5f, -0.25f);
    EXPECT_EQ(Frame(), "move,0.5,-0.25,0.5,-0.25,true");
    ClientEngine_OnMouseButtonDown();
    EXPECT_EQ(Frame(), "down,0,0.5,-0.25,true");
    ClientEngine_OnMouseMove(0.25f, 0.5f);
    ClientEngine_OnMouseButtonUp();
    EXPECT_EQ(Frame(), "move,0.25,0.5,-0.25,0.75,true up,0,0.25,0.5,true");
    EXPECT_EQ(Frame(), "");

    // A press and its release between two frames are both seen, one frame apart.
    ClientEngine_OnMouseButtonDown();
    ClientEngine_OnMouseButtonUp();
    EXPECT_EQ(Frame(2), "down,0,0.25,0.5,true up,0,0.25,0.5,true");

    ClientEngine_OnKeyboardKey(35, true, 13);
    ClientEngine_OnMouseWheel(1.0f);
    EXPECT_EQ(Frame(), "wheel,1 key,35");
    ClientEngine_OnKeyboardKey(35, false, 0);
    ClientEngine_OnKeyboardKey(0, true, 'a');
    ClientEngine_OnMouseWheel(-2.0f);
    EXPECT_EQ(Frame(), "wheel,-1 key,0 keyup,35");
    // The same key twice waits for the next frame.
    ClientEngine_OnKeyboardKey(0, false, 0);
    ClientEngine_OnKeyboardKey(0, true, 'a');
    EXPECT_EQ(Frame(), "keyup,0");
    EXPECT_EQ(Frame(), "key,0");
}

TEST_F(InputForwardingTest, TiltArrivesAFrameLateWithTheNewestValues)
{
    Play(Listener());
    ClientEngine_OnAcceleration(0.5f, 0.0f, -0.75f);
    EXPECT_EQ(Frame(), "");
    EXPECT_EQ(Frame(), "tilt,0,0,0.5,0,-0.75");
    EXPECT_EQ(Frame(), "");
    ClientEngine_OnAcceleration(0.25f, -0.5f, -0.75f);
    ClientEngine_OnKeyboardKey(1, true, 'b');
    EXPECT_EQ(Frame(), "key,1");
    // The change between the last two frames is reported with what the device says now.
    ClientEngine_OnAcceleration(0.0f, 0.0f, -1.0f);
    EXPECT_EQ(Frame(), "tilt,0,0,0,0,-1");
    EXPECT_EQ(Frame(), "tilt,0,0,0,0,-1");
    EXPECT_EQ(Frame(), "");
}

TEST_F(InputForwardingTest, TouchesMakeSequencesUntilMultiTouchIsTurnedOff)
{
    Play(Listener("Main", "input.enableMultiTouch(application.getCurrentUser(), true)"));
    ASSERT_TRUE(ClientEngine_IsMultiTouchEnabled());
    Touch(0.5f, 0.5f, Phase::Began);
    EXPECT_EQ(Frame(), "begin touch,1,0.5,0.5,0,true");
    EXPECT_EQ(Frame(), "");
    Touch(0.25f, 0.5f, Phase::Moved);
    EXPECT_EQ(Frame(), "touch,1,0.25,0.5,0,true");
    // An ended touch is still there; the sequence ends when every slot is empty.
    Touch(0.25f, 0.5f, Phase::Ended, 0);
    EXPECT_EQ(Frame(), "touch,0,0.25,0.5,0,true");
    ClientEngine_OnMultiTouch({});
    EXPECT_EQ(Frame(), "touch,0,0,0,0,true end");

    Touch(0.5f, 0.5f, Phase::Began);
    EXPECT_EQ(Frame(), "begin touch,1,0.5,0.5,0,true");
    kernel.GetINPDevice()->EnableMultiTouch(false);
    Touch(0.75f, 0.5f, Phase::Moved);
    EXPECT_EQ(Frame(3), "");
}

TEST_F(InputForwardingTest, OneBindingSilencesEverythingThatIsNotBound)
{
    // A second model, which declares every handler too, gets nothing from the bindings to Main.
    const Authoring::AIModelWriter main = Listener("Main", R"(
        local user = application.getCurrentUser()
        input.enableMultiTouch(user, true)
        input.bindEvent(user, input.kEventTypeOnKeyboardKeyDown, input.kKeyB, input.kCurrentUser, "Main")
        input.bindEvent(user, input.kEventTypeOnMouseButtonUp, 0, input.kCurrentUser, "Main")
        input.bindEvent(user, input.kEventTypeOnJoypadStickMove, 2, input.kCurrentUser, "Main")
        input.bindEvent(user, 4 + 256, input.kKeyA, input.kCurrentUser, "Main")
        input.bindEvent(user, input.kEventTypeOnKeyboardKeyDown, 256 + input.kKeyA, input.kCurrentUser, "Main")
        input.bindEvent(user, input.kEventTypeOnKeyboardKeyDown, input.kKeyC, input.kCurrentUserMainObject, "Main")
        input.bindEvent(user, input.kEventTypeOnKeyboardKeyDown, input.kKeyC, 7, "Main")
        input.bindEvent(user, input.kEventTypeOnKeyboardKeyDown, input.kKeyC, input.kCurrentUser, "Nobody"))");
    Authoring::GameWriter game{.name = "Test", .userAIModels = {"Main", "Other"}};
    Authoring::PackWriter pack;
    pack.Add(game.GetPath(), game.Build());
    main.AddTo(pack);
    Listener("Other").AddTo(pack);
    Create();
    kernel.GetScriptAPI()->AddPackage(GetProbePackage());
    ClientEngine_StartUp(nullptr, SavePack(pack).c_str(), nullptr);
    RunFrames(4);
    ASSERT_EQ(GetPlayer().GetAIController().GetAIInstanceCount(), 2u);
    ASSERT_EQ(GetTree().GetBindings().size(), 8u);
    TakeTrace();

    ClientEngine_OnKeyboardKey(0, true, 'a');
    ClientEngine_OnKeyboardKey(1, true, 'b');
    ClientEngine_OnKeyboardKey(2, true, 'c');
    ClientEngine_OnMouseMove(0.5f, 0.5f);
    ClientEngine_OnMouseWheel(1.0f);
    Touch(0.5f, 0.5f, Phase::Began);
    EXPECT_EQ(Frame(), "key,1");
    ClientEngine_OnMouseButtonDown();
    EXPECT_EQ(Frame(), "");
    ClientEngine_OnMouseButtonUp();
    EXPECT_EQ(Frame(), "up,0,0.5,0.5,true");
}

// A button in the middle of the screen whose press and click each send an event to the user's model.
TEST_F(InputForwardingTest, AButtonsEventsReachTheScriptInTheFrameAfterThePressAndTheRelease)
{
    const char* onInit = R"(
        local user = application.getCurrentUser()
        local button = hud.newComponent(user, hud.kComponentTypeButton, "Button")
        hud.setComponentPosition(button, 50, 50)
        hud.setComponentSize(button, 40, 40)
        for _, event in ipairs({"Press", "Click"}) do
            local action = hud.newAction(user, event)
            hud.beginActionCommand(action, hud.kCommandTypeSendEventToUser)
            hud.pushActionCommandArgument(action, user)
            hud.pushActionCommandArgument(action, "Main")
            hud.pushActionCommandArgument(action, "on" .. event)
            hud.endActionCommand(action)
        end
        hud.setButtonOnClickAction(button, hud.getAction(user, "Press"))
        hud.setButtonOnClickedAction(button, hud.getAction(user, "Click"))
        )";
    Play(Authoring::AIModelWriter("Main")
             .Handler("onInit", onInit)
             .Handler("onMouseButtonDown", "probe.trace('down')")
             .Handler("onMouseButtonUp", "probe.trace('up')")
             .Handler("onPress", "probe.trace('press')")
             .Handler("onClick", "probe.trace('click')"));
    ClientEngine_OnMouseMove(0.1f, -0.1f);
    EXPECT_EQ(Frame(), "");

    // The input step starts the button's action, which runs in the HUD's update after the frame's messages are
    // delivered: what it sends waits for the next frame's delivery.
    ClientEngine_OnMouseButtonDown();
    EXPECT_EQ(Frame(), "down");
    EXPECT_EQ(Frame(), "press");
    ClientEngine_OnMouseButtonUp();
    EXPECT_EQ(Frame(), "up");
    EXPECT_EQ(Frame(), "click");
    EXPECT_EQ(Frame(3), "");
}

TEST_F(InputForwardingTest, TheCursorRayLeavesTheCameraThroughTheCursorInEveryScreenRotation)
{
    Play(Listener());
    const Ref<Object> camera = kernel.GetObjectFactory()->CreateObject(ObjectType::Camera);
    const Vector3 eye = {1.0f, 2.0f, 3.0f};
    camera->GetTransform().SetTranslation(eye, Space::Global);
    GetPlayer().SetActiveCamera(camera);
    const ObjectCameraAttributes::Lens& lens = camera->GetAttributes<ObjectCameraAttributes>()->GetLens();
    const float tangent = std::tan(lens.fieldOfView);

    // Codes 0 to 3 turn the screen by 0, -90, 180 and 90 degrees; the user's view is then 48 wide and 64 high.
    const struct {
        uint32_t code;
        float userAspect;
        Vector2 (*toUser)(Vector2);
    } cases[] = {
        {0, 64.0f / 48.0f, [](Vector2 p) { return p; }},
        {1, 48.0f / 64.0f, [](Vector2 p) { return Vector2(p.y, -p.x); }},
        {2, 64.0f / 48.0f, [](Vector2 p) { return -p; }},
        {3, 48.0f / 64.0f, [](Vector2 p) { return Vector2(-p.y, p.x); }},
    };
    for (const auto& [code, userAspect, toUser] : cases) {
        SCOPED_TRACE(code);
        ClientEngine_SetViewportRotation(code);
        const Vector2 screenPoint = {0.5f, -0.25f};
        ClientEngine_OnMouseMove(screenPoint.x, screenPoint.y);
        EXPECT_THAT(Frame(), testing::StartsWith("move,"));

        const Vector2 cursor = toUser(screenPoint);
        EXPECT_NEAR(GetTree().GetInput().cursor.x, cursor.x, 1e-6f);
        EXPECT_NEAR(GetTree().GetInput().cursor.y, cursor.y, 1e-6f);
        const Vector3 direction = Vector3(cursor.x * tangent * userAspect, cursor.y * tangent, -1.0f).Normalized();
        const Ray3& ray = GetTree().GetInput().cursorRay;
        EXPECT_THAT(ray.origin, IsNear(eye + direction * lens.minViewDistance, 1e-4f));
        EXPECT_THAT(ray.GetDirection(), IsNear(direction, 1e-4f));
        EXPECT_NEAR(ray.GetLength(), 100.0f, 1e-3f);
        EXPECT_NEAR(GetTree().GetAspectRatio(), userAspect, 1e-6f);
        ClientEngine_OnMouseMove(0.0f, 0.0f);
        Frame();
    }
}

} // namespace
} // namespace Corvane::Testing
