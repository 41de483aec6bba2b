#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "ScriptFixture.h"
#include "authoring/TerrainWriter.h"
#include "support/GraphicsFixture.h"

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

using ApplicationPackage = ScriptFixture;

TEST_F(ApplicationPackage, ListsUsersByIdentifier)
{
    game->CreatePlayer(9);
    game->CreatePlayer(4)->SetLocal(false);
    Expect({
        {"application.getUserCount(), user.getID(application.getUserAt(2)), application.getUserAt(3)", "3,9,nil"},
        {"user.isLocal(me), user.isLocal(application.getUser(4)), application.getUser(5)", "true,false,nil"},
        {"user.getSceneName(me), user.getSceneName(application.getUser(9))", "Level,"},
        {"user.hasAIModel(me, 'Data'), user.hasAIEventHandler(me, 'Data', 'onRun')", "true,false"},
        {"input.enableVirtualMouse(application.getUser(4), true), input.getJoypadType(me, 0)", "false,3"},
        {"user.getID(application.getUserAt(-1)), user.getID(application.getUserAt(2.9))", "0,9"},
        {"user.isLocal(application.getCurrentUserScene()), user.isLocal({}), user.getID(list)", "false,false,0"},
        {"user.getAIModelCount(application.getUser(4)), user.getAIModelNameAt(application.getUser(4), 0)", "0,"},
    });

    // A remote user's objects are not the scripts' to see.
    GetUser().SetMainObject(&Spawn());
    game->GetPlayer(4)->SetMainObject(&Spawn());
    EXPECT_EQ(Evaluate("user.getMainObject(me), user.getMainObject(application.getUser(4))"), "handle,nil");
}

TEST_F(ApplicationPackage, AddsASceneThatIsNamedByItsFolder)
{
    // A scene in a folder is saved among the scenes, and read from the folder.
    std::filesystem::create_directories(home / "Scenes/Zone");
    std::filesystem::create_directories(home / "Zone/Scenes");
    ASSERT_TRUE(kernel.GetSceneFactory()->GetScene("Zone/Cave")->Save());
    std::filesystem::rename(home / "Scenes/Zone/Cave.scn", home / "Zone/Scenes/Cave.scn");
    Expect({
        {"application.setCurrentUserScene('Cave'), application.getCurrentUserSceneName()", "false,"},
        {"application.setCurrentUserScene('Zone/Cave'), application.getCurrentUserSceneName()", "true,Zone/Cave"},
        {"application.startCurrentUserScenePreloading('Zone/Cave')", "true"},
    });
}

TEST_F(ApplicationPackage, ASecondArgumentIsWhereTheScenesTerrainStreamsFrom)
{
    std::filesystem::create_directories(home / "Scenes/Zone");
    std::filesystem::create_directories(home / "Zone/Scenes");
    const Ref<Scene> isle = kernel.GetSceneFactory()->GetScene("Zone/Isle");
    Terrain& terrain = *isle->CreateTerrain();
    File file;
    ASSERT_TRUE(file.OpenBytes(Authoring::TerrainWriter().Build()) && terrain.Load(file));
    ASSERT_TRUE(isle->Save());
    std::filesystem::rename(home / "Scenes/Zone/Isle.scn", home / "Zone/Scenes/Isle.scn");
    isle->Clear();

    Expect({{"application.setCurrentUserScene('Zone/Isle', 'http://127.0.0.1/isle')", "true"}});
    ASSERT_TRUE(isle->GetTerrain());
    EXPECT_EQ(isle->GetTerrain()->GetTextureFolder(), "http://127.0.0.1/isle/");
    // The same scene again changes nothing, and one argument leaves the folder alone.
    Expect({{"application.setCurrentUserScene('Zone/Isle', 'elsewhere')", "true"},
            {"application.setCurrentUserScene('Level'), application.setCurrentUserScene('Zone/Isle')", "true,true"}});
    EXPECT_EQ(isle->GetTerrain()->GetTextureFolder(), "http://127.0.0.1/isle/");
}

