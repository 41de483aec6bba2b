#include "AIFixture.h"

#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "support/ByteBuilder.h"

namespace Corvane::EngineCore {
namespace {

using Testing::ByteBuilder;

class AIInstanceTest : public AIFixture {
protected:
    static AIModelWriter Guard(const char* name = "Guard")
    {
        return AIModelWriter(name)
            .Number("hp", 10)
            .Handler("onInit", "probe.trace('init', this.hp())")
            .Handler("onActivate", "probe.trace('activate')")
            .Handler("onDeactivate", "probe.trace('deactivate')")
            .Handler("onEnterFrame", "probe.trace('frame')")
            .Handler("onPoke", "probe.trace('poke')")
            .State("Idle", {"probe.trace('+idle')", "probe.trace('idle')", "probe.trace('-idle')"})
            .State("Stuck", {.onEnter = "probe.trace('+stuck')", .onLeave = "error('no')"});
    }

    static bool LoadRecord(AIController& target, const ByteBuilder& payload)
    {
        File file;
        EXPECT_TRUE(file.OpenBytes(ByteBuilder().Section(payload).Get()));
        return target.Load(file);
    }
};

TEST_F(AIInstanceTest, AnObjectsInstanceRunsItsHandlersInOrder)
{
    const Ref<Object> object = kernel.GetObjectFactory()->CreateObject();
    AIController owned(*object);
    AIInstance& guard = *owned.AddAIInstance(Load(Guard("Zone/Keep/Guard")));

    owned.DeactivateAIInstances();
    EXPECT_FALSE(guard.ChangeState("Unknown"));
    EXPECT_EQ(guard.GetCurrentStateName(), nullptr);
    guard.GetVariable("hp")->SetNumberValue(7);
    owned.Update();
    EXPECT_EQ(TakeTrace(), "init,7 activate +idle");
    EXPECT_STREQ(guard.GetCurrentStateName(), "Idle");

    owned.Update();
    owned.DeactivateAIInstances();
    owned.ActivateAIInstances();
    EXPECT_TRUE(guard.ChangeState("Idle"));
    EXPECT_EQ(TakeTrace(), "frame idle deactivate activate");

    owned.ResetAIInstances();
    EXPECT_TRUE(guard.CallHandler("onPoke"));
    EXPECT_EQ(TakeTrace(), "-idle init,10 activate +idle poke");
    EXPECT_TRUE(log.Contains("Registered AIModel 'Zone/Keep.Guard'"));
}

TEST_F(AIInstanceTest, AFailingOnLeaveKeepsTheState)
{
    AIInstance& guard = Add(Guard());
    EXPECT_TRUE(guard.ChangeState("Stuck"));
    EXPECT_FALSE(guard.ChangeState("Idle"));
    EXPECT_STREQ(guard.GetCurrentStateName(), "Stuck");
    EXPECT_EQ(TakeTrace(), "init,10 +idle -idle +stuck");
}

TEST_F(AIInstanceTest, StatesWithoutScriptsCanBeLeftAndFlaggedHandlersOnlyTakeMessages)
{
    AIModelWriter("Old").Handler("onInit", "probe.trace('init')").Save(home.Path());
    ByteBuilder()
        .Header(8)
        .U32(0, 0, 0, 2)
        .Begin()
        .Str("A")
        .End()
        .Begin()
        .Str("B")
        .End()
        .Str("A")
        .U32(1)
        .Begin()
        .Str("onInit")
        .U8(2)
        .End()
        .Save(home / "Resources/AIModels/Old.aim");
    AIInstance& old = *controller.AddAIInstance(GetModel("Old"));

    EXPECT_TRUE(old.ChangeState("B"));
    EXPECT_STREQ(old.GetCurrentStateName(), "B");
    EXPECT_EQ(TakeTrace(), "");
    EXPECT_TRUE(old.CallHandler("onInit"));
    EXPECT_EQ(TakeTrace(), "init");
}

TEST_F(AIInstanceTest, ANestedCallLeavesThisAndTheHandlesOfTheOuterOne)
{
    AIInstance& inner =
        Add(AIModelWriter("F/Inner").Text("who", "inner").Handler("onAsk", "probe.trace(this.who()) x()"));
    AIInstance& outer = Add(AIModelWriter("Outer")
                                .Text("who", "outer")
                                .Table("items")
                                .Handler("onGo", "this.items() probe.engine() probe.trace(this == Outer, this.who())"));
    engineCall = [&] {
        EXPECT_FALSE(inner.CallHandler("onAsk"));
        EXPECT_EQ(stack.GetHandles().Resolve(1, HandleKind::Table), outer.GetVariable("items")->GetTableValue());
        EXPECT_EQ(AIScriptAPIBuildFullResourceName("Rock"), "Rock");
        EXPECT_FALSE(stack.Reset());
    };

    EXPECT_TRUE(outer.CallHandler("onGo"));
    EXPECT_EQ(TakeTrace(), "inner true,outer");
    EXPECT_EQ(stack.GetHandles().GetCount(), 0u);
    EXPECT_EQ(AIInstance::GetRunningInstance(), nullptr);
}

TEST_F(AIInstanceTest, AHandlerMayRemoveItsOwnInstanceOrDestroyItsController)
{
    const Ref<AIModel> quitter = Load(AIModelWriter("Quitter")
                                          .Number("hp", 3)
                                          .Handler("onInit", "probe.engine() probe.trace(this.hp(), this.getObject())")
                                          .State("Idle", {.onEnter = "probe.trace('entered')"}));
    const Ref<Object> object = kernel.GetObjectFactory()->CreateObject();
    auto owned = std::make_unique<AIController>(*object);

    owned->AddAIInstance(quitter);
    engineCall = [&] { owned->RemoveAIInstance(0); };
    owned->Update();
    EXPECT_EQ(TakeTrace(), "3,handle");
    EXPECT_EQ(owned->GetAIInstanceCount(), 0u);

    owned->AddAIInstance(quitter);
    owned->AddAIInstance(Load(Guard()));
    engineCall = [&] { owned.reset(); };
    owned->Update();
    EXPECT_EQ(TakeTrace(), "3,nil");
    EXPECT_EQ(quitter->GetRefCount(), 2u) << "only the test and the stack still hold the model";
}

TEST_F(AIInstanceTest, LookUpPrefersFullNamesToShortOnes)
{
    AIInstance& inFolder = Add(AIModelWriter("F/Door"));
    EXPECT_EQ(controller.GetAIInstance("Door"), &inFolder);
    AIInstance& topLevel = Add(AIModelWriter("Door"));
    EXPECT_EQ(controller.GetAIInstance("Door"), &topLevel);
    EXPECT_EQ(controller.GetAIInstance("F/Door"), &inFolder);
    EXPECT_EQ(controller.AddAIInstance(topLevel.GetModel()), nullptr);
}

TEST_F(AIInstanceTest, TheControllerRecordCarriesOverrides)
{
    AIModelWriter("M").Number("a", 1).Number("b", 2).Number("c", 3).Save(home.Path());
    const auto number = [](const char* name, float value) { return ByteBuilder().Str(name).U8(1).F32(value); };
    const auto values = [](AIController& loaded) {
        loaded.ResetAIInstances();
        AIInstance& instance = *loaded.GetAIInstance("M");
        return std::array{instance.GetVariableAt(0)->GetNumberValue(), instance.GetVariableAt(1)->GetNumberValue(),
                          instance.GetVariableAt(2)->GetNumberValue()};
    };

    // An empty name, a missing model, and then two lists.
    ASSERT_TRUE(LoadRecord(controller, ByteBuilder()
                                           .U8(2, 3)
                                           .Str("")
                                           .Str("Gone")
                                           .Begin()
                                           .U8(1)
                                           .Raw(number("a", 0))
                                           .End()
                                           .Str("M")
                                           .Begin()
                                           .U8(1)
                                           .Raw(number("c", 30))
                                           .U8(1)
                                           .Raw(number("a", 10))
                                           .End()));
    EXPECT_EQ(values(controller), (std::array{10.0f, 2.0f, 30.0f}));

    AIController copy;
    ASSERT_TRUE(copy.Copy(&controller));
    File file;
    EXPECT_TRUE(file.OpenForSave(home / "record"));
    ASSERT_TRUE(copy.Save(file) && file.Close());
    EXPECT_EQ(Testing::ReadBytes(home / "record"), ByteBuilder()
                                                       .Begin()
                                                       .U8(3, 1)
                                                       .Str("M")
                                                       .Begin()
                                                       .U8(2)
                                                       .Raw(number("a", 10))
                                                       .Raw(number("c", 30))
                                                       .End()
                                                       .End()
                                                       .Get());

    // An unknown name ends the list.
    ASSERT_TRUE(LoadRecord(controller, ByteBuilder()
                                           .U8(3, 1)
                                           .Str("M")
                                           .Begin()
                                           .U8(3)
                                           .Raw(number("b", 20))
                                           .Raw(number("z", 0))
                                           .Raw(number("c", 30))
                                           .End()));
    EXPECT_EQ(values(controller), (std::array{1.0f, 20.0f, 3.0f}));
    EXPECT_FALSE(LoadRecord(controller, ByteBuilder().U8(3, 1).Str("M").Begin().U8(1).Str("a").U8(1).End()));
}

TEST_F(AIInstanceTest, MoreOverridesOrInstancesThanTheRecordCanCountAreNotSaved)
{
    const auto save = [this](const AIController& saved) {
        File file;
        EXPECT_TRUE(file.OpenForSave(home / "record"));
        return saved.Save(file);
    };

    AIModelWriter wide("Wide");
    for (int i = 0; i < 256; ++i)
        wide.Number(std::to_string(i));
    AIInstance& instance = Add(wide);
    for (const String& name : instance.GetModel()->GetVariables().GetKeys())
        instance.CreateVariableOverride(name);
    EXPECT_FALSE(save(controller));

    AIController crowded;
    for (int i = 0; i < 255; ++i)
        crowded.AddAIInstance(Load(AIModelWriter("M" + std::to_string(i))));
    EXPECT_TRUE(save(crowded));
    crowded.AddAIInstance(Load(AIModelWriter("M255")));
    EXPECT_FALSE(save(crowded));
}

} // namespace
} // namespace Corvane::EngineCore
