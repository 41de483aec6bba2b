#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/HighLevel/Scripting/Native/Plugin.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"
#include "SceneScriptFixture.h"
#include "authoring/HUDTemplateWriter.h"

#include <map>
#include <set>

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

// `me` is the user, `new(kind, tag)` makes a component and `H` is the package.
class HUDPackage : public SceneScriptFixture {
protected:
    std::string On(std::string_view code)
    {
        return Run("local H, me = hud, application.getCurrentUser() "
                   "local function new(kind, tag) return hud.newComponent(me, kind, tag) end " +
                   std::string(code));
    }

    HUDTree& GetHUD() const { return *GetUser().GetHUDTree(); }

    // Lines of any level that hold the text.
    long Count(std::string_view text) const
    {
        LogCapture::Lines lines = log.Messages();
        const LogCapture::Lines problems = log.Problems();
        lines.insert(lines.end(), problems.begin(), problems.end());
        return std::ranges::count_if(lines, [&](const std::string& line) { return line.find(text) != line.npos; });
    }
};

// What each row gives when every argument is nil, as the package's tables state it; numbers as %g, texts quoted.
std::map<std::string, std::string> NeutralResults()
{
    std::map<std::string, std::string> results = {
        {"checkValidity", "false"},
        {"newTemplateInstance", "false"},
        {"getComponentCount", "0"},
        {"getActionCount", "0"},
        {"getTimerCount", "0"},
        {"getComponentAt", "nil"},
        {"getActionAt", "nil"},
        {"getTimerAt", "nil"},
        {"setFocus", "false"},
        {"getSoundPlaybackProgress", "0"},
        {"isSoundPlaying", "false"},
        {"isSoundPaused", "false"},
        {"getCursorPosition", "50,50"},
        {"getComponentType", "nil"},
        {"getComponentZOrder", "nil"},
        {"setComponentContainer", "false"},
        {"getComponentContainer", "nil"},
        {"getComponentOrigin", "0"},
        {"setComponentOffscreenOutput", "false"},
        {"getComponentPosition", "50,50"},
        {"getComponentSize", "0,0"},
        {"getComponentRotation", "0"},
        {"getComponentOpacity", "0"},
        {"setComponentBackgroundImage", "false"},
        {"getComponentBackgroundImageName", "\"\""},
        {"getComponentBackgroundColor", "0,0,0,0"},
        {"getComponentForegroundColor", "0,0,0,0"},
        {"getComponentBorderColor", "0,0,0,0"},
        {"getComponentFillMode", "0"},
        {"getComponentBlendMode", "0"},
        {"getComponentShapeType", "0"},
        {"getComponentShapeRoundRectangleCornerRadius", "0"},
        {"getComponentBackgroundImageUVOffset", "1,1"},
        {"getComponentBackgroundImageUVScale", "1,1"},
        {"getComponentBackgroundImageAddressingMode", "1,1"},
        {"isComponentVisible", "false"},
        {"isComponentActive", "false"},
        {"getComponentTag", "nil"},
        {"getComponentScreenSpaceCenter", "nil,nil"},
        {"getComponentScreenSpaceBottomLeftCorner", "nil,nil"},
        {"getComponentScreenSpaceTopLeftCorner", "nil,nil"},
        {"getComponentScreenSpaceBottomRightCorner", "nil,nil"},
        {"getComponentScreenSpaceTopRightCorner", "nil,nil"},
        {"setLabelIcon", "false"},
        {"getEditTextMaxLength", "0"},
        {"isEditSecure", "false"},
        {"setCheckIcons", "false"},
        {"getCheckState", "false"},
        {"setMovieClip", "false"},
        {"setMovieExternalClip", "false"},
        {"getMovieBufferingProgress", "0"},
        {"getMoviePlaybackProgress", "0"},
        {"getMoviePlaybackCursor", "0"},
        {"setRenderMap", ""},
        {"getRenderMapName", "\"\""},
        {"setPixelMap", ""},
        {"getPixelMapName", "\"\""},
        {"getPixelMap", "nil"},
        {"getProgressValue", "0"},
        {"getProgressType", "0"},
        {"getListItemCount", "0"},
        {"addListItem", "nil"},
        {"getListItemTextAt", "\"\""},
        {"getListItemIconAt", "\"\""},
        {"setListItemIconAt", ""},
        {"getListItemsHeight", "0"},
        {"setListItemsBackgroundImage", ""},
        {"getListItemsBackgroundImageName", "\"\""},
        {"getListItemsBackgroundColorOdd", "0,0,0,0"},
        {"getListItemsBackgroundColorEven", "0,0,0,0"},
        {"setListItemsBackgroundImageSelected", ""},
        {"getListItemsBackgroundImageSelectedName", "\"\""},
        {"getListItemsBackgroundColorSelected", "0,0,0,0"},
        {"getListItemsForegroundColorSelected", "0,0,0,0"},
        {"getListTextLeftMargin", "0"},
        {"getListTextRightMargin", "0"},
        {"getListTextHeight", "0"},
        {"getListTextLetterSpacing", "0"},
        {"getListTextLineSpacing", "0"},
        {"setListTextFont", "false"},
        {"getListTextFontName", "\"\""},
        {"getListTextCase", "0"},
        {"getListTextEncoding", "0"},
        {"getListTextDirection", "0"},
        {"isListTextAntialiasingEnabled", "false"},
        {"getListColumnCount", "0"},
        {"addListColumn", "-1"},
        {"getListSelectedItemCount", "0"},
        {"getListSelectedItemAt", "0"},
        {"getListVerticalScrollPos", "0"},
        {"setListScrollBarBackgroundImages", "false"},
        {"setListScrollBarForegroundImages", "false"},
        {"setListScrollBarArrowImages", "false"},
        {"getSliderType", "0"},
        {"getSliderRange", "nil,nil"},
        {"getSliderValue", "0"},
        {"setSliderThumbImage", "false"},
        {"getUnderCursorComponent", "nil"},
        {"getUnderCursorListItem", "nil"},
        {"getFocusedComponent", "nil"},
        {"enterModalMode", "false"},
        {"getComponentAtPoint", "nil"},
    };
    for (const std::string kind : {"Label", "Button", "Edit", "Check"}) {
        results["get" + kind + "Text"] = "\"\"";
        for (const char* property : {"TextHeight", "TextLetterSpacing", "TextLineSpacing", "TextCase", "TextEncoding",
                                     "TextDirection", "TextTotalLineCount"})
            results["get" + kind + property] = "0";
        results["get" + kind + "TextAlignment"] = "0,0";
        results["set" + kind + "Font"] = "false";
        results["get" + kind + "FontName"] = "\"\"";
        results["is" + kind + "TextAntialiasingEnabled"] = "false";
    }
    return results;
}

