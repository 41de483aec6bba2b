#include "AIFixture.h"

#include "EngineCore/External/LUA/LUAMemoryWrapper.h"
#include "EngineCore/HighLevel/XML/XMLObject.h"

#include <vector>

namespace Corvane::EngineCore {
namespace {

class AIStackTest : public AIFixture {
protected:
    // Runs the code as a handler of a new model, which has a variable of every type.
    std::string RunInHandler(const std::string& code)
    {
        AIInstance& instance = Add(AIModelWriter("M" + std::to_string(controller.GetAIInstanceCount()))
                                       .Number("n", 1)
                                       .Text("s", "text")
                                       .Boolean("b")
                                       .Object("o")
                                       .Table("t")
                                       .HashTable("h")
                                       .XML("x")
                                       .Handler("onRun", code));
        EXPECT_TRUE(instance.CallHandler("onRun")) << stack.GetLastError().CStr();
        return TakeTrace();
    }
};

TEST_F(AIStackTest, AccessorsKeepTheTypeOfTheirVariable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"this.n(), this.n(7), this.n('8'), this.n('eight'), this.n(true)", "1,7,8,8,8"},
        {"this.n(7, 8), this.n(7, nil), ai.setget('n', 7, 8), ai.setget('n', 7)", "1,1,1,7"},
        {"this.n(0.1) == 0.1, this.n(1 / 3) == 1 / 3", "true,false"},
        {"this.s(), this.s(5), this.s(nil), this.s('')", "text,5,5,"},
        {"this.b(1), this.b(true), this.b(nil)", "false,true,true"},
        {"this.t(this.t()), this.h(this.t()), this.x(3), this.o(this.t()), this.t() == this.t()",
         "handle,handle,handle,nil,false"},
        {"this.setBaseVariable('n', 4, 5), ai.setget('unknown'), ai.setget(), this.getObject(), this.getUser()",
         "4,nil,nil,nil,nil"},
    };
    for (const auto& [expressions, results] : cases)
        EXPECT_EQ(RunInHandler(std::string("probe.trace(") + expressions + ")"), results) << expressions;
}

TEST_F(AIStackTest, AnotherModelsAccessorReadsTheRunningInstanceByName)
{
    Add(AIModelWriter("Other").Number("a", 5).Number("n", 6).Handler("onInit", "")).Start();
    EXPECT_EQ(RunInHandler("probe.trace(Other.n(), Other.a())"), "1,nil");
}

TEST_F(AIStackTest, ArgumentsArriveInPlace)
{
    AIInstance& instance = Add(AIModelWriter("M")
                                   .Handler("onFew(...)", "probe.trace(unpack(arg))")
                                   .Handler("onMany(...)", "probe.trace(arg.n)"));
    const AIVariable few[] = {AIVariable(1.5f), AIVariable(), AIVariable("text"), AIVariable(true),
                              AIVariable(static_cast<Object*>(nullptr))};
    EXPECT_TRUE(instance.CallHandler("onFew", few));
    EXPECT_TRUE(instance.CallHandler("onMany", std::vector<AIVariable>(254)));
    EXPECT_FALSE(instance.CallHandler("onNothing"));
    EXPECT_EQ(TakeTrace(), "1.5,nil,text,true,nil 254");
}

TEST_F(AIStackTest, AnErrorIsDescribedButEndsOnlyItsHandler)
{
    Add(AIModelWriter("Hero").Handler("onInit", std::string(11, '\n') + "local x = nil + 1"));
    Add(AIModelWriter("Next").Handler("onInit", "probe.trace('ran')"));
    EXPECT_TRUE(controller.Update());
    EXPECT_EQ(stack.GetLastError(), "[Handler] Hero.onInit (line 12): attempt to perform arithmetic on a nil value");
    EXPECT_EQ(TakeTrace(), "ran");
    EXPECT_THAT(log.Problems(),
                testing::ElementsAre("[Handler] Hero.onInit (line 12): attempt to perform arithmetic on a nil value"));
}