TEST_F(ApplicationPackage, GivesItsConstantsTheirNumbers)
{
    const auto values = [](const char* package, std::initializer_list<const char*> names) {
        std::string list;
        for (const char* name : names)
            list += std::string(list.empty() ? "" : ", ") + package + '.' + name;
        return list;
    };
    Expect({
        {values("application", {"kStatusSaving", "kStatusLoading", "kStatusReady", "kStatusNone"}), "3,2,0,1"},
        {values("application",
                {"kOptionFullscreen", "kOptionTexturesQuality", "kOptionDynamicShadowsQuality", "kOptionSwapInterval",
                 "kOptionTerrainsQuality", "kOptionNetworkStreams", "kOptionShadersQuality", "kOptionViewportRotation",
                 "kOptionAutomaticVirtualKeyboard", "kOptionFullscreenWidth", "kOptionFullscreenHeight"}),
         "0,1,2,4,9,10,11,12,13,14,15"},
        {values("application",
                {"kOptionDynamicShadowsBufferCount", "kOptionDynamicShadowsBufferSize",
                 "kOptionDynamicShadowsScreenSpaceBlur", "kOptionDynamicShadowsPCFSampleCount",
                 "kOptionDynamicShadowsConstantSampling", "kOptionHardwareOcclusion", "kOptionAudioMasterVolume",
                 "kOptionTexturesAnisotropyLevel", "kOptionTexturesMipmapBias"}),
         "16,17,18,19,20,21,22,23,24"},
        {values("application",
                {"kOptionRenderingEnabled", "kOptionNetworkStreamsUseBrowser", "kOptionMaxEventBouncesPerFrame",
                 "kOptionPrioritizeEventBounces", "kOptionDumpShaders", "kOptionStereoscopic3DMode",
                 "kOptionStereoscopic3DSeparation", "kOptionStereoscopic3DConvergence"}),
         "25,26,27,28,29,30,31,32"},
        {values("application",
                {"kResourceTypeAnimBank", "kResourceTypeFont", "kResourceTypeHUD", "kResourceTypeMaterial",
                 "kResourceTypeMesh", "kResourceTypeParticle", "kResourceTypePixelMap", "kResourceTypeSoundBank",
                 "kResourceTypeTexture", "kResourceTypeTextureClip", "kResourceTypeTrail"}),
         "10,4,19,3,2,14,24,18,1,17,20"},
        {values("cache", {"kPropertyWidth", "kPropertyHeight", "kPropertySize"}), "1,2,6"},
    });
}

TEST_F(ApplicationPackage, GoingToAnotherSceneAndBackInOneFrameLeavesTheFirstWhole)
{
    const Scene& other = LoadScene("Other");
    const uint32_t objectID = Spawn().GetID();
    Expect({
        {"application.setCurrentUserScene('Other'), application.getCurrentUserSceneName()", "true,Other"},
        {"application.setCurrentUserScene('Unknown'), application.getCurrentUserScene()", "false,nil"},
        {"application.setCurrentUserScene('Level'), application.setCurrentUserScene('Level')", "true,true"},
    });
    Step();
    EXPECT_TRUE(scene->IsLoaded());
    EXPECT_NE(scene->FindObject(objectID), nullptr);
    EXPECT_FALSE(other.IsLoaded());
}

TEST_F(ApplicationPackage, AModelsVariableKeepsItsType)
{
    AddUserAI(AIModelWriter("M").Number("n").Text("s").Boolean("b").Object("o").Table("t").State("Idle"));
    const auto assign = [](const std::string& name, const std::string& value) {
        return "application.setCurrentUserAIVariable('M', '" + name + "', " + value +
               "), application.getCurrentUserAIVariable('M', '" + name + "')";
    };
    Expect({
        {assign("n", "'12'"), "true,12"},
        {assign("n", "true"), "false,12"},
        {assign("s", "3"), "true,3"},
        {assign("b", "1"), "false,false"},
        {assign("o", "nil"), "true,nil"},
        {assign("o", "me"), "false,nil"},
        {assign("t", "list"), "true,handle"},
        {assign("t", "map"), "false,handle"},
        {assign("none", "1"), "false,nil"},
    });
}

