// Calls of the script API from a handler, with arguments from the input. The input is lines of text:
//
//     object.setTranslation h3 n1.5 n-2 ninf k0
//
// a function, then its arguments: n a number, s a string (its bytes up to the next blank), b a boolean, k a constant
// (an integer), h one of the handles below by number, t a table, and - nil. A name that is no function calls the one
// that its hash picks, so that every change of the input still calls something. Each input plays in a new game whose
// user stands in an empty scene; the calls run in one handler, each in its own pcall, and then one frame passes.
#include "EngineCore/HighLevel/AI/AIController.h"
#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "authoring/AIModelWriter.h"
#include "fuzz/FuzzKernel.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace Corvane::EngineCore;
using Corvane::Authoring::AIModelWriter;
using Corvane::Fuzzing::Home;

namespace {

constexpr size_t kMaxCalls = 32;
constexpr size_t kMaxArguments = 12;

// What each handle number stands for; the handler's first lines make them.
constexpr const char* kPrelude = R"(local s = application.getCurrentUserScene()
local u = application.getCurrentUser()
local o = scene.createRuntimeObject(s, "")
local c = hud.newComponent(u, hud.kComponentTypeLabel, "Label")
local handles = {s, u, o, c, this.x, this.h, xml.getRootElement(this.x), this.l}
)";
constexpr size_t kHandleCount = 8;

struct Function {
    std::string package;
    std::string name;
};

std::vector<Function> ListFunctions()
{
    std::vector<Function> functions;
    for (const ScriptAPIPackage* package : Corvane::Fuzzing::StartKernel().GetScriptAPI()->GetPackages()) {
        for (const ScriptAPIFunction& function : package->GetFunctions()) {
            if (function.function)
                functions.push_back({package->GetName(), function.name});
        }
    }
    return functions;
}

const Function& FindFunction(std::string_view wanted)
{
    static const std::vector<Function> functions = ListFunctions();
    uint32_t hash = 2166136261u;
    for (const char c : wanted)
        hash = (hash ^ uint8_t(c)) * 16777619u;
    for (const Function& function : functions) {
        if (wanted.size() == function.package.size() + 1 + function.name.size() &&
            wanted.starts_with(function.package) && wanted[function.package.size()] == '.' &&
            wanted.ends_with(function.name))
            return function;
    }
    return functions[hash % functions.size()];
}

std::string NumberLiteral(float value)
{
    if (std::isnan(value))
        return "(0/0)";
    if (std::isinf(value))
        return value > 0 ? "(1/0)" : "(-1/0)";
    char text[32];
    std::snprintf(text, sizeof text, "%.9g", double(value));
    return text;
}

std::string StringLiteral(std::string_view bytes)
{
    std::string literal = "\"";
    for (const char c : bytes) {
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\%u", unsigned(uint8_t(c)));
        literal += escaped;
    }
    return literal + "\"";
}

std::string Argument(std::string_view token)
{
    const std::string_view payload = token.substr(1);
    switch (token[0]) {
    case 'n': return NumberLiteral(std::strtof(std::string(payload).c_str(), nullptr));
    case 's': return StringLiteral(payload);
    case 'b': return payload == "1" ? "true" : "false";
    case 'k': return std::to_string(std::strtol(std::string(payload).c_str(), nullptr, 10));
    case 'h':
        return "handles[" + std::to_string(std::strtoul(std::string(payload).c_str(), nullptr, 10) % kHandleCount + 1) +
               "]";
    case 't': return "{1, \"a\", true}";
    default: return "nil";
    }
}

std::string BuildHandler(std::string_view input)
{
    std::string body = kPrelude;
    size_t calls = 0;
    while (!input.empty() && calls < kMaxCalls) {
        const size_t end = std::min(input.find('\n'), input.size());
        std::string_view line = input.substr(0, end);
        input.remove_prefix(std::min(end + 1, input.size()));

        std::vector<std::string_view> tokens;
        while (!line.empty()) {
            const size_t blank = std::min(line.find(' '), line.size());
            if (blank > 0)
                tokens.push_back(line.substr(0, blank));
            line.remove_prefix(std::min(blank + 1, line.size()));
        }
        if (tokens.empty())
            continue;
        const Function& function = FindFunction(tokens[0]);
        std::string call = "pcall(" + function.package + "." + function.name;
        for (size_t i = 1; i < tokens.size() && i <= kMaxArguments; ++i)
            call += ", " + Argument(tokens[i]);
        body += call + ")\n";
        ++calls;
    }
    return body;
}

void Play(const std::string& handler)
{
    Kernel& kernel = Corvane::Fuzzing::StartKernel();
    static uint64_t count = 0;
    const std::string name = "Run" + std::to_string(++count);

    const AIModelWriter writer = AIModelWriter(name).XML("x").HashTable("h").Table("l").Handler("onRun", handler);
    for (const auto& [path, content] : writer.Build()) {
        std::filesystem::create_directories((Home() / path).parent_path());
        Corvane::Fuzzing::WriteFile(Home() / path, {reinterpret_cast<const uint8_t*>(content.data()), content.size()});
    }

    {
        const Ref<Game> game = Corvane::Fuzzing::StartGame();
        Scene* scene = game->AddReferencedScene("Level");
        game->SetCurrentUserScene(scene);
        const Ref<AIModel> model = Resource::GetFactory().GetResource<AIModel>(name);
        if (!model)
            std::abort(); // the handler did not compile
        AIInstance* instance = game->GetCurrentPlayer()->GetAIController().AddAIInstance(model);
        kernel.SetCurrentGame(game);
        if (instance)
            (void)instance->CallHandler("onRun");
        kernel.SetCurrentGame(nullptr);
        // The frame keeps its first time: a script may ask for frames of any length, which the clock would wait for.
        (void)game->RunOneFrame();
        game->Stop();
    }
    Resource::GetFactory().CollectGarbage();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Corvane::Fuzzing::PrepareHome();
    const Corvane::Fuzzing::HomeScope scope;
    Play(BuildHandler({reinterpret_cast<const char*>(data), size}));
    return 0;
}
