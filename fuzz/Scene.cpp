// A scene file, with its objects, their attributes and controllers, the scene's managers and its terrain, loaded into
// a running game as its user's scene and played for two frames.
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "fuzz/FuzzKernel.h"

using namespace Corvane::EngineCore;
using Corvane::Fuzzing::Home;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Corvane::Fuzzing::PrepareHome();
    const Corvane::Fuzzing::HomeScope scope;
    static uint64_t count = 0;
    const std::string name = "F" + std::to_string(++count);
    const std::filesystem::path path =
        Home() / SceneFactory::GetFolder() / (name + "." + std::string(SceneFactory::GetExtension()));
    {
        const Ref<Game> game = Corvane::Fuzzing::StartGame();
        Corvane::Fuzzing::WriteFile(path, {data, size});
        Scene* scene = game->AddReferencedScene(name);
        if (scene && scene->Load()) {
            game->SetCurrentUserScene(scene);
            for (int frame = 0; frame < 2; ++frame) {
                game->UpdateFrameTime();
                (void)game->RunOneFrame();
            }
        }
        game->Stop();
    }
    Resource::GetFactory().CollectGarbage();
    return 0;
}
