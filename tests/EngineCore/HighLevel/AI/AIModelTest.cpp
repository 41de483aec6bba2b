#include "AIFixture.h"

#include "EngineCore/HighLevel/XML/XMLObject.h"
#include "support/ByteBuilder.h"

namespace Corvane::EngineCore {
namespace {

using Testing::ByteBuilder;

constexpr const char* kDocument = "\r\n\r\n<a/>"; // a written document begins with two line breaks

// A model with a member of every kind, as each version of the format stores it.
ByteBuilder ModelFile(uint8_t version)
{
    ByteBuilder file;
    const auto inlineTexts = [&](int count) {
        for (int i = 0; version < 2 && i < count; ++i)
            file.Str("ignored");
    };
    const auto variable = [&](const char* name, uint32_t type, const ByteBuilder& value) {
        file.Begin().Str(name).U32(type).Str("info").Fill(version < 5).Raw(value);
        if (version >= 7)
            file.U8(3, 4).Str("more");
        file.End();
    };

    file.Header(version, "VhI");
    if (version >= 4)
        file.U32(0xCAFE);
    file.U32(version < 5 ? 5 : 6);
    variable("b", 3, ByteBuilder().U8(1));
    variable("h", 6, version < 5 ? ByteBuilder() : ByteBuilder().U32(0));
    variable("n", 1, ByteBuilder().F32(2.5));
    variable("t", 4, version < 6 ? ByteBuilder() : ByteBuilder().U32(1).Begin().U8(2).Str("item").End());
    variable("x", 7, version < 8 ? ByteBuilder() : ByteBuilder().Str(kDocument));
    if (version >= 5)
        variable("name", 2, ByteBuilder().Str("Bob"));

    file.U32(1).Begin().Str("fire").Fill(version < 5);
    inlineTexts(1);
    file.End().U32(1).Begin().Str("Idle").Fill(version >= 9, 6);
    inlineTexts(4);
    file.End().Str("Idle");

    if (version < 5) {
        file.U32(2);
        variable("name", 2, ByteBuilder().Str("Bob"));
        variable("n", 1, ByteBuilder().F32(99));
        file.U32(1).Begin().Str("think");
        inlineTexts(1);
        file.End();
    }

    file.U32(2);
    for (const auto& [name, flags] : {std::pair("onHit", 2), std::pair("onInit", 0)}) {
        file.Begin().Str(name);
        inlineTexts(1);
        file.Fill(version >= 3, flags).End();
    }
    return file;
}

class AIModelTest : public AIFixture {
protected:
    explicit AIModelTest(RunMode runMode = RunMode::Player) : AIFixture(runMode)
    {
        for (const std::string member :
             {"Function_fire", "BaseFunction_fire", "MetaFunction_think", "State_Idle_onEnter",
              "BaseState_Idle_onEnter", "Handler_onHit", "MetaHandler_onHit", "Handler_onInit", "MetaHandler_onInit"})
            Testing::WriteText(home / ("Resources/Scripts/M_" + member + ".lub"), "return");
    }

    Ref<AIModel> LoadBytes(const Testing::Bytes& bytes)
    {
        ReplaceFile(path, bytes);
        return GetModel("M");
    }

