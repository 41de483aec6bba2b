// Scripts of a real pack, played by the client: a user's model that sends, and a model of a scene's object that
// listens.
#include "authoring/HeadlessClient.h"
#include "authoring/Workshop.h"
#include "support/DrivenClock.h"
#include "support/GLContext.h"
#include "support/LogCapture.h"
#include "support/TestData.h"
#include "support/TestImages.h"

#include <gmock/gmock.h>

namespace Corvane::Testing {
namespace {

using namespace Authoring;
using testing::ElementsAre;
using testing::IsEmpty;

class PackedGame : public testing::Test {
protected:
    static constexpr Platform::ScreenSize kScreen = {32, 16};
    static constexpr double kFrameTime = 1.0 / 16;

    // The user stands in scene A, which is orange, and the next frame runs `code`, with the listener in `it`.
    void Start(const std::string& code, const std::string& everyLaterFrame = "")
    {
        MakePack(AIModelWriter("Main")
                     .Number("frame")
                     .Handler("onInit", "application.setCurrentUserScene('A')")
                     .Handler("onEnterFrame", "local it = application.getCurrentUserSceneTaggedObject('Listener') "
                                              "local function say(...) log.message('> ', ...) end "
                                              "this.frame(this.frame() + 1) "
                                              "if this.frame() == 3 then " +
                                                  code + " elseif this.frame() > 3 then " + everyLaterFrame + " end"));
        context.emplace(DriverType::GLES2, kScreen);
        client.emplace(work / "Game.qmk", home.Path(), kScreen);
        Step(3);
    }

    // What the scripts said in these frames.
    std::vector<std::string> Step(int frames = 1, const LogCapture::Lines& problems = {})
    {
        log.Clear();
        for (; frames > 0; --frames) {
            clock.Advance(kFrameTime);
            EXPECT_TRUE(client->RunFrame());
        }
        EXPECT_EQ(log.Problems(), problems);

        std::vector<std::string> said;
        for (const std::string& line : log.Messages()) {
            if (line.starts_with("> "))
                said.push_back(line.substr(2));
        }
        return said;
    }