// These act on the current user's HUD whatever their first argument is.
const std::set<std::string> kCurrentUserRows = {
    "newComponent", "newAction",       "newTimer",       "setDefaultFont",   "getDefaultFontName",
    "getComponent", "getAction",       "setSoundBank",   "getSoundBankName", "getDefaultTextShadowColor",
    "callAction",   "isActionRunning", "isActionPaused",
};

std::string Describe(const VZRX::AIVariable& value)
{
    using Type = VZRX::AIVariable::Type;
    switch (value.type) {
    case Type::Nil: return "nil";
    case Type::Number: return String::Format("%g", value.number).CStr();
    case Type::String: return '"' + std::string(value.string) + '"';
    case Type::Boolean: return value.boolean ? "true" : "false";
    case Type::Handle: return "handle";
    }
    return "?";
}

std::string Joined(std::span<const VZRX::AIVariable> values)
{
    std::string text;
    for (const VZRX::AIVariable& value : values)
        text += (text.empty() ? "" : ",") + Describe(value);
    return text;
}

// Lua's results read back into native values, so that both forms are described alike.
std::string CallLua(lua_State* state, const ScriptAPIFunction& row, std::span<const VZRX::AIVariable> arguments)
{
    lua_settop(state, 0);
    lua_pushcfunction(state, row.function);
    for (const VZRX::AIVariable& argument : arguments) {
        if (argument.type == VZRX::AIVariable::Type::Handle)
            lua_pushlightuserdata(state, reinterpret_cast<void*>(argument.handle));
        else
            lua_pushnil(state);
    }
    if (lua_pcall(state, int(arguments.size()), LUA_MULTRET, 0) != 0)
        return "error";
    std::vector<VZRX::AIVariable> values;
    for (int i = 1; i <= lua_gettop(state); ++i) {
        switch (lua_type(state, i)) {
        case LUA_TNUMBER: values.emplace_back(float(lua_tonumber(state, i))); break;
        case LUA_TSTRING: values.emplace_back(lua_tostring(state, i)); break;
        case LUA_TBOOLEAN: values.emplace_back(lua_toboolean(state, i) != 0); break;
        case LUA_TNIL: values.emplace_back(); break;
        default: values.push_back(VZRX::AIVariable::FromHandle(1));
        }
    }
    return Joined(values);
}

std::string CallTwin(const ScriptAPIFunction& row, std::span<const VZRX::AIVariable> arguments)
{
    VZRX::AIVariable results[VZRX::kMaxValueCount];
    const int given = row.twin(int(arguments.size()), arguments.data(), results);
    return Joined(std::span(results, size_t(std::max(given, 0))));
}

// The first argument is nil, a component that has died, or a live handle of a kind that no row takes first; the
// others are nil.
TEST_F(HUDPackage, GivesItsNeutralResultsForNilStaleAndWrongKindHandlesInBothForms)
{
    const std::map<std::string, std::string> expected = NeutralResults();
    const ScriptAPIPackage* hud = nullptr;
    for (const ScriptAPIPackage* package : kernel.GetScriptAPI()->GetPackages())
        hud = package->GetName() == std::string_view("hud") ? package : hud;
    ASSERT_NE(hud, nullptr);

    std::set<std::string> faults;
    engineCall = [&] {
        AIStack& stack = game->GetAIStack();
        HUDElement* dead = GetHUD().CreateComponent(HUDElementKind::Label);
        const VZRX::AIVariable stale =
            VZRX::AIVariable::FromHandle(stack.CreateTemporaryHandle(HandleKind::HUDComponent, dead));
        GetHUD().DestroyComponent(dead);
        const VZRX::AIVariable action =
            VZRX::AIVariable::FromHandle(stack.CreateTemporaryHandle(HandleKind::HUDAction, GetHUD().CreateAction()));

        const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), lua_close);
        for (const ScriptAPIFunction& row : hud->GetFunctions()) {
            if (kCurrentUserRows.contains(row.name))
                continue;
            const auto found = expected.find(row.name);
            const std::string want = found != expected.end() ? found->second : "";
            if (found == expected.end() && *row.returns != '\0')
                faults.insert(std::string(row.name) + " has no neutral result here");
            for (const VZRX::AIVariable& first : {VZRX::AIVariable(), stale, action}) {
                for (const size_t count : {1, 8}) {
                    std::vector<VZRX::AIVariable> arguments(count);
                    arguments[0] = first;
                    const std::string lua = row.function ? CallLua(state.get(), row, arguments) : want;
                    const std::string twin = row.twin ? CallTwin(row, arguments) : want;
                    if (lua != want)
                        faults.insert(std::string(row.name) + " gives " + lua + " in Lua");
                    if (twin != want)
                        faults.insert(std::string(row.name) + " gives " + twin + " to a plug-in");
                }
            }
        }
    };
    EXPECT_EQ(RunScript("probe.engine() probe.trace('done')"), "done");
    EXPECT_THAT(faults, testing::IsEmpty());
}