// A handler that fails in every frame must not bury everything else in the log.
TEST_F(AIStackTest, EachFailingHandlerOfEachModelIsReportedOnce)
{
    const auto failing = [](const std::string& name) {
        return AIModelWriter(name)
            .State("Run", {.onLoop = "local x = nil .. 'x'"})
            .Handler("onEnterFrame", "error('sunk')")
            .Handler("onHit", "missing()")
            .Handler("onCalm", "");
    };
    AIInstance& boat = Add(failing("Boat"));
    AIInstance& buoy = Add(failing("Buoy"));
    for (int frame = 0; frame < 3; ++frame) {
        EXPECT_TRUE(controller.Update());
        EXPECT_FALSE(boat.CallHandler("onHit"));
        EXPECT_FALSE(boat.CallHandler("onMissing"));
        EXPECT_TRUE(boat.CallHandler("onCalm"));
    }
    EXPECT_FALSE(buoy.CallHandler("onHit"));
    EXPECT_THAT(log.Problems(), testing::UnorderedElementsAre(
                                    testing::HasSubstr("Boat_Handler_onEnterFrame\"]:1: sunk"),
                                    "[State] Boat.Run_onLoop (line 1): attempt to concatenate a nil value",
                                    "[Handler] Boat.onHit (line 1): attempt to call global 'missing' (a nil value)",
                                    testing::HasSubstr("Buoy_Handler_onEnterFrame\"]:1: sunk"),
                                    "[State] Buoy.Run_onLoop (line 1): attempt to concatenate a nil value",
                                    "[Handler] Buoy.onHit (line 1): attempt to call global 'missing' (a nil value)"));
}

// A handler may fail in several ways, and a function that fails is told with the handler that called it.
TEST_F(AIStackTest, EachDistinctErrorOfAHandlerIsLoggedOnceUpToAFew)
{
    AIInstance& boat = Add(AIModelWriter("Boat")
                               .Function("sink", "local x = {} .. 'x'")
                               .Handler("onHit(n)", "if n == 1 then local x = nil + 1 end\n"
                                                    "if n == 2 then this.sink() end\n"
                                                    "error('wave ' .. n)"));
    for (const float n : {1, 1, 2, 2, 3, 4, 5, 6, 5})
        EXPECT_FALSE(boat.CallHandler("onHit", std::array{AIVariable(n)}));
    EXPECT_THAT(log.Problems(),
                testing::ElementsAre("[Handler] Boat.onHit (line 1): attempt to perform arithmetic on a nil value",
                                     "[Function] Boat.sink (line 1): attempt to concatenate a table value "
                                     "(called from [Handler] Boat.onHit (line 2))",
                                     testing::EndsWith("Boat_Handler_onHit\"]:3: wave 3"),
                                     testing::EndsWith("Boat_Handler_onHit\"]:3: wave 4"),
                                     "Further errors of Boat.onHit are not logged."));
}

// The loaders' errors read as the virtual machine's: at the place of the call, not in Lua's own form of a chunk.
TEST_F(AIStackTest, TheLoadersFailAtTheFunctionThatCalledThem)
{
    ReplaceFile(home / "Broken.lua", Testing::Bytes{'x', ' ', '='});
    AIInstance& main = Add(AIModelWriter("Main")
                               .Function("f", "\nrequire('Nope')")
                               .Function("g", "\n\ndofile('Missing.lua')")
                               .Function("h", "require('Broken')")
                               .Handler("onHit(n)", "if n == 1 then this.f() end\n"
                                                    "if n == 2 then this.g() end\n"
                                                    "if n == 3 then this.h() end\n"
                                                    "probe.trace(pcall(require, 'Nope'))"));
    for (const float n : {1, 2, 3})
        EXPECT_FALSE(main.CallHandler("onHit", std::array{AIVariable(n)}));
    EXPECT_TRUE(main.CallHandler("onHit", std::array{AIVariable(4.0f)})); // a script that catches it sees the same
    EXPECT_THAT(log.Problems(),
                testing::ElementsAre("[Function] Main.f (line 2): could not load package `Nope' from path `?;?.lua' "
                                     "(called from [Handler] Main.onHit (line 1))",
                                     "[Function] Main.g (line 3): cannot read Missing.lua "
                                     "(called from [Handler] Main.onHit (line 2))",
                                     "[Function] Main.h (line 1): error loading package `Broken' (Broken.lua:1: "
                                     "unexpected symbol near '<eof>') (called from [Handler] Main.onHit (line 3))"));
    EXPECT_EQ(TakeTrace(), "false,[Handler] Main.onHit (line 4): could not load package `Nope' from path `?;?.lua'");
}

