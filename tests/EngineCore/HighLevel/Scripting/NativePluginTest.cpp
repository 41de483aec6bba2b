#include "EngineCore/HighLevel/Scripting/Native/NativeValues.h"
#include "ScriptFixture.h"

namespace Corvane::Testing {
namespace {

using namespace EngineCore;

class NativePlugin : public ScriptFixture {
protected:
    std::string Register(const std::string& path)
    {
        return Evaluate("application.registerNativePlugin('" + path + "')");
    }
};

TEST_F(NativePlugin, IsCalledFromLuaAndCallsTwins)
{
    ASSERT_EQ(Register(CURRENT_PLUGIN), "true");
    Expect({
        {"sample.kAnswer, sample.kName", "42,sample"},
        {"sample.echo(1.5, 'text', false, nil, me, {})", "1.5,text,false,nil,handle,nil"},
        {"sample.call('math.vectorAdd', 1, 2, 3, '10 ', '20x')", "11,2,3"},
        {"sample.call('string.upper', 1e10)", "1E+10"},
        {"sample.call('string.encodeBase64', '4d61', 0)", "TWE="},
        {"sample.call('user.isLocal', sample.call('application.getCurrentUser'))", "true"},
        {"sample.call('user.isLocal', 1)", "false"},
        {"sample.call('system.getLanguage')", "missing"}, // hidden
        {"sample.call('math.nothing')", "missing"},
    });
}

TEST_F(NativePlugin, ThatTheGameFileNamesIsLoadedAtEveryStart)
{
    const std::string library = NativePlugins::GetLibraryPath(game->GetPluginFolder(), "Sample").CStr();
    WriteBytes(library, ReadBytes(CURRENT_PLUGIN));
    const Authoring::GameWriter file{.name = "Extended", .nativePlugins = {"Sample"}};
    WriteText(home / file.GetPath(), file.Build());
    game = kernel.GetGameFactory()->CreateGame(file.name);

    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(game->Start());
        EXPECT_EQ(RunScript("probe.trace(sample.call('math.abs', -3))"), "3");
        game->Stop();
    }
    EXPECT_TRUE(NativePlugins::GetLibraryPath(game->GetPluginFolder(), "../Sample").IsEmpty());
}

TEST_F(NativePlugin, OfAnotherVersionOrNoLibraryAtAllIsRefused)
{
    WriteText(home / "text.so", "no library");
    for (const std::string& path : {std::string(FUTURE_PLUGIN), home / "text.so", home / "missing.so"}) {
        log.Clear();
        EXPECT_EQ(Register(path), "false");
        EXPECT_THAT(log.Problems(), testing::ElementsAre(testing::HasSubstr(path)));
    }
    EXPECT_EQ(Evaluate("sample"), "nil");
}

TEST(NativeStringRing, KeepsRecentTextsWhileItWrapsAndRefusesOneThatIsTooLarge)
{
    constexpr size_t kRingSize = 512 * 1024;
    std::string previous = "first";
    const char* previousCopy = VZRX::CopyBytesToPool(previous);
    for (char letter = 'a'; letter <= 'z'; ++letter) {
        const std::string text(kRingSize / 5, letter);
        const char* copy = VZRX::CopyBytesToPool(text);
        ASSERT_TRUE(copy == text && previousCopy == previous) << letter;
        previous = text;
        previousCopy = copy;
    }

    LogCapture log;
    EXPECT_NE(VZRX::CopyBytesToPool(std::string(kRingSize - 1, 'x')), nullptr);
    EXPECT_EQ(VZRX::CopyBytesToPool(std::string(kRingSize, 'x')), nullptr);
    EXPECT_EQ(log.Problems().size(), 1u);
}

} // namespace
} // namespace Corvane::Testing
