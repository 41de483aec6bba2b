// A user whom the client knows, on this device or across the network. The game manager owns the record.
#pragma once

#include "ClientCore/ClientCore.h"

namespace Corvane::ClientCore {

// A remote user's player is the game's, and is found there under the same identifier.
struct GameUser {
    uint32_t userID = 0;
    uint32_t sceneID = 0;
    bool removeRequested = false; // served in the next frame

    // TODO(network): the voice stream, and OnSoundData.
};

} // namespace Corvane::ClientCore
