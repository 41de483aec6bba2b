// A model that builds a HUD of every kind of component, writes an action of every command and runs it, as a game
// would, seen in the pixels and in the events that reach the model.
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"
#include "SceneScriptFixture.h"
#include "support/ByteBuilder.h"
#include "support/GraphicsFixture.h"

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

constexpr int kSize = 64;

// Lua: `check(kind, setter, getter, arguments, expected)` sets a property of a new component and traces what the
// getter then reads where it differs from what is expected; numbers are rounded to three places.
constexpr std::string_view kChecks = R"(
local H, me = hud, application.getCurrentUser()
-- The first n results, nils included, joined by commas.
local function text(n, ...)
    local given, joined = {...}, ''
    for i = 1, n do
        local v = given[i]
        if type(v) == 'number' then v = math.floor(v * 1000 + 0.5) / 1000 end
        joined = joined .. (i > 1 and ',' or '') .. tostring(v)
    end
    return joined
end
local checked = 0
local function check(kind, setter, getter, arguments, expected)
    local c = H.newComponent(me, kind)
    if not H[getter] or (setter and not H[setter]) then probe.trace('missing ' .. getter) end
    if setter then H[setter](c, unpack(arguments)) end
    local got = text(#expected, H[getter](c))
    if got ~= text(#expected, unpack(expected)) then probe.trace(getter .. ' gives ' .. got) end
    H.destroyComponent(c)
    checked = checked + 1
end
local P, L, E, C, B = H.kComponentTypePicture, H.kComponentTypeLabel, H.kComponentTypeEdit, H.kComponentTypeCheck,
                      H.kComponentTypeButton
check(P, nil, 'getComponentType', {}, {'5'})
check(P, 'setComponentZOrder', 'getComponentZOrder', {200}, {'200'})
check(P, 'setComponentOrigin', 'getComponentOrigin', {H.kOriginBottomRight}, {'8'})
check(P, 'setComponentPosition', 'getComponentPosition', {10, 20}, {'10', '20'})
check(P, 'setComponentSize', 'getComponentSize', {30, 40}, {'30', '40'})
check(P, 'setComponentRotation', 'getComponentRotation', {45}, {'45'})
check(P, 'setComponentOpacity', 'getComponentOpacity', {128}, {'128'})
check(P, 'setComponentBackgroundImage', 'getComponentBackgroundImageName', {'Back'}, {'Back'})
check(P, 'setComponentBackgroundColor', 'getComponentBackgroundColor', {1, 2, 3, 4}, {'1', '2', '3', '4'})
check(P, 'setComponentForegroundColor', 'getComponentForegroundColor', {5, 6, 7, 8}, {'5', '6', '7', '8'})
check(P, 'setComponentBorderColor', 'getComponentBorderColor', {9, 10, 11, 12}, {'9', '10', '11', '12'})
check(P, 'setComponentFillMode', 'getComponentFillMode', {H.kFillModeVerticalGradient}, {'2'})
check(P, 'setComponentBlendMode', 'getComponentBlendMode', {H.kBlendModeAdd}, {'2'})
check(P, 'setComponentShapeType', 'getComponentShapeType', {H.kShapeTypeEllipsoid}, {'2'})
check(P, 'setComponentShapeRoundRectangleCornerRadius', 'getComponentShapeRoundRectangleCornerRadius', {20}, {'20'})
check(P, 'setComponentBackgroundImageUVOffset', 'getComponentBackgroundImageUVOffset', {0.25, 0.5}, {'0.25', '0.5'})
check(P, 'setComponentBackgroundImageUVScale', 'getComponentBackgroundImageUVScale', {2, 4}, {'2', '4'})
check(P, 'setComponentBackgroundImageAddressingMode', 'getComponentBackgroundImageAddressingMode',
      {H.kAddressingModeRepeat, H.kAddressingModeClamp}, {'0', '1'})
check(P, 'setComponentVisible', 'isComponentVisible', {false}, {'false'})
check(P, 'setComponentActive', 'isComponentActive', {true}, {'true'})
check(L, 'setLabelText', 'getLabelText', {'words'}, {'words'})
check(L, 'setLabelTextHeight', 'getLabelTextHeight', {30}, {'30'})
check(L, 'setLabelTextLetterSpacing', 'getLabelTextLetterSpacing', {7}, {'7'})
check(L, 'setLabelTextLineSpacing', 'getLabelTextLineSpacing', {9}, {'9'})
check(L, 'setLabelTextAlignment', 'getLabelTextAlignment', {H.kAlignRight, H.kAlignTop}, {'2', '4'})
check(L, 'setLabelTextCase', 'getLabelTextCase', {H.kCaseFixed}, {'1'})
check(L, 'setLabelTextEncoding', 'getLabelTextEncoding', {H.kEncodingUTF8}, {'1'})
check(L, 'setLabelTextDirection', 'getLabelTextDirection', {H.kDirectionRightToLeft}, {'1'})
check(L, 'setLabelFont', 'getLabelFontName', {''}, {''})
check(L, 'enableLabelTextAntialiasing', 'isLabelTextAntialiasingEnabled', {true}, {'true'})
check(L, 'setLabelText', 'getLabelTextTotalLineCount', {'no font'}, {'0'})
check(E, 'setEditText', 'getEditText', {'words'}, {'words'})
check(E, 'setEditTextHeight', 'getEditTextHeight', {30}, {'30'})
check(E, 'setEditTextLetterSpacing', 'getEditTextLetterSpacing', {7}, {'7'})
check(E, 'setEditTextLineSpacing', 'getEditTextLineSpacing', {9}, {'9'})
check(E, 'setEditTextAlignment', 'getEditTextAlignment', {H.kAlignRight, H.kAlignTop}, {'2', '4'})
check(E, 'setEditTextCase', 'getEditTextCase', {H.kCaseFixed}, {'1'})
check(E, 'setEditTextEncoding', 'getEditTextEncoding', {H.kEncodingUTF8}, {'1'})
check(E, 'setEditTextDirection', 'getEditTextDirection', {H.kDirectionRightToLeft}, {'1'})
check(E, 'setEditFont', 'getEditFontName', {''}, {''})
check(E, 'enableEditTextAntialiasing', 'isEditTextAntialiasingEnabled', {true}, {'true'})
check(E, 'setEditText', 'getEditTextTotalLineCount', {'no font'}, {'0'})
check(C, 'setCheckText', 'getCheckText', {'words'}, {'words'})
check(C, 'setCheckTextHeight', 'getCheckTextHeight', {30}, {'50'})
check(C, 'setCheckTextLetterSpacing', 'getCheckTextLetterSpacing', {7}, {'7'})
check(C, 'setCheckTextLineSpacing', 'getCheckTextLineSpacing', {9}, {'9'})
check(C, 'setCheckTextAlignment', 'getCheckTextAlignment', {H.kAlignRight, H.kAlignTop}, {'2', '4'})
check(C, 'setCheckTextCase', 'getCheckTextCase', {H.kCaseFixed}, {'1'})
check(C, 'setCheckTextEncoding', 'getCheckTextEncoding', {H.kEncodingUTF8}, {'1'})
check(C, 'setCheckTextDirection', 'getCheckTextDirection', {H.kDirectionRightToLeft}, {'1'})
check(C, 'setCheckFont', 'getCheckFontName', {''}, {''})
check(C, 'enableCheckTextAntialiasing', 'isCheckTextAntialiasingEnabled', {true}, {'true'})
check(C, 'setCheckText', 'getCheckTextTotalLineCount', {'no font'}, {'0'})
check(B, 'setButtonText', 'getButtonText', {'words'}, {'words'})
check(B, 'setButtonTextHeight', 'getButtonTextHeight', {30}, {'30'})
check(B, 'setButtonTextLetterSpacing', 'getButtonTextLetterSpacing', {7}, {'7'})
check(B, 'setButtonTextLineSpacing', 'getButtonTextLineSpacing', {9}, {'9'})
check(B, 'setButtonTextAlignment', 'getButtonTextAlignment', {H.kAlignRight, H.kAlignTop}, {'2', '4'})
check(B, 'setButtonTextCase', 'getButtonTextCase', {H.kCaseFixed}, {'1'})
check(B, 'setButtonTextEncoding', 'getButtonTextEncoding', {H.kEncodingUTF8}, {'1'})
check(B, 'setButtonTextDirection', 'getButtonTextDirection', {H.kDirectionRightToLeft}, {'1'})
check(B, 'setButtonFont', 'getButtonFontName', {''}, {''})
check(B, 'enableButtonTextAntialiasing', 'isButtonTextAntialiasingEnabled', {true}, {'true'})
check(B, 'setButtonText', 'getButtonTextTotalLineCount', {'no font'}, {'0'})
check(E, 'setEditTextMaxLength', 'getEditTextMaxLength', {12}, {'12'})
check(E, 'setEditSecure', 'isEditSecure', {true}, {'true'})
check(C, 'setCheckState', 'getCheckState', {true}, {'true'})
check(H.kComponentTypeRenderMap, 'setRenderMap', 'getRenderMapName', {'Mirror'}, {'Mirror'})
check(H.kComponentTypePixelMap, 'setPixelMap', 'getPixelMapName', {''}, {''})
check(H.kComponentTypePixelMap, 'setPixelMap', 'getPixelMap', {''}, {'nil'})
check(H.kComponentTypeMovie, 'setMovieClip', 'getMoviePlaybackProgress', {'Intro'}, {'0'})
check(H.kComponentTypeProgress, 'setProgressValue', 'getProgressValue', {200}, {'200'})
check(H.kComponentTypeProgress, 'setProgressType', 'getProgressType', {H.kProgressTypeTopToBottom}, {'3'})
local S = H.kComponentTypeSlider
check(S, 'setSliderType', 'getSliderType', {H.kSliderTypeBottomToTop}, {'2'})
check(S, 'setSliderRange', 'getSliderRange', {-10, 10}, {'-10', '10'})
check(S, 'setSliderValue', 'getSliderValue', {100}, {'100'})
local T = H.kComponentTypeList
check(T, 'setListItemsHeight', 'getListItemsHeight', {20}, {'20'})
check(T, 'setListItemsBackgroundImage', 'getListItemsBackgroundImageName', {'Back'}, {'Back'})
check(T, 'setListItemsBackgroundImageSelected', 'getListItemsBackgroundImageSelectedName', {'Back'}, {'Back'})
check(T, 'setListItemsBackgroundColorOdd', 'getListItemsBackgroundColorOdd', {1, 2, 3, 4}, {'1', '2', '3', '4'})
check(T, 'setListItemsBackgroundColorEven', 'getListItemsBackgroundColorEven', {5, 6, 7, 8}, {'5', '6', '7', '8'})
check(T, 'setListItemsBackgroundColorSelected', 'getListItemsBackgroundColorSelected', {9, 8, 7, 6}, {'9', '8', '7', '6'})
check(T, 'setListItemsForegroundColorSelected', 'getListItemsForegroundColorSelected', {4, 3, 2, 1}, {'4', '3', '2', '1'})
check(T, 'setListTextLeftMargin', 'getListTextLeftMargin', {3}, {'3'})
check(T, 'setListTextRightMargin', 'getListTextRightMargin', {4}, {'4'})
check(T, 'setListTextHeight', 'getListTextHeight', {60}, {'60'})
check(T, 'setListTextLetterSpacing', 'getListTextLetterSpacing', {1}, {'1'})
check(T, 'setListTextLineSpacing', 'getListTextLineSpacing', {2}, {'2'})
check(T, 'setListTextFont', 'getListTextFontName', {''}, {''})
check(T, 'setListTextCase', 'getListTextCase', {H.kCaseFixed}, {'1'})
check(T, 'setListTextEncoding', 'getListTextEncoding', {H.kEncodingUTF8}, {'1'})
check(T, 'setListTextDirection', 'getListTextDirection', {H.kDirectionRightToLeft}, {'1'})
check(T, 'enableListTextAntialiasing', 'isListTextAntialiasingEnabled', {true}, {'true'})
check(T, 'addListItem', 'getListItemCount', {'row'}, {'1'})
check(T, 'addListColumn', 'getListColumnCount', {}, {'2'})
check(T, 'setListVerticalScrollPos', 'getListVerticalScrollPos', {50}, {'0'})
H.setDefaultTextShadowColor(me, 10, 20, 30, 40)
if text(4, H.getDefaultTextShadowColor(me)) ~= '10,20,30,40' then probe.trace('shadow') end
if not H.setDefaultFont(me, '') or H.getDefaultFontName(me) ~= '' then probe.trace('font') end
if not H.setSoundBank(me, '') or H.getSoundBankName(me) ~= '' then probe.trace('bank') end
probe.trace('checked ' .. checked, H.getComponentCount(me))
)";

// Lua: the HUD that the action works on, an action of every command, and the model's handler of its events.
constexpr std::string_view kBuild = R"(
local H, me = hud, application.getCurrentUser()
local function new(kind, tag) return H.newComponent(me, kind, tag) end
local red, blue = new(H.kComponentTypePicture, 'red'), new(H.kComponentTypePicture, 'blue')
for _, c in ipairs({red, blue}) do H.setComponentSize(c, 50, 50) H.setComponentBorderColor(c, 0, 0, 0, 0) end
local label, edit, check = new(H.kComponentTypeLabel, 'label'), new(H.kComponentTypeEdit), new(H.kComponentTypeCheck)
local button, box, list = new(H.kComponentTypeButton), new(H.kComponentTypeContainer), new(H.kComponentTypeList)
local progress, slider = new(H.kComponentTypeProgress), new(H.kComponentTypeSlider)
local movie, map, pixels = new(H.kComponentTypeMovie), new(H.kComponentTypeRenderMap), new(H.kComponentTypePixelMap)
for _, c in ipairs({label, edit, check, button, box, list, progress, slider, movie, map, pixels}) do
    H.setComponentSize(c, 0, 0)
end
H.addListItem(list, 'first') H.addListItem(list, 'second') H.selectListItemAt(list, 1, true)
H.setSliderValue(slider, 77)
local timer, sub = H.newTimer(me), H.newAction(me, 'sub')
H.beginActionCommand(sub, H.kCommandTypeSetButtonText) H.pushActionCommandArgument(sub, button)
H.pushActionCommandArgument(sub, 'called') H.endActionCommand(sub)

local all = H.newAction(me, 'all')
local R = H.kRuntimeValueRegister0
local function rt(id) return {runtime = id} end
-- A table stands for a runtime value.
local function command(code, ...)
    H.beginActionCommand(all, code)
    for _, v in ipairs({...}) do
        if type(v) == 'table' then
            H.pushActionCommandRuntimeArgument(all, v.runtime)
        else
            H.pushActionCommandArgument(all, v)
        end
    end
    H.endActionCommand(all)
end
local K = H
command(K.kCommandTypeSetViewMode)
command(K.kCommandTypeCallAction, sub, true)
command(K.kCommandTypeSendEventToObject, rt(K.kRuntimeValueCurrentUserMainObject), 'Probe', 'onHUDEvent', 'object',
        rt(K.kRuntimeValueCallArgument0))
command(K.kCommandTypeSetVisible, red, true)
command(K.kCommandTypeSetActive, button, true)
command(K.kCommandTypeSetFocus, button)
command(K.kCommandTypeSetPosition, red, 10, 90)
command(K.kCommandTypeSetSize, red, 40, 40)
command(K.kCommandTypeSetOpacity, red, 255)
command(K.kCommandTypeInterpolatePosition, red, 25, 75, K.kInterpolatorTypeLinear, 0)
command(K.kCommandTypeInterpolateSize, red, 50, 50, K.kInterpolatorTypePower2, 0)
command(K.kCommandTypeInterpolateOpacity, red, 255, K.kInterpolatorTypeRoot2, 0)
command(K.kCommandTypeSleep, 0)
command(K.kCommandTypeSetCursorVisible, false)
command(K.kCommandTypeStartTimer, timer)
command(K.kCommandTypePauseTimer, timer)
command(K.kCommandTypeStopTimer, timer)
command(K.kCommandTypeSetCursorPosition, 0.5, -0.5)
command(K.kCommandTypePlayMovie, movie)
command(K.kCommandTypePauseMovie, movie)
command(K.kCommandTypeStopMovie, movie)
command(K.kCommandTypeInterpolateProgressValue, progress, 200, K.kInterpolatorTypeSpring1, 0)
command(K.kCommandTypeStopAction, H.newAction(me))
command(K.kCommandTypePlaySound, 0, 255)
command(K.kCommandTypeSetBackgroundColor, red, 255, 0, 0, 255)
command(K.kCommandTypeSetForegroundColor, red, 255, 255, 255, 255)
command(K.kCommandTypeSetBorderColor, red, 0, 0, 0, 0)
command(K.kCommandTypeSetLabelText, label, 'set')
command(K.kCommandTypeSetBackgroundImage, blue, '')
command(K.kCommandTypeInterpolateBackgroundColor, blue, 0, 0, 255, 255, K.kInterpolatorTypeLinear, 0)
command(K.kCommandTypeInterpolateForegroundColor, blue, 0, 0, 255, 255, K.kInterpolatorTypeLinear, 0)
command(K.kCommandTypeInterpolateBorderColor, blue, 0, 0, 0, 0, K.kInterpolatorTypeLinear, 0)
command(K.kCommandTypeSetButtonText, button, 'pressed')
command(K.kCommandTypeSetEditText, edit, 'typed')
command(K.kCommandTypeEnterModalMode, box)
command(K.kCommandTypeLeaveModalMode, box)
command(K.kCommandTypeSetCheckText, check, 'ticked')
command(K.kCommandTypeSetCheckState, check, true)
command(K.kCommandTypeMatchScreenSpaceCenter, blue, red)
command(K.kCommandTypeMatchScreenSpaceBottomLeftCorner, blue, red)
command(K.kCommandTypeMatchScreenSpaceTopLeftCorner, blue, red)
command(K.kCommandTypeMatchScreenSpaceBottomRightCorner, blue, red)
command(K.kCommandTypeMatchScreenSpaceTopRightCorner, blue, red)
command(K.kCommandTypeInterpolateWidth, blue, 20, K.kInterpolatorTypeLinear, 0)
command(K.kCommandTypeInterpolateHeight, blue, 20, K.kInterpolatorTypeLinear, 0)
command(K.kCommandTypeSetWidth, blue, 50)
command(K.kCommandTypeSetHeight, blue, 10)
command(K.kCommandTypeMatchScreenSpaceWidth, blue, red)
command(K.kCommandTypeMatchScreenSpaceHeight, blue, red)
command(K.kCommandTypeCopyEditTextToRegister, edit, 0)
command(K.kCommandTypeCopyTagToRegister, label, 1)
command(K.kCommandTypeCopyCheckStateToRegister, check, 2)
command(K.kCommandTypeCopyListItemTextToRegister, list, 1, 0, 3)
command(K.kCommandTypeSendEventToUser, me, 'Probe', 'onHUDEvent', 'user', rt(R), rt(R + 1), rt(R + 2), rt(R + 3))
command(K.kCommandTypeCopyListLastSelectedItemToRegister, list, 0)
command(K.kCommandTypeCopyProgressValueToRegister, progress, 1)
command(K.kCommandTypeCopySliderValueToRegister, slider, 2)
command(K.kCommandTypeSendMetaEventToUser, rt(K.kRuntimeValueCurrentUser), 'Probe', 'onHUDEvent', 'user', rt(R),
        rt(R + 1), rt(R + 2))
command(K.kCommandTypeSetRotation, blue, 10)
command(K.kCommandTypeInterpolateRotation, blue, 0, K.kInterpolatorTypeLinear, 0)
command(K.kCommandTypeSetBackgroundImageUVOffset, blue, 0, 0)
command(K.kCommandTypeSetBackgroundImageUVScale, blue, 1, 1)
command(K.kCommandTypeStopSound, 0)
command(K.kCommandTypePauseSound, 0)
command(K.kCommandTypeResumeSound, 0)
command(K.kCommandTypePlaySoundLoop, 0, 255)
probe.trace(H.callAction(me, 'all', 'argument'))
)";

