// The files that name what a game is made of: game files, AI models and object models. The first byte chooses the
// kind, the rest is the file. A game that loads starts and plays a frame; a model is loaded by its factory.
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "fuzz/FuzzKernel.h"

using namespace Corvane::EngineCore;
using Corvane::Fuzzing::Home;

namespace {

enum class Kind : uint8_t { Game, AIModel, ObjectModel, Count };

void Load(Kernel& kernel, Kind kind, const std::string& name)
{
    switch (kind) {
    case Kind::Game:
        if (const Ref<Game> game = kernel.GetGameFactory()->CreateGame(name); game && game->Start()) {
            game->UpdateFrameTime();
            (void)game->RunOneFrame();
            game->Stop();
        }
        break;
    case Kind::AIModel: (void)Resource::GetFactory().GetResource<AIModel>(name); break;
    default: (void)kernel.GetObjectModelFactory()->GetObjectModel(name); break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Kernel& kernel = Corvane::Fuzzing::PrepareHome();
    if (size == 0)
        return 0;
    const Corvane::Fuzzing::HomeScope scope;
    const auto kind = Kind(data[0] % uint8_t(Kind::Count));
    static uint64_t count = 0;
    const std::string name = "F" + std::to_string(++count);
    std::filesystem::path path;
    switch (kind) {
    case Kind::Game:
        path = Home() / GameFactory::GetFolder() / (name + "." + std::string(GameFactory::GetExtension()));
        break;
    case Kind::AIModel: path = Resource::GetFactory().BuildPath(Resource::Type::AIModel, name).CStr(); break;
    default:
        path =
            Home() / ObjectModelFactory::GetFolder() / (name + "." + std::string(ObjectModelFactory::GetExtension()));
        break;
    }
    std::filesystem::create_directories(path.parent_path());
    Corvane::Fuzzing::WriteFile(path, {data + 1, size - 1});
    Load(kernel, kind, name);
    Resource::GetFactory().CollectGarbage();
    return 0;
}