TEST_F(HUDPackage, GivesTheNeutralResultsOfTheCurrentUsersRowsWithoutACurrentUser)
{
    const std::map<std::string, std::string> expected = {
        {"newTemplateInstance", "false"},
        {"newComponent", "nil"},
        {"newAction", "nil"},
        {"newTimer", "nil"},
        {"setDefaultFont", "false"},
        {"getDefaultFontName", "\"\""},
        {"getComponent", "nil"},
        {"getAction", "nil"},
        {"setSoundBank", "false"},
        {"getSoundBankName", "\"\""},
        {"callAction", "false"},
        {"isActionRunning", "false"},
        {"isActionPaused", "false"},
        {"getDefaultTextShadowColor", "0,0,0,0"},
    };
    const ScriptAPIPackage* hud = nullptr;
    for (const ScriptAPIPackage* package : kernel.GetScriptAPI()->GetPackages())
        hud = package->GetName() == std::string_view("hud") ? package : hud;
    ASSERT_NE(hud, nullptr);
    game->DestroyPlayer(game->GetCurrentUserID());
    ASSERT_EQ(game->GetCurrentPlayer(), nullptr);

    // Texts for the tags and names, so that a row that acted would have something to act with.
    const std::vector<VZRX::AIVariable> arguments = {VZRX::AIVariable(), "tag", "tag", "tag"};
    const std::unique_ptr<lua_State, decltype(&lua_close)> state(luaL_newstate(), lua_close);
    std::set<std::string> faults;
    size_t checked = 0;
    const auto callLua = [&](const ScriptAPIFunction& row) {
        lua_settop(state.get(), 0);
        lua_pushcfunction(state.get(), row.function);
        lua_pushnil(state.get());
        for (int i = 0; i < 3; ++i)
            lua_pushstring(state.get(), "tag");
        if (lua_pcall(state.get(), 4, LUA_MULTRET, 0) != 0)
            return std::string("error");
        std::string lua;
        for (int i = 1; i <= lua_gettop(state.get()); ++i) {
            lua += i > 1 ? "," : "";
            if (lua_isnil(state.get(), i))
                lua += "nil";
            else if (lua_isboolean(state.get(), i))
                lua += lua_toboolean(state.get(), i) ? "true" : "false";
            else if (lua_type(state.get(), i) == LUA_TSTRING)
                lua += '"' + std::string(lua_tostring(state.get(), i)) + '"';
            else
                lua += String::Format("%g", lua_tonumber(state.get(), i)).CStr();
        }
        return lua;
    };
    // Every row runs; those that act on the current user's HUD give the results above.
    for (const ScriptAPIFunction& row : hud->GetFunctions()) {
        const std::string twin = row.twin ? CallTwin(row, arguments) : "";
        const std::string lua = row.function ? callLua(row) : "";
        const auto found = expected.find(row.name);
        if (found == expected.end())
            continue;
        ++checked;
        if (twin != found->second)
            faults.insert(std::string(row.name) + " gives " + twin + " to a plug-in");
        if (lua != found->second)
            faults.insert(std::string(row.name) + " gives " + lua + " in Lua");
    }
    EXPECT_THAT(faults, testing::IsEmpty());
    EXPECT_EQ(checked, expected.size());
}

TEST_F(HUDPackage, MakesFindsAndDestroysComponents)
{
    EXPECT_EQ(On("local a = new(H.kComponentTypeLabel, 'a') local b = new(259) "
                 "show(H.getComponentType(a), H.getComponentType(b), H.getComponentTag(a), H.getComponentTag(b)) "
                 "show(H.getComponentCount(me), H.getComponent(me, 'a') ~= nil, H.getComponent(me, ''), "
                 "H.getComponent(me, nil), new(4, 'a'), H.getComponentAt(me, -1) ~= nil, H.getComponentAt(me, 2))"),
              "4,3,a,nil 2,true,nil,nil,nil,true,nil");
    // A destroyed component's handle and its children's are dead for the rest of the handler.
    EXPECT_EQ(On("local box = new(1, 'box') local child = new(2) show(H.setComponentContainer(child, box)) "
                 "H.destroyComponent(box) show(H.getComponentType(child), H.getComponentTag(box), "
                 "H.getComponentCount(me), H.getComponent(me, 'box'))"),
              "true nil,nil,2,nil");
}

// Cut at its zero byte, a tag would name another component or action, which the tag alone then finds.
TEST_F(HUDPackage, MakesNothingForATagWithAZeroByte)
{
    EXPECT_EQ(On("show(new(H.kComponentTypeLabel, 'tag\\0x'), H.newAction(me, 'act\\0x'), H.getComponentCount(me), "
                 "H.getActionCount(me), H.getComponent(me, 'tag'), H.getAction(me, 'act'))"),
              "nil,nil,0,0,nil,nil");
    const auto warning = [](const char* row) {
        return testing::StartsWith(std::string(row) + " is a text with a zero byte in it where a text is read");
    };
    EXPECT_THAT(log.Problems(), testing::ElementsAre(warning("hud.newComponent : argument 3 (sOptionalTag)"),
                                                     warning("hud.newAction : argument 2 (sOptionalTag)")));
}

