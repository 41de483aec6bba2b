#include "authoring/HeadlessClient.h"

#include "ClientCore/Engine/ClientInterface.h"

#include <thread>

namespace Corvane::Authoring {

using namespace ClientCore;

HeadlessClient::HeadlessClient(const std::filesystem::path& pack, const std::filesystem::path& home,
                               EngineCore::Platform::ScreenSize size)
{
    std::filesystem::create_directories(home);
    ClientEngine_Create(home.c_str());
    ClientEngine_SetSurface(nullptr, 0, 0, size.width, size.height);
    ClientEngine_SetPlayerMode(PlayerMode::Standalone);
    // A pack from a server is launched as the start-up pack, which the client fetches through its cache.
    if (const std::string& address = pack.native(); address.starts_with("http://"))
        ClientEngine_StartUp(address.c_str(), nullptr, nullptr);
    else
        ClientEngine_StartUp(nullptr, ("file://" + std::filesystem::absolute(pack).string()).c_str(), nullptr);
}

HeadlessClient::~HeadlessClient()
{
    ClientEngine_Shutdown();
}

bool HeadlessClient::RunFrame()
{
    constexpr int kMaxIdleTurns = 1000;
    for (int turn = 0; turn < kMaxIdleTurns && !*ClientEngine_GetFailure() && !ClientEngine_ShouldQuit(); ++turn) {
        if (ClientEngine_RunOneFrame())
            return true;
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    return false;
}

} // namespace Corvane::Authoring
