#include "AIFixture.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Scene/Scene.h"

namespace Corvane::EngineCore {
namespace {

class AIPackageTest : public AIFixture {
protected:
    AIPackageTest()
    {
        game->GetAIStack().SetScriptAPI(&GetScriptAPI());
        kernel.SetCurrentGame(game);

        // The game finds objects only in a scene that has been loaded.
        std::filesystem::create_directory(home / "Scenes");
        EXPECT_TRUE(scene->Save() && scene->Load());
    }
    ~AIPackageTest() override { kernel.SetCurrentGame(nullptr); }

    Object& CreateObject()
    {
        const Ref<Object> object = kernel.GetObjectFactory()->CreateObject();
        scene->AddObject(*object);
        object->CreateAIController();
        return *object;
    }

    std::string Dispatch(float elapsed = 0)
    {
        game->GetMessageManager().Update(elapsed);
        game->GetMessageManager().DispatchMessages();
        return TakeTrace();
    }

    Ref<Game> game = MakeRef<Game>({}, "Test");
    Scene* scene = game->AddReferencedScene("Stage");
};

TEST_F(AIPackageTest, AModelInAFolderGetsItsOwnEventsAndStateChangesInOrder)
{
    const Ref<AIModel> model =
        Load(AIModelWriter("Zone/Keep/Bell")
                 .Handler("onInit", "this.postStateChange(0.5, 'Late') this.postEvent(0.25, 'onRing', 'posted')"
                                    "this.sendEvent('onRing', 0.1, nil, true, nil) this.Ringing()")
                 .Handler("onRing(...)", "probe.trace(arg.n, arg[1] == 0.1 or arg[1], arg[2], arg[3])")
                 .State("Quiet", {.onEnter = "probe.trace('+quiet')", .onLeave = "probe.trace('-quiet')"})
                 .State("Ringing", {.onEnter = "probe.trace('+ringing')"})
                 .State("Late", {.onEnter = "probe.trace('+late')"}));

    for (AIController* owner : {&game->CreatePlayer(1)->GetAIController(), CreateObject().GetAIController()}) {
        owner->AddAIInstance(model)->Start();
        EXPECT_EQ(Dispatch(), "+quiet 4,true,nil,true -quiet +ringing");
        EXPECT_EQ(Dispatch(0.3f), "1,posted,nil,nil");
        EXPECT_EQ(Dispatch(0.3f), "+late");
    }
}

TEST_F(AIPackageTest, EventsCarryObjectsButNoOtherHandlesAndNoTables)
{
    Object& object = CreateObject();
    AIInstance& instance = *object.GetAIController()->AddAIInstance(
        Load(AIModelWriter("M")
                 .Table("items")
                 .Object("friend")
                 .Handler("onInit", "this.sendEvent('onMeet', this.items(), {}, this.getObject())")
                 .Handler("onMeet(a, b, c)", "probe.trace(a, this.friend(b), c, this.friend(this.items()))")
                 .Handler("onPart", "probe.trace(this.friend(nil))")));
    instance.Start();
    EXPECT_THAT(log.Problems(),
                testing::ElementsAre("Unsupported handle argument type : only use object handles",
                                     "Unsupported argument : please contact support (because it should be)"));
    EXPECT_EQ(Dispatch(), "nil,handle,nil,handle");
    EXPECT_EQ(instance.GetVariable("friend")->GetObjectValue(), &object);

    instance.CallHandler("onPart");
    EXPECT_EQ(TakeTrace(), "nil");
}

TEST_F(AIPackageTest, NestedReferencesAreClearedOnlyForTheObjectThatGoes)
{
    Object& going = CreateObject();
    Object& staying = CreateObject();
    AIVariable value;
    value.SetType(AIVariable::Type::HashTable);
    value.GetHashTableValue()->AddEmpty("list");
    AIVariable& list = *value.GetHashTableValue()->Get("list");
    list.SetTableValue({AIVariable(&going), AIVariable(&staying)});

    const Ref<Object> namesake = kernel.GetObjectFactory()->CreateObject({}, staying.GetID());
    value.ResetObjectReferences(namesake);
    value.ResetObjectReferences(&going);
    EXPECT_EQ((*list.GetTableValue())[0].GetObjectValue(), nullptr);
    EXPECT_EQ((*list.GetTableValue())[1].GetObjectValue(), &staying);
}

} // namespace
} // namespace Corvane::EngineCore