TEST_F(HUDPackage, RefusesAContainerThatWouldCloseALoop)
{
    EXPECT_EQ(On("local outer, inner, label = new(1), new(1), new(4) "
                 "show(H.setComponentContainer(inner, outer), H.setComponentContainer(outer, inner), "
                 "H.setComponentContainer(outer, outer), H.setComponentContainer(inner, label), "
                 "H.setComponentContainer(inner, nil), H.getComponentContainer(inner) == outer, "
                 "H.getComponentContainer(outer))"),
              "true,false,false,false,false,false,nil");
    // Handles compare as new handles; the tag shows that the container is the outer one.
    EXPECT_EQ(On("local outer, inner = new(1, 'o'), new(1) H.setComponentContainer(inner, outer) "
                 "show(H.getComponentTag(H.getComponentContainer(inner)))"),
              "o");
}

TEST_F(HUDPackage, ConvertsPercentsDegreesAndBytes)
{
    EXPECT_EQ(On("local c = new(4) show(H.getComponentPosition(c)) show(H.getComponentPosition(nil)) "
                 "H.setComponentPosition(c, 0, 100) H.setComponentSize(c, 50, 25) H.setComponentRotation(c, 90) "
                 "show(H.getComponentPosition(c)) show(H.getComponentSize(c)) show(H.getComponentRotation(c)) "
                 "H.setComponentZOrder(c, 300) H.setComponentOpacity(c, -5) show(H.getComponentZOrder(c), "
                 "H.getComponentOpacity(c), H.getComponentZOrder(nil)) "
                 "H.setComponentBackgroundColor(c, 1, 256, 300, 0 / 0) show(H.getComponentBackgroundColor(c)) "
                 "show(H.getComponentForegroundColor(c)) show(H.getComponentBorderColor(nil))"),
              "50,50 50,50 0,100 50,25 90 44,0,nil 1,0,44,0 255,255,255,255 0,0,0,0");
    EXPECT_EQ(On("local c = new(4) show(H.getComponentShapeRoundRectangleCornerRadius(c)) "
                 "H.setComponentShapeRoundRectangleCornerRadius(c, 80) "
                 "show(H.getComponentShapeRoundRectangleCornerRadius(c)) "
                 "H.setComponentShapeRoundRectangleCornerRadius(c, 260) "
                 "show(H.getComponentShapeRoundRectangleCornerRadius(c)) "
                 "show(H.getComponentBackgroundImageUVOffset(c)) show(H.getComponentBackgroundImageUVOffset(nil)) "
                 "H.setComponentBackgroundImageUVScale(c, 2, 3) H.setComponentBackgroundImageAddressingMode(c, 0, 257) "
                 "show(H.getComponentBackgroundImageUVScale(c)) show(H.getComponentBackgroundImageAddressingMode(c)) "
                 "H.setComponentOrigin(c, H.kOriginTopLeft) H.setComponentFillMode(c, 2) H.setComponentShapeType(c, 9) "
                 "show(H.getComponentOrigin(c), H.getComponentFillMode(c), H.getComponentShapeType(c), "
                 "H.getComponentBlendMode(c))"),
              "5 50 4 0,0 1,1 2,3 0,1 5,2,9,0");
}

TEST_F(HUDPackage, GivesScreenSpaceCornersThroughContainers)
{
    EXPECT_EQ(On("local c = new(4) H.setComponentPosition(c, 50, 50) H.setComponentSize(c, 50, 50) "
                 "show(H.getComponentScreenSpaceTopRightCorner(c)) show(H.getComponentScreenSpaceBottomLeftCorner(c)) "
                 "local box = new(1) H.setComponentPosition(box, 25, 25) H.setComponentSize(box, 50, 50) "
                 "H.setComponentContainer(c, box) show(H.getComponentScreenSpaceCenter(c)) "
                 "show(H.getComponentScreenSpaceTopRightCorner(c)) show(H.getComponentScreenSpaceCenter(nil)) "
                 "local other = new(4) H.setComponentSize(other, 10, 10) "
                 "H.matchComponentScreenSpaceBottomLeftCorner(other, c) "
                 "show(H.getComponentScreenSpaceCenter(other))"),
              "75,75 25,25 25,25 37.5,37.5 nil,nil 12.5,12.5");
}

TEST_F(HUDPackage, SetsStateAndEventActions)
{
    EXPECT_EQ(On("local b, l = new(2), new(4) local a = H.newAction(me, 'go') "
                 "show(H.setFocus(b), H.getFocusedComponent(me) ~= nil, H.setFocus(l), H.setFocus(nil)) "
                 "H.setComponentVisible(b, false) show(H.isComponentVisible(b), H.getFocusedComponent(me), "
                 "H.isComponentActive(b), H.isComponentActive(l), H.isComponentVisible(nil))"),
              "true,true,false,false false,nil,true,false,false");
    HUDElement& button = *GetHUD().GetRegistry().GetComponents().GetAt(0);
    HUDAction& action = *GetHUD().GetActionFromTag("go");
    On("local b, a = H.getComponentAt(me, 0), H.getAction(me, 'go') "
       "H.addComponentEventHandler(b, H.kEventTypeLooseFocus, a) H.addComponentEventHandler(b, 9, a) "
       "H.addComponentEventHandler(b, 257, a) H.setButtonOnClickAction(b, a) H.setButtonOnClickAction(b, nil)");
    EXPECT_EQ(button.GetAction(HUDElementEvent::LoseFocus), &action);
    EXPECT_EQ(button.GetAction(HUDElementEvent::A), &action);
    EXPECT_EQ(button.GetAction(HUDElementEvent::KeyUp), nullptr);
    On("local b = H.getComponentAt(me, 0) H.addComponentEventHandler(b, H.kEventTypeLooseFocus, nil) "
       "H.setListOnSelectionChangedAction(b, nil)");
    EXPECT_EQ(button.GetAction(HUDElementEvent::LoseFocus), nullptr);
    EXPECT_EQ(button.GetAction(HUDElementEvent::A), nullptr);
}

