// Plays a pack through the client's entry functions, on the graphics context that is current: what the player does,
// for programs that want to look at the engine between two frames.
#pragma once

#include "EngineCore/LowLevel/Platform/Platform.h"

#include <filesystem>

namespace Corvane::Authoring {

class HeadlessClient {
public:
    // The pack is a file, or an address that starts with http://.
    HeadlessClient(const std::filesystem::path& pack, const std::filesystem::path& home,
                   EngineCore::Platform::ScreenSize size);
    HeadlessClient(const HeadlessClient&) = delete;
    HeadlessClient& operator=(const HeadlessClient&) = delete;
    ~HeadlessClient();

    // The first call also waits for the pack. False when there is no game to run.
    bool RunFrame();
};

} // namespace Corvane::Authoring