// What a script runs besides defining its function runs when its model is registered, and may fail there.
TEST_F(AIStackTest, AScriptWhoseTopLevelCodeFailsIsLogged)
{
    const AIModelWriter writer = AIModelWriter("Hero").Handler("onInit", "probe.trace('ran')");
    for (const auto& [name, content] : writer.Build()) {
        const std::string text = name.ends_with(".lub") ? content + "local x = nil + 1\n" : content;
        ReplaceFile(home / name, Testing::Bytes(text.begin(), text.end()));
    }
    AIInstance& hero = *controller.AddAIInstance(GetModel("Hero"));
    hero.Start();
    EXPECT_EQ(TakeTrace(), "ran");
    EXPECT_EQ(kernel.GetFaultyAIModel(), hero.GetModel());
    EXPECT_THAT(log.Problems(),
                testing::ElementsAre("[Handler] Hero.onInit (line 3): attempt to perform arithmetic on a nil value"));
}

// The game runs its handlers within a frame of the stack, and they fail there as they do outside one.
TEST_F(AIStackTest, HandlersFailWithinAFrameAsOutsideItAndLeaveItsStackAsItWas)
{
    Add(AIModelWriter("Boat").Handler("onEnterFrame", "local x = nil + 1"));
    Add(AIModelWriter("Buoy").Handler("onEnterFrame", "probe.trace('ran')"));
    EXPECT_TRUE(controller.Update()); // starts them
    EXPECT_TRUE(controller.Update());
    const std::string outside = stack.GetLastError().CStr();
    EXPECT_EQ(outside, "[Handler] Boat.onEnterFrame (line 1): attempt to perform arithmetic on a nil value");
    EXPECT_EQ(TakeTrace(), "ran");

    // Whatever a failure left on Lua's stack would pile up until no handler found room.
    constexpr int kUpdates = 9000;
    {
        const AIStack::Frame frame(stack);
        for (int update = 0; update < kUpdates; ++update) {
            EXPECT_TRUE(controller.Update());
            if (update == 0) {
                EXPECT_EQ(stack.GetLastError().CStr(), outside);
            }
        }
        EXPECT_EQ(stack.GetLastError().CStr(), outside);
    }
    std::string ran = "ran";
    for (int update = 1; update < kUpdates; ++update)
        ran += " ran";
    EXPECT_EQ(TakeTrace(), ran);
    EXPECT_THAT(log.Problems(), testing::ElementsAre(outside));
}

// Within a frame the handlers start from the bottom of Lua's stack, which a nested call, a failing handler or a script
// that assigns "this" must leave as the next handler expects it.
TEST_F(AIStackTest, WithinAFrameEachHandlerSeesItsOwnThisAfterNestedFailingAndOverwritingOnes)
{
    AIInstance& inner = Add(AIModelWriter("Inner").Text("who", "inner").Handler("onAsk", "probe.trace(this.who())"));
    Add(AIModelWriter("Outer")
            .Text("who", "outer")
            .Handler("onEnterFrame", "probe.engine() probe.trace(this == Outer, this.who())"));
    Add(AIModelWriter("Rude").Handler("onEnterFrame", "this = 5 probe.trace(this)"));
    Add(AIModelWriter("Broken").Handler("onEnterFrame", "this = nil error('no')"));
    Add(AIModelWriter("Last").Text("who", "last").Handler("onEnterFrame", "probe.trace(this == Last, this.who())"));
    engineCall = [&] { EXPECT_TRUE(inner.CallHandler("onAsk")); };
    EXPECT_TRUE(controller.Update()); // starts them

    const AIStack::Frame frame(stack);
    for (int update = 0; update < 3; ++update) {
        EXPECT_TRUE(controller.Update());
        EXPECT_EQ(TakeTrace(), "inner true,outer 5 true,last");
        EXPECT_THAT(stack.GetLastError().CStr(), testing::EndsWith("Broken_Handler_onEnterFrame\"]:1: no"));
    }
}

// The chunk is what the Lua 5.0 compiler makes of the source beside it.
TEST_F(AIStackTest, ACompiledHandlerInAFolderFindsItsPackagesAndNamesItsErrors)
{
    ASSERT_TRUE(AIModelWriter("Zone/Hero").Number("health", 3).Handler("onHit(damage)", "").Save(home / ""));
    ReplaceFile(home / "Zone/Resources/Scripts/Hero_Handler_onHit.lub",
                Testing::ReadBytes(Testing::SourcePath("tests/EngineCore/HighLevel/AI/cases/Hero_Handler_onHit.lub")));
    AIInstance& hero = *controller.AddAIInstance(GetModel("Zone/Hero"));

    EXPECT_FALSE(hero.CallHandler("onHit", std::array{AIVariable(2.0f)}));
    EXPECT_EQ(TakeTrace(), "1,1,0.5");
    EXPECT_EQ(stack.GetLastError(), "[Handler] Hero.onHit (line 6): attempt to index global 'missing' (a nil value)");
}