TEST_F(HUDPackage, TextFamiliesShareOneText)
{
    EXPECT_EQ(On("local l = new(4) show(H.getLabelText(l), H.getLabelTextHeight(l), H.getButtonTextLetterSpacing(l), "
                 "H.getCheckTextLineSpacing(l)) H.setButtonText(l, 'hi') H.setLabelTextHeight(l, 30) "
                 "H.setCheckTextHeight(l, 80) H.setLabelTextAlignment(l, 257, 2) H.setEditTextCase(l, H.kCaseFixed) "
                 "show(H.getLabelText(l), H.getEditTextHeight(l), H.getCheckTextAlignment(l)) "
                 "show(H.getButtonTextCase(l), H.getLabelTextAlignment(nil)) "
                 "H.enableButtonTextAntialiasing(l, true) show(H.isListTextAntialiasingEnabled(l), "
                 "H.getLabelTextTotalLineCount(l), H.setLabelFont(l, ''), H.setLabelFont(l, 'Missing'), "
                 "H.getLabelFontName(l))"),
              ",50,5,5 hi,30,1,2 1,0,0 true,0,true,false,");
    EXPECT_EQ(On("local e, c = new(6), new(15) H.setEditTextMaxLength(e, 3) H.setEditText(e, 'abcde') "
                 "show(H.getEditText(e), H.getEditTextMaxLength(e)) H.setEditTextMaxLength(e, 70000) "
                 "H.setEditSecure(e, true) show(H.getEditTextMaxLength(e), H.isEditSecure(e), H.getEditText(e)) "
                 "H.setCheckState(c, true) show(H.getCheckState(c), H.getCheckState(nil), H.setCheckIcons(c, '', ''))"),
              "abc,3 4464,true,abc true,false,false");
    EXPECT_EQ(GetHUD().GetRegistry().GetComponents().GetAt(1)->EditGetCursorPos(), 3);
}

TEST_F(HUDPackage, EditsListItemsAndColumns)
{
    EXPECT_EQ(On("local l = new(H.kComponentTypeList) show(H.getListColumnCount(l), H.getListItemCount(l), "
                 "H.addListItem(l, 'a'), H.addListItem(l, 'b'), H.addListItem(l), H.addListItem(nil, 'x'), "
                 "H.addListColumn(l), H.addListColumn(nil)) "
                 "H.setListItemTextAt(l, 0, 3, 'x') H.setListItemTextAt(l, 3, 0, 'y') "
                 "H.setListItemTextAt(l, 0, 65536, 'far') H.removeListItemAt(l, -1) "
                 "show(H.getListItemCount(l), H.getListItemTextAt(l, 0, 0), H.getListItemTextAt(l, 0, 1), "
                 "H.getListItemTextAt(l, 5, 0)) "
                 "H.setListColumnWidthAt(l, 7, 50) H.setListColumnWidthAt(l, 1, 40) "
                 "H.setListColumnTextAlignmentAt(l, 1, 258, H.kAlignTop) show(H.getListColumnCount(l))"),
              "1,0,0,1,2,nil,1,-1 2,b,, 2");
    const HUDElement& list = *GetHUD().GetRegistry().GetComponents().GetAt(0);
    EXPECT_FLOAT_EQ(list.ListGetColumnAt(1).width, 0.4f);
    EXPECT_EQ(list.ListGetColumnAt(1).alignH, 2);
    EXPECT_EQ(list.ListGetColumnAt(1).alignV, 4);
    EXPECT_EQ(list.ListGetItemAt(0).texts.GetCount(), 1u);
}

// A list keeps its columns: removing one only tells the script so, and only of a list that there is.
TEST_F(HUDPackage, RemovesNoListColumnAndSaysSo)
{
    EXPECT_EQ(On("local l = new(H.kComponentTypeList) H.addListColumn(l) H.addListColumn(l) "
                 "H.removeListColumnAt(l, 0) H.removeListColumnAt(nil, 0) show(H.getListColumnCount(l))"),
              "3");
    EXPECT_EQ(Count("TODO"), 1);
    EXPECT_THAT(log.Problems(), testing::Contains("TODO"));
}

TEST_F(HUDPackage, GrowsListCellsUpToColumn65535Only)
{
    On("local l = new(H.kComponentTypeList) H.addListItem(l, 'a') H.addListItem(l, 'b') "
       "H.setListItemTextAt(l, 0, 65536, 'far') H.setListItemIconAt(l, 0, 65536, '') "
       "H.setListItemTextAt(l, 0, 1e30, 'far') H.setListItemIconAt(l, 0, 1e30, '') "
       "H.setListItemTextAt(l, 1, 65535, 'edge') H.setListItemIconAt(l, 1, 65535, '')");
    const HUDElement& list = *GetHUD().GetRegistry().GetComponents().GetAt(0);
    EXPECT_EQ(list.ListGetItemAt(0).texts.GetCount(), 1u);
    EXPECT_EQ(list.ListGetItemAt(0).icons.GetCount(), 1u);
    EXPECT_EQ(list.ListGetItemAt(1).texts.GetCount(), 65536u);
    EXPECT_EQ(list.ListGetItemAt(1).icons.GetCount(), 65536u);
    EXPECT_EQ(list.ListGetItemTextAt(1, 65535), "edge");
}