TEST_F(ApplicationPackage, KeepsTheEnvironmentInOrderOfName)
{
    Run("for name, value in pairs({ab = 1, b = 'text', a = true, Ab = 2, empty = {}}) do "
        "application.setCurrentUserEnvironmentVariable(name, value) end");
    EXPECT_THAT(log.Problems(), testing::ElementsAre(testing::HasSubstr("invalid variable type")));

    const std::string listing = "for i = 0, application.getCurrentUserEnvironmentVariableCount() - 1 do "
                                "local name = application.getCurrentUserEnvironmentVariableNameAt(i) "
                                "probe.trace(name, application.getCurrentUserEnvironmentVariable(name)) end";
    EXPECT_EQ(Run(listing), "a,true b,text Ab,2 ab,1 empty,nil");
    EXPECT_EQ(Run("application.unsetCurrentUserEnvironmentVariable('a*') "
                  "application.removeCurrentUserEnvironmentVariable('b') " +
                  listing),
              "Ab,2 empty,nil");
    Expect({
        {"application.getCurrentUserEnvironmentVariableStatus('Ab')", "0"},
        {"application.getCurrentUserEnvironmentVariableStatus('a'), application.kStatusNone", "1,1"},
        {"application.loadCurrentUserEnvironment('Slot'), application.getCurrentUserEnvironmentName()", "false,Slot"},
    });
}

TEST_F(ApplicationPackage, AnOptionReadsBackInItsOwnTypeEvenWhenRefused)
{
    const auto set = [](const std::string& option, const std::string& value) {
        return "(application.setOption(" + option + ", " + value + ")) or application.getOption(" + option + ")";
    };
    Expect({
        {set("application.kOptionTexturesMipmapBias", "-0.5"), "-0.5"},
        {set("application.kOptionNetworkStreams", "-2.5"), "-2"},
        {set("application.kOptionFullscreenWidth", "-2.5"), "0"},
        {set("application.kOptionDynamicShadowsBufferCount", "5"), "5"},
        {set("256 + 14", "7"), "0"},
        {"application.getOption(14)", "0"},
    });
}

TEST_F(ApplicationPackage, ScalesAndLimitsTheFrameTime)
{
    const auto timesAfter = [&](const std::string& settings, std::initializer_list<float> frames) {
        Run(settings);
        for (const float seconds : frames)
            Step(1, seconds);
        return Evaluate("application.getLastFrameTime(), application.getAverageFrameTime(), "
                        "application.getTotalFrameTime(), application.getFrameTimeFactor()");
    };
    // The longest frame is cut to a second, and the average leaves out the longest and the shortest of the last three.
    EXPECT_EQ(timesAfter("application.setMaxFrameTime(5) application.resetTotalFrameTime(-1) "
                         "application.resetAverageFrameTime(1)",
                         {0.125f, 0.25f, 0.5f, 3}),
              "1,0.5,1.875,1");
    EXPECT_EQ(timesAfter("application.setFrameTimeFactor(0.5) application.resetTotalFrameTime(10)", {0.5f}),
              "0.25,0.5,10.25,0.5");
    EXPECT_EQ(timesAfter("application.setFrameTimeFactor(-2) application.setMinFrameTime(0.125)", {0.5f}),
              "0.125,0.25,10.375,0");
}

TEST_F(ApplicationPackage, TheActiveCameraStandsInFrontOfTheMainOne)
{
    const auto addTagged = [&](const char* tag, ObjectTypes types, float x) {
        const Ref<Object> object = MakeObject(types, {x, 0, 0});
        scene->AddObject(*object);
        scene->SetObjectTag(tag, object->GetID());
        return object;
    };
    const auto placesAfter = [&](const std::string& code) {
        return Run("local tagged = application.getCurrentUserSceneTaggedObject "
                   "local function x(h) return h and (object.getTranslation(h, object.kGlobalSpace)) end " +
                   code +
                   " probe.trace(x(application.getCurrentUserMainCamera()), "
                   "x(application.getCurrentUserActiveCamera()))");
    };
    EXPECT_EQ(placesAfter(""), "nil,nil");

    GetUser().SetMainCamera(addTagged("Main", ObjectType::Camera, 1));
    addTagged("Side", ObjectType::Camera, 2);
    addTagged("Crate", {}, 3);
    EXPECT_EQ(placesAfter(""), "1,1");
    EXPECT_EQ(placesAfter("application.setCurrentUserActiveCamera(tagged('Side'))"), "1,2");
    EXPECT_EQ(placesAfter("application.setCurrentUserActiveCamera(tagged('Crate')) "
                          "application.setCurrentUserActiveCamera(nil)"),
              "1,2");
    EXPECT_EQ(placesAfter("application.resetCurrentUserActiveCamera()"), "1,1");
}

