// The options screen and the about screen are applications like any other. They find the options in their player's
// environment, under names that begin with "VZROption.", and hand changes back through the same variables.
#pragma once

#include "ClientCore/ClientCore.h"

namespace Corvane::EngineCore {
class GamePlayer;
}

namespace Corvane::ClientCore {

class CacheManager;
class OptionsManager;

void PublishOptionVariables(GamePlayer& player, const OptionsManager& options, PlayerMode mode);
// Acts on the requests that the screen has raised since the last frame.
void ReadBackOptionVariables(GamePlayer& player, OptionsManager& options, CacheManager& cache);

} // namespace Corvane::ClientCore