class HUDModelTest : private GLContext, public SceneScriptFixture {
protected:
    HUDModelTest() : GLContext(DriverType::GLES2, {kSize, kSize})
    {
        StartGraphics({.width = kSize, .height = kSize});
        kernel.GetINPDevice()->EnableMouse();
        scene->GetEnvironment().background.color = GFXColor::Black();
        const Bytes tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 24, 0, 0, 0, 0};
        WriteBytes(home / "Resources/Textures/Back.tga", tga);
        ByteBuilder().Header(1).U32(0).U16(8, 8).Save(home / "Resources/RenderMaps/Mirror.rmp");
    }
    ~HUDModelTest() override { ExpectNoGLError(); }

    Picture Draw()
    {
        InGame([&] { kernel.Render(true); });
        return Picture::Read(kSize, kSize);
    }
};

TEST_F(HUDModelTest, ReadsBackEveryPropertyThatItSets)
{
    EXPECT_EQ(RunScript(kChecks), "checked 96,0");
    EXPECT_EQ(game->GetAIStack().GetLastError().View(), "");
}

TEST_F(HUDModelTest, RunsAnActionOfEveryCommandAndHearsItsEvents)
{
    const Ref<AIModel> probe =
        LoadAI(AIModelWriter("Probe").Handler("onHUDEvent(a, b, c, d, e)", "probe.trace(a, b, c, d, e)"));
    game->AddUserAIModel(probe);
    GetUser().GetAIController().AddAIInstance(probe);
    GetUser().SetMainObject(&Spawn(probe.Get()));

    EXPECT_EQ(RunScript(kBuild), "true");
    std::string events;
    for (int frame = 0; frame < 8; ++frame)
        events += Step() + " ";
    events.erase(0, events.find_first_not_of(' '));
    events.erase(events.find_last_not_of(' ') + 1);
    EXPECT_EQ(events, "object,argument,nil,nil,nil user,typed,label,true,second user,1,200,77,nil");

    HUDTree& tree = *GetUser().GetHUDTree();
    const auto& find = [&](const char* tag) -> HUDElement& { return *tree.GetElementFromTag(tag); };
    EXPECT_EQ(find("label").GetText(), "set");
    EXPECT_FALSE(tree.IsActionRunning(tree.GetActionFromTag("all")));
    EXPECT_TRUE(tree.GetModalElements().empty());

    // Red over the top left quarter; blue as wide and high as red, with its top right corner on red's.
    const Picture picture = Draw();
    EXPECT_THAT(picture.At(8, 56), IsColor(255, 0, 0));
    EXPECT_THAT(picture.At(24, 40), IsColor(255, 0, 0));
    EXPECT_THAT(picture.At(40, 56), IsColor(0, 0, 255));
    EXPECT_THAT(picture.At(48, 16), IsColor(0, 0, 0));
}

} // namespace
} // namespace Corvane::Testing