TEST_F(AIStackTest, ABrokenScriptMarksItsModelAndSparesTheRest)
{
    AIInstance& instance = Add(AIModelWriter("M")
                                   .Function("broken", "if")
                                   .Handler("onInit", "probe.trace('ran')")
                                   .Handler("onEnterFrame", "local x = = 1"));
    instance.Start();
    EXPECT_EQ(TakeTrace(), "ran");
    EXPECT_TRUE(controller.Update());
    EXPECT_EQ(kernel.GetFaultyAIModel(), instance.GetModel());
    EXPECT_THAT(log.Problems(), testing::ElementsAre("LUA Error ! Unable to load buffer",
                                                     "M_Function_broken: [string \"M_Function_broken\"]:2: "
                                                     "unexpected symbol near 'end'",
                                                     "LUA Error ! Unable to load buffer",
                                                     "M_Handler_onEnterFrame: [string \"M_Handler_onEnterFrame\"]:1: "
                                                     "unexpected symbol near '='"));
}

TEST_F(AIStackTest, GlobalsThatAScriptOverwritesFailOnlyTheirUsers)
{
    AIInstance& first = Add(AIModelWriter("F/First").Handler("onGo", "probe = 1 F = 2"));
    EXPECT_TRUE(first.CallHandler("onGo"));
    EXPECT_FALSE(first.CallHandler("onGo"));
    EXPECT_FALSE(Add(AIModelWriter("F/Second").Handler("onGo", "")).CallHandler("onGo"));
    EXPECT_FALSE(Add(AIModelWriter("Third").Handler("onGo", "return probe.kHalf")).CallHandler("onGo"));
    EXPECT_TRUE(Add(AIModelWriter("Fourth").Handler("onGo", "")).CallHandler("onGo"));
}

TEST_F(AIStackTest, OnlyTheEntriesThatScriptsNameAreRegistered)
{
    EXPECT_TRUE(stack.RunString("assert(ai.postEvent and not probe)"));
    Add(AIModelWriter("A").Handler("onInit", "trace = engine -- probe")).Start();
    EXPECT_TRUE(stack.RunString("assert(not probe)"));

    EXPECT_EQ(RunInHandler("probe.trace(probe['kHalf'], probe['k' .. 'Word'], probe['eng' .. 'ine'])"), "0.5,nil,nil");
    EXPECT_EQ(RunInHandler("probe.trace(probe.kWord)"), "word");
}

TEST_F(AIStackTest, AFunctionReplacesTheAccessorOfItsNameAndSeesTheGlobalsFromAFolder)
{
    engineCall = [] { EXPECT_EQ(AIScriptAPIBuildFullResourceName("Rock"), "F/Rock"); };
    Add(AIModelWriter("F/M")
            .Number("size")
            .Function("size", "return probe.kHalf")
            .Handler("onInit", "probe.engine() probe.trace(this.size(), F.M == this, M)"))
        .Start();
    EXPECT_EQ(TakeTrace(), "0.5,true,nil");
}

// Every handle to a freed target stops resolving, those to the others go on, and none outlives the call.
TEST_F(AIStackTest, FreeingATargetReachesEveryHandleToItAndNoOther)
{
    ScriptHandles& handles = stack.GetHandles();
    std::vector<int> targets(3000);
    std::vector<std::pair<ScriptHandle, int*>> made;
    for (int round = 0; round < 3; ++round) {
        for (int& target : targets)
            made.emplace_back(handles.Create(HandleKind::Table, &target), &target);
    }
    made.emplace_back(handles.Create(HandleKind::XMLElement, nullptr), nullptr);
    EXPECT_TRUE(handles.HasAny(HandleKind::XMLElement));
    EXPECT_FALSE(handles.HasAny(HandleKind::XMLAttribute));
    for (size_t i = 0; i < targets.size(); i += 2)
        handles.Invalidate(&targets[i]);
    handles.Invalidate(nullptr);
    for (size_t i = 0; i < made.size(); ++i) {
        const auto [handle, target] = made[i];
        ASSERT_EQ(handle, i + 1);
        const bool freed = target && (target - targets.data()) % 2 == 0;
        ASSERT_EQ(handles.Resolve(handle, target ? HandleKind::Table : HandleKind::XMLElement),
                  freed ? nullptr : target)
            << i;
    }

    handles.Clear();
    EXPECT_FALSE(handles.HasAny(HandleKind::Table) || handles.HasAny(HandleKind::XMLElement));
    const ScriptHandle again = handles.Create(HandleKind::Table, &targets[1]);
    const ScriptHandle other = handles.Create(HandleKind::Table, &targets[2]);
    EXPECT_EQ(again, 1u);
    handles.Invalidate(&targets[3]); // had handles before the clear only
    handles.Invalidate(&targets[1]);
    EXPECT_EQ(handles.Resolve(again, HandleKind::Table), nullptr);
    EXPECT_EQ(handles.Resolve(other, HandleKind::Table), &targets[2]);
    EXPECT_EQ(handles.Resolve(made[4].first, HandleKind::Table), nullptr);
}