    TemporaryFolder work;
    TemporaryFolder home;
    DrivenClock clock;
    LogCapture log;
    std::optional<GLContext> context;
    std::optional<HeadlessClient> client;

private:
    void MakePack(const AIModelWriter& main)
    {
        Workshop workshop(work / "files");
        workshop.Save(main);
        workshop.Save(AIModelWriter("Listener").Number("heard").Handler("onNews(a, b, c, d, e)", R"(
            this.heard(this.heard() + 1)
            log.message('> ', this.heard(), ' ', a, ' ', type(b), ' ', c, ' ', d, ' ', object.isEqualTo(e, this.getObject())))"));
        workshop.SaveAsModel(*workshop.MakeObject({}), "Thing");

        const Ref<Object> listener = workshop.MakeObject(ObjectType::Camera);
        workshop.AddAI(*listener, "Listener");
        const Ref<Scene> a = workshop.MakeScene("A");
        a->GetEnvironment().background.color = GFXColor(0xFF8000FF);
        a->AddObject(*listener);
        a->SetObjectTag("Listener", listener->GetID());
        workshop.Save(*a);

        const auto paint = [](float, float) { return GFXColor::White(); };
        const Ref<Scene> b = workshop.MakeScene("B");
        b->SetSkyBoxFaceMap(SkyBoxFace(0), workshop.MakeTexture("Sky", 8, paint));
        b->SetSkyBoxFaceMap(SkyBoxFace(1), workshop.MakeTexture("Cloud", 8, paint));
        workshop.Save(*b);

        workshop.Save(GameWriter{.name = "Game", .userAIModels = {"Main"}, .scenes = {"A", "B"}});
        workshop.Pack(work / "Game.qmk");
    }
};

TEST_F(PackedGame, EventsOfEveryTypeArriveInOrderAndPostedOnesOnTime)
{
    Start("object.postEvent(it, 3.5 / 16, 'Listener', 'onNews', 'late') "
          "object.postEvent(it, 1.5 / 16, 'Listener', 'onNews', 'soon') "
          "object.sendEvent(it, 'Listener', 'onNews', 1.5, '2', false, nil, it) "
          "object.sendEvent(it, 'Listener', 'onNews', 'second', 2, true)");
    EXPECT_THAT(Step(), IsEmpty());
    EXPECT_THAT(Step(), ElementsAre("1 1.5 string false nil true", "2 second number true nil false"));
    EXPECT_THAT(Step(), ElementsAre("3 soon nil nil nil false"));
    EXPECT_THAT(Step(), IsEmpty());
    EXPECT_THAT(Step(), ElementsAre("4 late nil nil nil false"));
}

TEST_F(PackedGame, GoingToAnotherSceneAndBackInOneFrameLeavesTheFirstWhole)
{
    Start("object.setAIVariable(it, 'Listener', 'heard', 40) "
          "scene.createRuntimeObject(application.getCurrentUserScene(), 'Thing') "
          "say(application.setCurrentUserScene('B'), application.setCurrentUserScene('A'))",
          "say(application.getCurrentUserSceneName(), scene.getObjectCount(application.getCurrentUserScene())) "
          "object.sendEvent(it, 'Listener', 'onNews')");
    EXPECT_THAT(Step(1, {"Scene already loaded..."}), ElementsAre("truetrue"));
    EXPECT_THAT(Step(2), ElementsAre("A2", "41 nil nil nil nil false", "A2"));
}

TEST_F(PackedGame, PreloadsOneResourceAFrame)
{
    const std::string report = "say(application.getCurrentUserScenePreloadingStatus(), ' ', "
                               "application.isResourceLoaded('Sky', application.kResourceTypeTexture) and "
                               "application.isResourceLoaded('Cloud', application.kResourceTypeTexture))";
    Start("local start = application.startCurrentUserScenePreloading "
          "say(start('Unknown'), start('A'), application.getCurrentUserScenePreloadingStatus(), start('B')) " +
              report,
          report);
    EXPECT_THAT(Step(3), ElementsAre("falsetrue-1true", "0 false", "0.5 false", "1 true"));
}

TEST_F(PackedGame, KeepsWhatItIsToldToKeepLoaded)
{
    Start(R"(
        local kTexture = application.kResourceTypeTexture
        for _, keep in ipairs({false, true, false}) do
            application.forceModelToStayLoaded('Thing', keep)
            application.forceResourceToStayLoaded('Sky', kTexture, keep)
            say(application.isModelLoaded('Thing'), application.isResourceLoaded('Sky', kTexture),
                application.isResourceLoaded('Sky', application.kResourceTypeMesh))
        end)");
    EXPECT_THAT(Step(), ElementsAre("falsefalsefalse", "truetruefalse", "falsefalsefalse"));
}

TEST_F(PackedGame, SavesTheScreenAsThePlayerHoldsItAndOnlyInTheSaveFolder)
{
    Start("application.saveCurrentUserScreen('Plain.tga', 8, 4) "
          "application.saveCurrentUserScreen('../Outside.tga', 8, 4) "
          "say(application.saveCurrentUserViewportToTexture('Shot', 4, 8), cache.getFileProperty('Shot.tga', 2)) "
          "say(cache.sendFile('Shot.tga', 'file://" +
          home / "sent.tga" +
          "'), cache.getFileSendStatus('Shot.tga')) "
          "application.setOption(application.kOptionViewportRotation, 1) "
          "application.saveCurrentUserScreen('Turned.tga', 8, 4)");
    EXPECT_THAT(Step(), ElementsAre("true8", "true1"));
    EXPECT_EQ(MagickDecode(ReadBytes(home / "sent.tga"), "tga", 3).width, 4u);

    const Bitmap plain = MagickDecode(ReadBytes(home / "Saves/Plain.tga"), "tga", 3);
    const Bitmap turned = MagickDecode(ReadBytes(home / "Saves/Turned.tga"), "tga", 3);
    EXPECT_THAT((std::array{plain.width, plain.height, turned.width, turned.height}), ElementsAre(8, 4, 8, 4));
    ASSERT_FALSE(plain.pixels.empty());
    EXPECT_THAT(std::span(plain.pixels).first(3), ElementsAre(255, 128, 0));
    EXPECT_FALSE(std::filesystem::exists(home / "Outside.tga"));
}

TEST_F(PackedGame, FetchesReadsAndRemovesACachedFile)
{
    WriteBytes(work / "source.tga", MagickEncode(Bitmap::Gradient(8, 4, 3), "tga"));
    const std::string size = std::to_string(std::filesystem::file_size(work / "source.tga"));
    Start("say(cache.getFileStatus('Photo.tga')) cache.addFile('Photo.tga', 'file://" + work / "source.tga" + "')",
          R"(
        if cache.getFileStatus('Photo.tga') == 1 then
            cache.cancelFileReceiving('Photo.tga')
            local function get(kProperty) return cache.getFileProperty('Photo.tga', kProperty) end
            say(get(cache.kPropertyWidth), ' ', get(cache.kPropertyHeight), ' ', get(cache.kPropertySize), ' ', get(3))
            cache.removeFile('Photo.tga')
            say(cache.getFileStatus('Photo.tga'))
        end)");
    EXPECT_THAT(Step(), ElementsAre("-1"));

    // The file worker takes real time.
    std::vector<std::string> said;
    for (int frame = 0; frame < 20000 && said.empty(); ++frame)
        said = Step();
    EXPECT_THAT(said, ElementsAre("8 4 " + size + " nil", "-1"));
}

} // namespace
} // namespace Corvane::Testing
