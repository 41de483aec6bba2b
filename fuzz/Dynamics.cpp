// Bodies, joints and the dynamics world driven by script calls with numbers from the input. The input is lines of text:
//
//     dynamics.addForce h2 n1e30 n-0 nnan k0
//     frame n0.5 ninf n-1
//
// a function of the packages `dynamics`, the physics rows of `scene` or the transform rows of `object`, then its
// arguments: n a number (as strtod reads it, so also nan and inf), k the same for a constant or a count, h one of the
// handles below by number, s a string (its bytes up to the next blank), b a boolean, and - nil. A name that is no such
// function calls the one that its hash picks. A `frame` line ends a run of calls; each of its numbers, or 1/60 when it
// has none, is the elapsed time of one frame that follows.
//
// Each input plays in a new game whose user stands in a scene with a static box collider, a sphere, a box, a capsule
// and a composite body, all moving and colliding, joined by joints of every kind. Each run of calls is one handler,
// each call in its own pcall, and its handles are found again by tag, so that an object that the input destroyed is
// nil for the next run. The handle "dead" is an object that the run's own first lines made and destroyed, and "gone"
// one that the set-up joined to two bodies, kept in a variable and destroyed before the first frame.
#include "EngineCore/HighLevel/AI/AIController.h"
#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshGenerator.h"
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

constexpr size_t kMaxRuns = 8;
constexpr size_t kMaxCallsPerRun = 32;
constexpr size_t kMaxArguments = 12;
constexpr size_t kMaxFramesPerRun = 4;
constexpr float kDefaultFrame = 1.0f / 60.0f;
// A script may shorten the step down to a microsecond, when one second of frame would be a million steps.
constexpr float kMaxStepsPerFrame = 64;

constexpr const char* kSetUp = R"(local s = application.getCurrentUserScene()
local function body(tag, x, y, z)
    local o = scene.createRuntimeObject(s, "")
    scene.setRuntimeObjectTag(s, o, tag)
    object.setTranslation(o, x, y, z, object.kGlobalSpace)
    return o
end
local a, b, c, d = body("sphere", 0, 2, 0), body("box", 1.5, 2, 0), body("capsule", -1.5, 2, 0), body("composite", 0, 4, 1.5)
dynamics.createSphereBody(a, 0.5)
dynamics.createBoxBody(b, 1, 0.5, 2)
dynamics.createCapsuleBody(c, 0.25, 1, dynamics.kAxisX)
dynamics.createCompositeBody(d)
dynamics.addCompositeBodySphereGeometry(d, 0.5, -1, 0, 0)
dynamics.addCompositeBodyBoxGeometry(d, 1, 1, 1, 1, 0, 0)
dynamics.addCompositeBodyCapsuleGeometry(d, 0.2, 1, dynamics.kAxisZ, 0, 1, 0)
dynamics.finalizeCompositeBody(d)
for _, o in ipairs({a, b, c, d}) do
    dynamics.enableDynamics(o, true)
    dynamics.enableCollisions(o, true)
end
dynamics.createBallJoint(a, b, "ball")
dynamics.createHingeJoint(b, c, "hinge")
dynamics.createHinge2Joint(d, a, "hinge2")
dynamics.createSliderJoint(c, nil, "slider")
dynamics.createUniversalJoint(d, b, "universal")
local gone = body("gone", 0, 6, 0)
dynamics.createSphereBody(gone, 0.5)
dynamics.createHingeJoint(a, gone, "gone")
dynamics.createBallJoint(gone, b, "ball")
this.gone(gone)
scene.destroyRuntimeObject(s, gone)
)";

// What each handle number stands for.
constexpr const char* kPrelude = R"(local s = application.getCurrentUserScene()
local dead = scene.createRuntimeObject(s, "")
dynamics.createSphereBody(dead, 1)
scene.destroyRuntimeObject(s, dead)
local function t(tag) return scene.getTaggedObject(s, tag) end
local handles = {s, t("sphere"), t("box"), t("capsule"), t("composite"), t("floor"), dead, this.gone(),
                 application.getCurrentUser()}
)";
constexpr size_t kHandleCount = 9;

struct Function {
    std::string package;
    std::string name;
};

bool IsPhysicsRow(std::string_view package, std::string_view name)
{
    const auto has = [&](std::initializer_list<std::string_view> parts) {
        for (std::string_view part : parts) {
            if (name.find(part) != std::string_view::npos)
                return true;
        }
        return false;
    };
    if (package == "dynamics")
        return true;
    if (package == "scene")
        return has({"Dynamics", "Hit", "launchRay", "RuntimeObject"});
    if (package == "object")
        return has({"ranslat", "otat", "cale", "lookAt", "Parent"});
    return false;
}

std::vector<Function> ListFunctions()
{
    std::vector<Function> functions;
    for (const ScriptAPIPackage* package : Corvane::Fuzzing::StartKernel().GetScriptAPI()->GetPackages()) {
        for (const ScriptAPIFunction& function : package->GetFunctions()) {
            if (function.function && IsPhysicsRow(package->GetName(), function.name))
                functions.push_back({package->GetName(), function.name});
        }
    }
    if (functions.empty())
        std::abort(); // nothing could be called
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

double ReadNumber(std::string_view text)
{
    return std::strtod(std::string(text).c_str(), nullptr);
}

// Lua reads its numbers as doubles, so 1e300 reaches the binding as it stands.
std::string NumberLiteral(double value)
{
    if (std::isnan(value))
        return "(0/0)";
    if (std::isinf(value))
        return value > 0 ? "(1/0)" : "(-1/0)";
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", value);
    return std::string("(") + text + ")";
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
    case 'n':
    case 'k': return NumberLiteral(ReadNumber(payload));
    case 's': return StringLiteral(payload);
    case 'b': return payload == "1" ? "true" : "false";
    case 'h':
        return "handles[" + std::to_string(std::strtoul(std::string(payload).c_str(), nullptr, 10) % kHandleCount + 1) +
               "]";
    default: return "nil";
    }
}