// Handles made between freeings, in calls of a few handles and of many, for targets freed before and after.
TEST_F(AIStackTest, HandlesMadeBetweenFreeingsResolveAsTheirTargetsStand)
{
    ScriptHandles& handles = stack.GetHandles();
    std::vector<int> targets(40);
    // The handles made in each round, and then the targets freed, by their indices.
    struct Round {
        int made;
        int freed;
    };
    const std::vector<std::vector<Round>> calls = {
        {{5, 2}, {5, 1}},                      // a few handles: no table
        {{20, 1}, {20, 3}, {1, 1}, {300, 5}},  // past a few, then past the table's first size
        {{1, 0}, {40, 40}, {200, 0}, {10, 2}}, // every target freed, then its address handed out again
        {{3, 1}},                              // few again, after the table was dropped
    };
    uint32_t seed = 7;
    const auto next = [&seed](uint32_t below) {
        seed = seed * 1664525u + 1013904223u;
        return (seed >> 8) % below;
    };
    for (size_t call = 0; call < calls.size(); ++call) {
        std::vector<std::pair<ScriptHandle, int*>> made;
        std::vector<bool> freed; // of each handle
        for (const Round& round : calls[call]) {
            for (int i = 0; i < round.made; ++i) {
                int* target = next(8) == 0 ? nullptr : &targets[next(uint32_t(targets.size()))];
                made.emplace_back(handles.Create(HandleKind::Table, target), target);
                freed.push_back(false);
                ASSERT_EQ(made.back().first, made.size()) << call;
            }
            for (int i = 0; i < round.freed; ++i) {
                int* target = &targets[round.freed == int(targets.size()) ? i : next(uint32_t(targets.size()))];
                handles.Invalidate(target);
                for (size_t h = 0; h < made.size(); ++h)
                    freed[h] = freed[h] || made[h].second == target;
            }
            for (size_t h = 0; h < made.size(); ++h)
                ASSERT_EQ(handles.Resolve(made[h].first, HandleKind::Table), freed[h] ? nullptr : made[h].second)
                    << "call " << call << ", handle " << h + 1;
        }
        handles.Clear();
        EXPECT_FALSE(handles.HasAny(HandleKind::Table));
    }
}

TEST_F(AIStackTest, HandlesToFreedContainersStopResolving)
{
    ScriptHandles& handles = stack.GetHandles();
    AIVariable outer;
    outer.SetTableValue({AIVariable()});
    AIVariable& inner = (*outer.GetTableValue())[0];
    inner.SetType(AIVariable::Type::XML);
    const ScriptHandle table = handles.Create(HandleKind::Table, outer.GetTableValue());
    const ScriptHandle document = handles.Create(HandleKind::XMLObject, inner.GetXMLObjectValue());
    const ScriptHandle element = handles.Create(HandleKind::XMLElement, inner.GetXMLObjectValue()->GetFirstChild());

    for (const ScriptHandle notATable : {ScriptHandle(0), document, element + 1, ScriptHandles::kInvalid})
        EXPECT_EQ(handles.Resolve(notATable, HandleKind::Table), nullptr);

    inner.SetXMLObjectValue(XMLObject());
    EXPECT_EQ(handles.Resolve(element, HandleKind::XMLElement), nullptr);
    EXPECT_NE(handles.Resolve(document, HandleKind::XMLObject), nullptr);
    outer.SetTableValue({});
    EXPECT_EQ(handles.Resolve(document, HandleKind::XMLObject), nullptr);
    EXPECT_NE(handles.Resolve(table, HandleKind::Table), nullptr);
    outer.SetNumberValue(1);
    EXPECT_EQ(handles.Resolve(table, HandleKind::Table), nullptr);

    AIInstance& instance = Add(AIModelWriter("M").Table("t"));
    const ScriptHandle variable = handles.Create(HandleKind::Table, instance.GetVariable("t")->GetTableValue());
    instance.Reset();
    EXPECT_EQ(handles.Resolve(variable, HandleKind::Table), nullptr);
}

