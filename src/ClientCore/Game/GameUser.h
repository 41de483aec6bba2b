// A user whom the client knows, on this device or across the network. The game manager owns the record, which moves
// when the users change; main thread only.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Vector3.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Sound/SNDStream.h"

namespace Corvane::ClientCore {

class GameManager;

// A remote user's player is the game's, and is found there under the same identifier whenever it is needed, so that
// nothing dangles when the game restarts or another one is launched.
struct GameUser {
    GameManager* manager = nullptr; // the owner
    uint32_t userID = 0;
    uint32_t sceneID = 0;
    bool removeRequested = false; // served in the next frame
    Array<uint32_t> ids = {};     // released with the user
    // Made by the first voice packet, and decoded into the mix by the sound device's converter thread.
    Owned<SNDStream> voice = {};

    // One packet of this user's voice, in the voice codec's format. A packet of another rate or channel count than
    // the last starts the stream again in the new format. Nothing for an empty one.
    void OnSoundData(const uint8_t* data, uint32_t size, uint16_t rate, uint8_t channelCount);
};

// How loud a remote voice is on each side, from where its source stands relative to the listener. Each gain is
// between 0.2 and 1.0: the first for the side away from the listener's X axis, the second for the side it points to.
struct VoiceGains {
    static constexpr float kLeast = 0.2f;
    static constexpr float kMost = 1.0f;
    static constexpr float kFarthest = 1000.0f;

    float first = 1.0f;
    float second = 1.0f;

    // The reference distance and rolloff are the listener's.
    static VoiceGains Compute(const Vector3& source, const Vector3& listener, const Vector3& listenerXAxis,
                              float referenceDistance, float rolloff);
    // 16.16 fixed point.
    int32_t GetFirstFixed() const;
    int32_t GetSecondFixed() const;
};

} // namespace Corvane::ClientCore