TEST_F(HUDPackage, SelectsListItemsByTheSelectionRule)
{
    EXPECT_EQ(On("local l = new(3) for i = 1, 4 do H.addListItem(l, 'r' .. i) end "
                 "H.selectListItemAt(l, 2, true) H.selectListItemAt(l, 0, true) "
                 "show(H.getListSelectedItemCount(l), H.getListSelectedItemAt(l, 0), H.getListSelectedItemAt(l, 1), "
                 "H.getListSelectedItemAt(l, 2), H.getListSelectedItemAt(nil, 0)) "
                 "H.enableListSingleSelection(l, true) H.selectListAllItems(l, true) "
                 "show(H.getListSelectedItemCount(l), H.getListSelectedItemAt(l, 0)) "
                 "H.enableListSingleSelectionToggling(l, false) H.selectListItemAt(l, 3, false) "
                 "show(H.getListSelectedItemCount(l)) H.enableListSingleSelectionToggling(l, true) "
                 "H.selectListItemAt(l, 3, false) show(H.getListSelectedItemCount(l)) "
                 "H.enableListSelection(l, false) H.selectListItemAt(l, 1, true) show(H.getListSelectedItemAt(l, 0))"),
              "2,0,2,-1,0 1,3 1 0 1");
}

TEST_F(HUDPackage, ScrollsListsInPercentOfTheirRange)
{
    // Eight rows of a quarter each: the block is twice the list, so half of it can scroll away.
    EXPECT_EQ(On("local l = new(3) H.setListItemsHeight(l, 25) for i = 1, 8 do H.addListItem(l, 'r') end "
                 "show(H.getListItemsHeight(l), H.getListVerticalScrollPos(l)) H.setListVerticalScrollPos(l, 50) "
                 "show(H.getListVerticalScrollPos(l)) H.setListVerticalScrollPos(l, 300) "
                 "show(H.getListVerticalScrollPos(l)) H.setListVerticalScrollPos(l, -1) "
                 "show(H.getListVerticalScrollPos(l)) local short = new(3) H.addListItem(short, 'r') "
                 "H.setListVerticalScrollPos(short, 50) show(H.getListVerticalScrollPos(short)) "
                 "H.setListItemsBackgroundColor(l, 1, 2, 3, 4) show(H.getListItemsBackgroundColorOdd(l)) "
                 "show(H.getListItemsBackgroundColorEven(l)) show(H.getListItemsBackgroundColorSelected(l))"),
              "25,0 50 100 0 0 1,2,3,4 1,2,3,4 68,68,68,255");
    const HUDElement& list = *GetHUD().GetRegistry().GetComponents().GetAt(0);
    EXPECT_FLOAT_EQ(list.ListGetVerticalScrollRange(), 0.5f);
}

TEST_F(HUDPackage, KeepsSlidersAndProgressBarsApart)
{
    EXPECT_EQ(On("local s, p, l = new(H.kComponentTypeSlider), new(H.kComponentTypeProgress), new(4) "
                 "H.setSliderValue(s, 300) show(H.getSliderValue(s)) H.setSliderValue(s, -3) show(H.getSliderValue(s)) "
                 "H.setSliderRange(s, 10, 20) show(H.getSliderValue(s)) H.setSliderValue(s, 12.9) "
                 "show(H.getSliderValue(s)) H.setSliderValue(s, 0) show(H.getSliderValue(s)) "
                 "H.setSliderRange(s, 40000, 0) show(H.getSliderRange(s)) show(H.getSliderRange(l)) "
                 "H.setSliderType(s, 2) H.setProgressType(s, 3) H.setProgressValue(s, 9) "
                 "show(H.getProgressType(s), H.getSliderType(s), H.getProgressValue(s), H.getSliderValue(l)) "
                 "H.setProgressValue(p, 300) H.setSliderValue(p, 5) H.setProgressType(p, 1) "
                 "show(H.getProgressValue(p), H.getSliderValue(p), H.getProgressType(p), H.getSliderType(p)) "
                 "show(H.setSliderThumbImage(s, ''), H.setSliderThumbImage(l, ''))"),
              "255 0 0 12 10 -25536,0 nil,nil 2,2,0,0 44,0,1,0 true,false");
    // A range upside down: the value is lowered to the maximum, then raised to the minimum.
    EXPECT_EQ(On("local s = new(H.kComponentTypeSlider) H.setSliderRange(s, 20, 10) H.setSliderValue(s, 15) "
                 "show(H.getSliderValue(s)) H.setSliderValue(s, 5) show(H.getSliderValue(s))"),
              "20 20");
}