TEST_F(AIStackTest, ModelsRegisterAgainAfterAResetOrAReload)
{
    const char* count = "frames = (frames or 0) + 1 probe.trace(frames, this.hp())";
    AIInstance& instance = Add(AIModelWriter("M").Number("hp", 5).Handler("onEnterFrame", count).State("A"));
    for (int i = 0; i < 3; ++i)
        controller.Update();

    log.Clear();
    ASSERT_TRUE(stack.Reset());
    controller.Update();
    EXPECT_EQ(TakeTrace(), "1,5 2,5 1,5");
    EXPECT_THAT(log.Messages(), testing::ElementsAre("Unregistered AIModel 'M'", "Unregistered All AIModels",
                                                     "Registered AIModel 'M'"));

    // The instance keeps its one value and its state index, which the new model has outgrown and lost.
    Load(AIModelWriter("M").Number("a").Number("bb").Handler("onEnterFrame", "probe.trace(this.bb(), this.hp())"));
    ASSERT_TRUE(instance.GetModel()->Reload());
    controller.Update();
    EXPECT_EQ(TakeTrace(), "nil,nil");
    EXPECT_EQ(instance.GetCurrentStateName(), nullptr);
}

TEST_F(AIStackTest, AFrameOfHandlersAllocatesNothing)
{
    AIInstance& instance = Add(AIModelWriter("F/M")
                                   .Number("n")
                                   .Table("t")
                                   .Handler("onEnterFrame", "this.n(this.n() + 1) this.t()")
                                   .State("Run", {.onLoop = "this.n(this.n() + 1)"}));
    controller.Update();
    controller.Update();

    const uint64_t allocations = Memory::GetAllocationCount();
    const uint32_t kilobytes = stack.GetLuaMemoryInUse();
    for (int i = 0; i < 999; ++i)
        controller.Update();
    EXPECT_EQ(instance.GetVariable("n")->GetNumberValue(), 2000);
    EXPECT_EQ(Memory::GetAllocationCount(), allocations);
    EXPECT_EQ(stack.GetLuaMemoryInUse(), kilobytes);
}

TEST_F(AIStackTest, AFullPoolIsCollectedOnceAndNotInEveryFrame)
{
    const auto collects = [this] {
        stack.RunString("weak[1] = {}");
        stack.CollectGarbage(false);
        return stack.RunString("assert(not weak[1])");
    };
    stack.RunString("weak = setmetatable({}, { __mode = 'v' })");
    stack.CollectGarbage(true);
    EXPECT_FALSE(collects());

    std::vector<void*> live(1024);
    for (void*& block : live)
        block = LUAMemoryWrapper::Realloc(nullptr, 0, 200);
    EXPECT_TRUE(collects());

    // Take every block that a collection can free, so that none can lower the figure any more.
    stack.CollectGarbage(true);
    for (int i = 0; i < 64; ++i)
        live.push_back(LUAMemoryWrapper::Realloc(nullptr, 0, 200));
    stack.CollectGarbage(true);
    EXPECT_FALSE(collects());
    for (void* block : live)
        LUAMemoryWrapper::Free(block, 200);
}

class AIShutdownTest : public Testing::KernelFixture {};

TEST_F(AIShutdownTest, AClosedStackLeavesThePoolsEmptyAndReleasesItsModels)
{
    AIModelWriter("M").Number("n").Handler("onInit", "").Save(home.Path());
    const Ref<AIModel> model = Resource::GetFactory().GetResource<AIModel>("M");
    {
        AIStack stack;
        stack.SetScriptAPI(kernel.GetScriptAPI());
        ASSERT_TRUE(stack.RegisterAIModel(*model));
        EXPECT_GT(LUAMemoryWrapper::GetMaxPoolUsage(), 0);
    }
    EXPECT_EQ(LUAMemoryWrapper::GetMaxPoolUsage(), 0);
    EXPECT_EQ(model->GetRefCount(), 1u);
}

} // namespace
} // namespace Corvane::EngineCore
