// Packs of small games, each with one user AI model named "Main".
#pragma once

#include "authoring/AIModelWriter.h"
#include "authoring/GameWriter.h"
#include "authoring/PackWriter.h"

namespace Corvane::Testing {

inline Authoring::AIModelWriter MainModel()
{
    return Authoring::AIModelWriter("Main");
}

inline Authoring::PackWriter MakeGamePack(const Authoring::AIModelWriter& model,
                                          Authoring::GameWriter game = {.name = "Test"})
{
    game.userAIModels = {model.GetName()};
    Authoring::PackWriter pack;
    pack.Add(game.GetPath(), game.Build());
    model.AddTo(pack);
    return pack;
}

// Launches the pack that it is told about.
inline Authoring::PackWriter MakeStartUpPack()
{
    return MakeGamePack(Authoring::AIModelWriter("Launcher").Handler("onInit", R"(
        system.launch(application.getCurrentUserEnvironmentVariable("VZRStartUpOptions.PackURI"),
                      application.getCurrentUserEnvironmentVariable("VZRStartUpOptions.ConfigURI")))"),
                        {.name = "StartUp"});
}

} // namespace Corvane::Testing