TEST_F(HUDPackage, DrivesTimersFocusAndModalMode)
{
    EXPECT_EQ(On("local t = H.newTimer(me) show(H.getTimerCount(me), H.getTimerAt(me, 0) ~= nil, H.getTimerAt(me, 1)) "
                 "H.setTimerTickTime(t, 0.5) H.destroyTimer(t) show(H.getTimerCount(me)) "
                 "local c = new(2) show(H.enterModalMode(c), H.enterModalMode(c), H.enterModalMode(nil)) "
                 "H.leaveModalMode(c) show(H.enterModalMode(c))"),
              "1,true,nil 0 true,false,false true");
    EXPECT_EQ(GetHUD().GetModalElements().size(), 1u);
    // A remote user's HUD is not the scripts' to see.
    game->CreatePlayer(4)->SetLocal(false);
    EXPECT_EQ(On("local other = application.getUser(4) show(H.getCursorPosition(other)) "
                 "show(H.getComponentCount(other), H.getTimerCount(other), H.getActionCount(other)) "
                 "H.forceCursorShape(me, 256) show(H.getUnderCursorComponent(me), H.getUnderCursorListItem(me))"),
              "50,50 0,0,0 nil,nil");
    EXPECT_EQ(GetHUD().GetCursorShape(), HUDCursorShape::Default);
}

TEST_F(HUDPackage, ReadsWhatLiesUnderTheCursor)
{
    // A list over the left half, with four rows of a quarter of it each; the cursor is moved over its third row.
    kernel.GetINPDevice()->EnableMouse();
    On("local l = hud.newComponent(me, 3, 'list') H.setComponentPosition(l, 25, 50) H.setComponentSize(l, 50, 100) "
       "H.setListItemsHeight(l, 25) for i = 1, 4 do H.addListItem(l, 'r' .. i) end "
       "H.setCursorPosition(me, 20, 30)");
    Step();
    EXPECT_EQ(On("show(H.getCursorPosition(me)) show(H.getComponentTag(H.getUnderCursorComponent(me)), "
                 "H.getUnderCursorListItem(me))"),
              "20,30 list,2");
    On("H.setCursorPosition(me, 80, 30)");
    Step();
    EXPECT_EQ(On("show(H.getUnderCursorComponent(me), H.getUnderCursorListItem(me))"), "nil,nil");
}

TEST_F(HUDPackage, FindsTheComponentAtAPoint)
{
    EXPECT_EQ(On("local a, b = new(4, 'a'), new(4, 'b') for _, c in ipairs({a, b}) do "
                 "H.setComponentSize(c, 20, 20) end H.setComponentZOrder(b, 200) "
                 "show(H.getComponentTag(H.getComponentAtPoint(me, 50, 50))) H.setComponentOpacity(b, 0) "
                 "show(H.getComponentTag(H.getComponentAtPoint(me, 50, 50)), H.getComponentAtPoint(me, 5, 5))"),
              "b a,nil");
}

TEST_F(HUDPackage, WritesTheBytesOfActionCommands)
{
    On("local a, c = H.newAction(me, 'prog'), new(4, 'c') "
       "H.pushActionCommandArgument(a, 1) "
       "H.beginActionCommand(a, H.kCommandTypeSetVisible) H.pushActionCommandArgument(a, c) "
       "H.pushActionCommandArgument(a, true) H.endActionCommand(a) H.pushActionCommandArgument(a, 2) "
       "H.beginActionCommand(a, 257) H.pushActionCommandArgument(a, 'abc') H.pushActionCommandArgument(a, 0.5) "
       "H.pushActionCommandArgument(a, nil) H.pushActionCommandRuntimeArgument(a, H.kRuntimeValueRegister3) "
       "H.endActionCommand(a) H.beginActionCommand(a, -3) H.endActionCommand(a)");
    const HUDAction& action = *GetHUD().GetActionFromTag("prog");
    const uint32_t token = GetHUD().GetElementFromTag("c")->GetHandle().token;
    const uint8_t kComponent = uint8_t(TokenKind::HUDComponent);
    const std::vector<uint8_t> expected = {4,
                                           10,
                                           kComponent,
                                           uint8_t(token),
                                           uint8_t(token >> 8),
                                           uint8_t(token >> 16),
                                           uint8_t(token >> 24),
                                           1,
                                           1,
                                           0xFF,
                                           1,
                                           9,
                                           4,
                                           0,
                                           0,
                                           0,
                                           'a',
                                           'b',
                                           'c',
                                           0,
                                           8,
                                           0,
                                           0,
                                           0,
                                           0x3F,
                                           10,
                                           0,
                                           0,
                                           0,
                                           0,
                                           0,
                                           11,
                                           17,
                                           0xFF,
                                           0,
                                           0xFF};
    const std::span<const uint8_t> program = action.GetProgram();
    EXPECT_EQ(std::vector<uint8_t>(program.begin(), program.end()), expected);
    EXPECT_EQ(Count("HUD : Trying to push an argument into a locked action..."), 2);
}

TEST_F(HUDPackage, CallsActionsWithArgumentsAndControlsThemByTag)
{
    EXPECT_EQ(On("local a = H.newAction(me, 'go') local b = H.newAction(me, 'go') local c = H.newAction(me, 'x', 3) "
                 "show(a ~= nil, b, H.getActionCount(me), H.getActionAt(me, 2) ~= nil, H.getActionAt(me, 3)) "
                 "H.beginActionCommand(a, H.kCommandTypeSleep) H.pushActionCommandArgument(a, 1000) "
                 "H.endActionCommand(a) show(H.callAction(me, 'go', 5, 'five', true, 1, 2), "
                 "H.callAction(me, 'go'), H.callAction(me, 'none'), H.isActionRunning(me, 'go'), "
                 "H.isActionPaused(me, 'go')) H.pauseAction(me, 'go') show(H.isActionPaused(me, 'go')) "
                 "H.stopAction(me, 'go') show(H.isActionRunning(me, 'go'), H.isActionPaused(me, 'go')) "
                 "H.pauseAction(me, 'go') show(H.callAction(me, 'go', nil, 7), H.isActionPaused(me, 'go'))"),
              "true,nil,2,false,nil true,false,false,true,false true false,false true,false");
    EXPECT_EQ(Count("Could not create action : tag 'go' already in use"), 1);
    EXPECT_EQ(Count("hud.callAction : action 'go' already running"), 1);
    EXPECT_EQ(Count("hud.callAction : action 'none' not found"), 1);
    EXPECT_EQ(Count("Unsupported argument type"), 1);

    const HUDAction& action = *GetHUD().GetActionFromTag("go");
    EXPECT_EQ(action.GetCallArgumentCount(), 1);
    EXPECT_EQ(action.GetCallArgument(0)->GetNumber(), 7.0f);
    EXPECT_EQ(GetHUD().GetRegistry().GetActions().GetCount(), 2u);
}