TEST_F(ApplicationPackage, AUsersSoundSourceTakesNoNegativeValues)
{
    scene->SetObjectTag("Bell", [&] {
        const Ref<Object> bell = MakeObject();
        scene->AddObject(*bell);
        return bell->GetID();
    }());
    const auto set = [](const std::string& what, const std::string& value) {
        return "user.setLocalSoundSource" + what + "(me, " + value + ") or user.getLocalSoundSource" + what + "(me)";
    };
    Expect({
        {set("ReferenceDistance", "2.5"), "2.5"},
        {set("RolloffFactor", "-3") + ", user.getLocalSoundSourceReferenceDistance(me)", "0,2.5"},
        {set("Object", "application.getCurrentUserSceneTaggedObject('Bell')"), "handle"},
        {set("Object", "nil"), "nil"},
    });
}

class Viewport : private GLContext, public ScriptFixture {
protected:
    Viewport() : GLContext(DriverType::GLES2, {32, 64}) { StartGraphics({DriverType::GLES2, 32, 64}); }
};

TEST_F(Viewport, TurnsWithTheScreen)
{
    const std::string size = "application.getCurrentUserViewportWidth(), application.getCurrentUserViewportHeight(), "
                             "application.getCurrentUserViewportAspectRatio()";
    EXPECT_EQ(Evaluate(size), "32,64,0.5");
    Run("application.setOption(application.kOptionViewportRotation, 1)");
    EXPECT_EQ(Evaluate(size), "64,32,2");
}

TEST_F(Viewport, TheSystemDescribesTheDeviceBehindIt)
{
    Expect({
        {"system.getSupportedScreenResolutionCount(), system.getSupportedScreenResolutionAt(0.7)", "1,32,64"},
        {"system.getCurrentScreenResolution()", "32,64"},
        {"string.getSubString(system.getGPUDriverDescription(), 0, 9)", "OpenGL ES"},
        {"system.getGPUCapability(-1), system.getGPUCapability(11), system.getGPUCapability(12)", "true,true,false"},
    });
}

class Events : public ScriptFixture {
protected:
    Events()
    {
        AddUserAI(AIModelWriter("Listener").Handler("onNews(a, b, c, d, e)", "probe.trace(a, b, c, d, e)"));
        AddUserAI(AIModelWriter("Holder").Object("it")).GetVariable("it")->SetObjectValue(&object);
        Step();
    }

    void Send(const std::string& code)
    {
        Run("local it = application.getCurrentUserAIVariable('Holder', 'it') " + code);
    }

    Object& object = Spawn();
};

TEST_F(Events, CarryEveryTypeOfValueAndArriveInOrder)
{
    Send("user.sendEvent(me, 'Listener', 'onNews', 1.5, '2', false, nil, it) "
         "user.sendEvent(me, 'Listener', 'onNews', 'second')");
    EXPECT_EQ(Step(), "1.5,2,false,nil,handle second,nil,nil,nil,nil");
}

TEST_F(Events, LeaveOutWhatTheyCannotCarry)
{
    engineCall = [&] { game->DestroyRuntimeObject(object.GetID(), false, false); };
    log.Clear();
    Send("probe.engine() user.sendEvent(me, 'Listener', 'onNews', 1, me, {}, it, 2)");
    EXPECT_EQ(Step(), "1,2,nil,nil,nil");
    const auto badHandle = testing::HasSubstr("only use object handles");
    EXPECT_THAT(log.Problems(), testing::ElementsAre(badHandle, testing::HasSubstr("Unsupported argument"), badHandle));
}

TEST_F(Events, ThatArePostedWaitForTheirTime)
{
    Send("user.postEvent(me, 4.5 / 16, 'Listener', 'onNews', 'late') user.postEvent(me, 1.5 / 16, 'Listener', "
         "'onNews', 'soon')");
    EXPECT_EQ(Step(), "");
    EXPECT_EQ(Step(), "soon,nil,nil,nil,nil");
    EXPECT_EQ(Step(2), "");
    EXPECT_EQ(Step(), "late,nil,nil,nil,nil");
}

} // namespace
} // namespace Corvane::Testing