std::vector<std::string_view> SplitBlanks(std::string_view line)
{
    std::vector<std::string_view> tokens;
    while (!line.empty()) {
        const size_t blank = std::min(line.find(' '), line.size());
        if (blank > 0)
            tokens.push_back(line.substr(0, blank));
        line.remove_prefix(std::min(blank + 1, line.size()));
    }
    return tokens;
}

struct Run {
    std::string handler = kPrelude;
    size_t calls = 0;
    std::vector<float> frames;
};

std::vector<Run> ReadRuns(std::string_view input)
{
    std::vector<Run> runs(1);
    while (!input.empty()) {
        const size_t end = std::min(input.find('\n'), input.size());
        const std::vector<std::string_view> tokens = SplitBlanks(input.substr(0, end));
        input.remove_prefix(std::min(end + 1, input.size()));
        if (tokens.empty())
            continue;
        Run& run = runs.back();
        if (tokens[0] == "frame") {
            for (size_t i = 1; i < tokens.size() && run.frames.size() < kMaxFramesPerRun; ++i)
                run.frames.push_back(float(ReadNumber(tokens[i].substr(1))));
            if (run.frames.empty())
                run.frames.push_back(kDefaultFrame);
            if (runs.size() == kMaxRuns)
                break;
            runs.emplace_back();
            continue;
        }
        if (run.calls == kMaxCallsPerRun)
            continue;
        const Function& function = FindFunction(tokens[0]);
        std::string call = "pcall(" + function.package + "." + function.name;
        for (size_t i = 1; i < tokens.size() && i <= kMaxArguments; ++i)
            call += ", " + Argument(tokens[i]);
        run.handler += call + ")\n";
        ++run.calls;
    }
    if (runs.back().frames.empty())
        runs.back().frames.push_back(kDefaultFrame);
    return runs;
}

// A box of 40 x 1 x 40 whose top is at y = 0.
void AddFloor(Scene& scene)
{
    const Ref<Object> floor =
        Kernel::GetInstance().GetObjectFactory()->CreateObject({ObjectType::Shape, ObjectType::Collider});
    const Ref<GFXMesh> mesh = Resource::GetFactory().CreateTemporaryResource<GFXMesh>();
    if (!floor || !mesh)
        std::abort();
    GFXMeshGenerator::GetInstance().GenerateBox(*mesh->AddSubset(), {40, 1, 40}, {0, -0.5f, 0});
    mesh->UpdateBoundingVolumes();
    floor->GetAttributes<ObjectShapeAttributes>()->SetMesh(mesh);
    if (!scene.AddObject(*floor) || !scene.SetObjectTag("floor", floor->GetID()))
        std::abort();
}

void Play(const std::vector<Run>& runs)
{
    Kernel& kernel = Corvane::Fuzzing::StartKernel();
    static uint64_t count = 0;
    const std::string name = "Bodies" + std::to_string(++count);

    AIModelWriter writer = AIModelWriter(name).Object("gone").Handler("onSetUp", kSetUp);
    for (size_t i = 0; i < runs.size(); ++i)
        writer.Handler("onRun" + std::to_string(i), runs[i].handler);
    for (const auto& [path, content] : writer.Build()) {
        std::filesystem::create_directories((Home() / path).parent_path());
        Corvane::Fuzzing::WriteFile(Home() / path, {reinterpret_cast<const uint8_t*>(content.data()), content.size()});
    }

    {
        const Ref<Game> game = Corvane::Fuzzing::StartGame();
        Scene* scene = game->AddReferencedScene("Level");
        if (!scene)
            std::abort();
        game->SetCurrentUserScene(scene);
        AddFloor(*scene);
        const Ref<AIModel> model = Resource::GetFactory().GetResource<AIModel>(name);
        if (!model)
            std::abort(); // a handler did not compile
        AIInstance* instance = game->GetCurrentPlayer()->GetAIController().AddAIInstance(model);
        if (!instance)
            std::abort();
        const auto call = [&](const std::string& handler) {
            kernel.SetCurrentGame(game);
            (void)instance->CallHandler(handler);
            kernel.SetCurrentGame(nullptr);
        };
        call("onSetUp");
        for (size_t i = 0; i < runs.size() && game->IsRunning(); ++i) {
            call("onRun" + std::to_string(i));
            for (float frame : runs[i].frames) {
                const float longest = kMaxStepsPerFrame * scene->GetDynamicsManager().GetTimeStep();
                game->GetClock().SetFrameTime(frame > longest ? longest : frame);
                (void)game->RunOneFrame();
            }
        }
        game->Stop();
    }
    Resource::GetFactory().CollectGarbage();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Corvane::Fuzzing::PrepareHome();
    const Corvane::Fuzzing::HomeScope scope;
    Play(ReadRuns({reinterpret_cast<const char*>(data), size}));
    return 0;
}
