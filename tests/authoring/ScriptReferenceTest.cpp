#include "authoring/ScriptReference.h"
#include "EngineCore/HighLevel/AI/AIBuiltInHandlers.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "support/TestData.h"

#include <gmock/gmock.h>

namespace Corvane::Authoring {
namespace {

using namespace EngineCore;

TEST(ScriptReference, ListsEveryFunctionWithItsArgumentsAndResultsAndEveryConstantWithItsValue)
{
    static constexpr ScriptAPIFunction kFunctions[] = {
        {"rotate", nullptr, "", "hObject, nX, nY, nZ, kSpace"},
        {"getName", nullptr, "sName", "hObject", "Either | or."},
        {"old", nullptr, "bYes", "...", "", true},
    };
    static constexpr ScriptAPIConstant kConstants[] = {
        {"kLocal", 1.5f}, {"kHuge", 16777216.0f}, {"kName", "a b"},
        {"kNothing", {}}, {nullptr, 3.0f},        {"kGone", 0.1f, true},
    };
    static constexpr ScriptAPIPackage kThing("thing", kFunctions, kConstants);
    static constexpr ScriptAPIPackage kEmpty("empty");
    static constexpr const ScriptAPIPackage* kPackages[] = {&kEmpty, &kThing};

    const std::string reference = WriteScriptReference(kPackages);
    const size_t start = reference.find("\nPackages:");
    ASSERT_NE(start, std::string::npos);
    EXPECT_EQ(reference.substr(start), R"(
Packages: [empty](#empty) [thing](#thing)

## empty

No functions or constants yet.

## thing

| function | arguments | results | |
|---|---|---|---|
| `thing.rotate` | `hObject, nX, nY, nZ, kSpace` |  |  |
| `thing.getName` | `hObject` | `sName` | Either \| or. |
| `thing.old` | `...` | `bYes` | *deprecated or internal* |

| constant | value | |
|---|---|---|
| `thing.kLocal` | 1.5 |  |
| `thing.kHuge` | 16777216 |  |
| `thing.kName` | `"a b"` |  |
| `thing.kNothing` | nil |  |
| `thing.kGone` | 0.1 | *deprecated or internal* |
)");
}

// A row that changes without the reference fails here, and so in CI.
TEST(ScriptReference, TheOneInDocsIsThatOfTheEnginesPackages)
{
    const AIScriptAPI api;
    const std::string expected = WriteScriptReference(api.GetPackages());
    const std::string stored = Testing::ReadText(Testing::SourcePath("docs/ScriptAPI.md"));
    for (const ScriptAPIPackage* package : api.GetPackages()) {
        for (const ScriptAPIFunction& function : package->GetFunctions())
            EXPECT_THAT(expected,
                        testing::HasSubstr(std::string("`") + package->GetName() + '.' + function.name + '`'));
    }
    // The handlers that the engine calls, from the table by which it tells them from the game's own.
    for (const EngineCore::AIBuiltInHandler& handler : EngineCore::kAIBuiltInHandlers)
        EXPECT_THAT(expected, testing::HasSubstr("| `" + std::string(handler.name) + "` |"));
    if (stored != expected)
        FAIL() << "docs/ScriptAPI.md does not match the script packages' rows. Write it anew with\n"
               << "    cmake --build build --target script-reference\n"
               << "and commit it.";
}

} // namespace
} // namespace Corvane::Authoring