TEST_F(HUDPackage, WritesTheSameProgramAsATemplateText)
{
    using Writer = Authoring::HUDTemplateWriter;
    ASSERT_TRUE(Writer()
                    .Element({.tag = "panel", .kind = Writer::kLabel})
                    .Timer("clock", 500, "")
                    .Action("prog", {"<7><4,5>panel<1,2>50<1,4>-2.5", "<29><4,5>panel<2,5>hello", "<4><4,5>panel<3,1>1",
                                     "<15><5,5>clock", "<2><6,4>prog<3,1>0<8,1>7<8,2>14", "<13><1,3>250"})
                    .Save(home.Path(), "Menu"));
    EXPECT_EQ(On("show(H.newTemplateInstance(me, '', 'm'), H.newTemplateInstance(me, 'Menu', nil), "
                 "H.newTemplateInstance(me, 'Missing', 'm'), H.newTemplateInstance(me, 'Menu', 'm'), "
                 "H.getComponentTag(H.getComponent(me, 'm.panel')), H.getTimerCount(me)) "
                 "local c, t, p, a = H.getComponent(me, 'm.panel'), H.getTimerAt(me, 0), H.getAction(me, 'm.prog'), "
                 "H.newAction(me, 'lua') "
                 "local function command(type, ...) H.beginActionCommand(a, type) "
                 "for _, v in ipairs({...}) do H.pushActionCommandArgument(a, v) end H.endActionCommand(a) end "
                 "command(H.kCommandTypeSetPosition, c, 50, -2.5) command(H.kCommandTypeSetLabelText, c, 'hello') "
                 "command(H.kCommandTypeSetVisible, c, true) command(H.kCommandTypeStartTimer, t) "
                 "H.beginActionCommand(a, H.kCommandTypeCallAction) H.pushActionCommandArgument(a, p) "
                 "H.pushActionCommandArgument(a, false) "
                 "H.pushActionCommandRuntimeArgument(a, H.kRuntimeValueCallArgument0) "
                 "H.pushActionCommandRuntimeArgument(a, H.kRuntimeValueRegister0) H.endActionCommand(a) "
                 "command(H.kCommandTypeSleep, 250)"),
              "false,false,false,true,m.panel,1");
    const std::span<const uint8_t> lua = GetHUD().GetActionFromTag("lua")->GetProgram();
    const std::span<const uint8_t> text = GetHUD().GetActionFromTag("m.prog")->GetProgram();
    EXPECT_GT(lua.size(), 60u);
    EXPECT_EQ(std::vector<uint8_t>(lua.begin(), lua.end()), std::vector<uint8_t>(text.begin(), text.end()));

    // The instance goes with its prefix, and only with its own.
    On("new(4, 'mm.panel') H.destroyTemplateInstance(me, 'm')");
    EXPECT_EQ(On("show(H.getComponentCount(me), H.getTimerCount(me), H.getActionCount(me), "
                 "H.getComponent(me, 'mm.panel') ~= nil)"),
              "1,0,1,true");
}

TEST_F(HUDPackage, StartsATimersActionOnlyOnceATimerCommandHasStartedIt)
{
    // Each tick writes the label's text, which the test clears before every frame.
    EXPECT_EQ(
        On("local t, tick, start = H.newTimer(me), H.newAction(me, 'tick'), H.newAction(me, 'start') "
           "H.beginActionCommand(tick, H.kCommandTypeSetLabelText) H.pushActionCommandArgument(tick, new(4, 'out')) "
           "H.pushActionCommandArgument(tick, 'tick') H.endActionCommand(tick) "
           "H.setTimerOnTickAction(t, tick) H.setTimerOnTickAction(t, nil) H.setTimerTickTime(t, 0.5) "
           "H.beginActionCommand(start, H.kCommandTypeStartTimer) H.pushActionCommandArgument(start, t) "
           "H.endActionCommand(start) show(H.getTimerCount(me))"),
        "1");
    HUDElement& out = *GetHUD().GetElementFromTag("out");
    const HUDTimer& timer = *GetHUD().GetRegistry().GetTimers().GetAt(0);
    Step(20);
    EXPECT_EQ(out.GetText(), "");
    EXPECT_FALSE(timer.IsRunning());

    On("H.callAction(me, 'start')");
    Step();
    EXPECT_TRUE(timer.IsRunning());
    // Frames of 1/16 s: the timer fires at the eighth frame after it started, and every eight frames from then on.
    int ticks = 0;
    for (int frame = 0; frame < 32; ++frame) {
        out.SetText("");
        Step();
        ticks += out.GetText() == "tick";
    }
    EXPECT_EQ(ticks, 4);
}

} // namespace
} // namespace Corvane::Testing