    const std::string path = home / "Resources/AIModels/M.aim";
};

TEST_F(AIModelTest, EveryVersionLoadsAndBindsItsScripts)
{
    for (uint8_t version = 0; version <= 10; ++version) {
        SCOPED_TRACE(int(version));
        const Ref<AIModel> model = LoadBytes(ModelFile(version));
        ASSERT_TRUE(model);
        const auto value = [&](const char* name) -> auto&
        {
            return model->GetVariables().Get(name)->initialValue;
        };

        EXPECT_EQ(value("n").GetNumberValue(), 2.5f);
        EXPECT_EQ(value("name").GetStringValue(), "Bob");
        EXPECT_TRUE(value("b").GetBooleanValue());
        EXPECT_EQ(value("t").GetTableValue()->GetCount(), version >= 6 ? 1u : 0u);
        EXPECT_EQ(value("x").GetXMLObjectValue()->GetFirstChild()->GetName(), version >= 8 ? "a" : "xml");
        EXPECT_EQ(model->GetVariables().Get("h")->infoText2, version >= 7 ? "more" : "");
        EXPECT_EQ(model->GetStates().GetAt(model->GetInitialStateIndex()).flags.GetBits(), version >= 9 ? 6 : 0);
        EXPECT_FALSE(model->GetHandlers().Get("onHit")->TakesEngineEvents());
        EXPECT_TRUE(model->Handles(LifecycleEvent::Init));
        EXPECT_FALSE(model->IsModified());

        ResourceSearch search;
        model->GetReferencedResources(search);
        std::string scripts;
        for (const ResourceRef& script : search.found)
            scripts.append(script.name).append(" ");
        EXPECT_EQ(scripts, version >= 5 ? "M_State_Idle_onEnter M_Function_fire M_Handler_onHit M_Handler_onInit "
                                        : "M_BaseState_Idle_onEnter M_BaseFunction_fire M_MetaFunction_think "
                                          "M_MetaHandler_onHit M_MetaHandler_onInit ");
    }
    EXPECT_TRUE(log.Contains("Cannot load Resource 'M_State_Idle_onLoop'"));
}

TEST_F(AIModelTest, SavingWritesTheNewestVersionByteForByte)
{
    for (const uint8_t version : {8, 9}) {
        ASSERT_TRUE(LoadBytes(ModelFile(version))->Save());
        EXPECT_EQ(Testing::ReadBytes(path), ModelFile(9).Get());
    }
}

TEST_F(AIModelTest, ACutFileOrOneWithEndlesslyNestedTablesIsRefused)
{
    const Testing::Bytes whole = ModelFile(9);
    for (size_t size = 0; size < whole.size(); ++size)
        EXPECT_FALSE(LoadBytes({whole.begin(), whole.begin() + size})) << size;
    EXPECT_TRUE(LoadBytes(whole));

    const auto modelWithTable = [](int depth) {
        ByteBuilder table = ByteBuilder().U32(0);
        for (int i = 0; i < depth; ++i)
            table = ByteBuilder().U32(1).Section(ByteBuilder().U8(4).Raw(table));
        const ByteBuilder variable = ByteBuilder().Str("t").U32(4).Str("").Raw(table).U8(0, 0).Str("");
        return ByteBuilder().Header(9).U32(0, 1).Section(variable).U32(0, 0).Str("").U32(0).Get();
    };
    EXPECT_TRUE(LoadBytes(modelWithTable(100)));
    EXPECT_FALSE(LoadBytes(modelWithTable(1000)));
}

TEST_F(AIModelTest, ThePlayerNeitherReadsNorOverwritesSourceFiles)
{
    const std::string source = home / "Resources/Scripts/M_Function_fire.lua";
    Testing::WriteText(source, "function M.fire() end");
    const Ref<Script> script = Resource::GetFactory().GetResource<Script>("M_Function_fire");
    EXPECT_TRUE(script->GetSource().IsEmpty());
    EXPECT_FALSE(script->Save());
    EXPECT_EQ(Testing::ReadText(source), "function M.fire() end");
}

TEST_F(AIModelTest, ACompiledChunkGivesItsZeroTerminatedWords)
{
    using namespace std::string_view_literals;
    Testing::WriteText(home / "Resources/Scripts/S.lub", "\x1BLuaP\0\4\0hud\0\4\0my_var\0unterminated"sv);
    Script::NameSet names;
    Resource::GetFactory().GetResource<Script>("S")->CollectNames(names);
    EXPECT_THAT(std::vector(names.GetKeys().begin(), names.GetKeys().end()),
                testing::ElementsAre("hud", "LuaP", "myvar"));
}

class AIModelEditorTest : public AIModelTest {
protected:
    AIModelEditorTest() : AIModelTest(RunMode::Editor) {}

    Ref<Script> LoadSource(std::string_view text)
    {
        Testing::WriteText(home / "Resources/Scripts/S.lua", text);
        return Resource::GetFactory().GetResource<Script>("S");
    }
};

TEST_F(AIModelEditorTest, AnOldModelIsUpgradedOnlyIfThatLosesNoScript)
{
    EXPECT_EQ(LoadBytes(ModelFile(4))->GetFunctions().Get("fire")->script->GetName(), "M_BaseFunction_fire");
    EXPECT_FALSE(GetModel("M")->Save());
    EXPECT_EQ(Testing::ReadBytes(path), ModelFile(4).Get());

    ASSERT_TRUE(LoadBytes(ByteBuilder().Header(4).U32(7, 0, 0, 0).Str("NoSuchState").U32(0, 0, 0)));
    EXPECT_EQ(Testing::ReadBytes(path), ByteBuilder().Header(9).U32(7, 0, 0, 0).Str("").U32(0).Get());
}

TEST_F(AIModelEditorTest, TheSourceTellsItsNameAndWhetherItsBodyIsEmpty)
{
    const struct {
        const char* source;
        const char* name;
        bool empty;
    } cases[] = {
        {"function Hero.onInit ( )\n\tlocal x = 1 -- count\nend", "onInit", false},
        {"-- (a)\nfunction Hero.onLoop ( )\r\n  -- not the end\n--[[ x = 1\n]]end -- end", "onLoop", true},
        {"function Hero.f(x) return '--' end", "f", false},
        {"function Hero.g() do end end", "g", false},
        {"function Hero.h", "", false},
    };
    for (const auto& [source, name, empty] : cases) {
        const Ref<Script> script = LoadSource(source);
        EXPECT_EQ(script->GetFunctionName(), name);
        EXPECT_EQ(script->IsFunctionEmpty(), empty) << source;
    }

    const Ref<Script> script = LoadSource("function Hero.onInit ( ) end");
    ASSERT_TRUE(script->SetModelName("Villain") && script->Save());
    EXPECT_EQ(Testing::ReadText(home / "Resources/Scripts/S.lua"), "function Villain.onInit ( ) end");
}

} // namespace
} // namespace Corvane::EngineCore
