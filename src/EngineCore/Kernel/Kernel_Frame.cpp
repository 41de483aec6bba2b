#include "EngineCore/Kernel/KernelServices.h"

#include "EngineCore/HighLevel/Game/StopRequest.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"

namespace Corvane::EngineCore {

namespace {

void RenderOverlayMovie(Renderer& renderer, const Game& game)
{
    GFXDevice& device = renderer.GetDevice();
    if (!device.BeginFrame(false))
        return;
    MoviePicture picture;
    if (MOVMovie* movie = game.GetOverlayMovie())
        picture = {movie->GetTexture(), movie->GetFrameWidth(), movie->GetFrameHeight()};
    renderer.RenderOverlayMovie(picture);
    device.EndFrame();
}

void RenderCurrentScene(Renderer& renderer, const Game& game)
{
    GamePlayer* player = game.GetCurrentPlayer();
    if (player) {
        player->ApplyCameraToScene();
        renderer.GetHUDManager().AddTree(player->GetHUDTree());
    }

    const auto getFloat = [&](GameOption option) { return std::bit_cast<float>(game.GetOption(option)); };
    renderer.RenderStereoscopicFrame(player ? game.GetCurrentUserScene() : nullptr,
                                     getFloat(GameOption::Stereoscopic3DSeparation),
                                     getFloat(GameOption::Stereoscopic3DConvergence),
                                     StereoMode(uint8_t(game.GetOption(GameOption::Stereoscopic3DMode))), true);
}

} // namespace

void Kernel::SetWillShutdown()
{
    if (!m_files.willShutdown)
        StopRequest::BeginFarewell();
    m_files.willShutdown = true;
}

bool Kernel::RunOneFrame()
{
    if (!m_initialized)
        return false;
    if (SteppedClock* clock = m_services.fixedClock.get())
        clock->Step();
    GetTimer()->Update();
    GetFileManager()->Update();
    GetLocationManager()->Update();

    // By index, since a frame may create or release games.
    bool succeeded = true;
    const GameFactory* factory = GetGameFactory();
    for (size_t i = 0; factory && i < factory->GetGames().size(); ++i) {
        const Ref<Game> game = factory->GetGames()[i];
        if (!game->IsRunning())
            continue;
        succeeded &= game->RunOneFrame();
        SetCurrentGame(game);
        Render(true);
        SetCurrentGame(nullptr);
    }
    // A line that a frame repeated is counted in the log by the frame's end, not only when another line comes.
    Log::EndFrame();
    return succeeded;
}

void Kernel::Render(bool preSync)
{
    if (!m_initialized || WillShutdown())
        return;
    m_renderFailed = false;

    if (!GetMainRenderTarget())
        return Log::Warning(LogCategory::Rendering, "Kernel::Render ( ) failed : main render target not set");
    Renderer* renderer = GetMainRenderer();
    if (!renderer)
        return Log::Warning(LogCategory::Rendering, "Kernel::Render ( ) failed : main renderer not set");
    GFXDevice* device = GetGFXDevice();
    if (!device || !device->IsInitialized())
        return;

    const Ref<GFXRenderTarget> previousTarget = device->GetRenderTarget();
    // The engine throws nothing, but a driver may.
    try {
        if (ResourceFactory* resources = GetResourceFactory())
            resources->CollectGarbage();
        device->SetRenderTarget(GetMainRenderTarget());
        if (preSync)
            AdvanceClocks();
        RenderContent(*renderer);
        if (!preSync)
            AdvanceClocks();
    } catch (...) {
        RecoverFromRenderFault(*renderer);
    }
    // A frame that ended early, or broke off, would keep the trees that it collected for the next one.
    renderer->GetHUDManager().Clear();
    device->SetRenderTarget(previousTarget);
}

void Kernel::AdvanceClocks()
{
    GetGFXDevice()->UpdateTime();
    if (Game* game = GetCurrentGame())
        game->UpdateFrameTime();
}

void Kernel::RenderContent(Renderer& renderer)
{
    const Game* game = GetCurrentGame();
    if (!game)
        renderer.RenderFrame(m_defaultScene, true);
    else if (game->IsOverlayMoviePlaying())
        RenderOverlayMovie(renderer, *game);
    else if (game->GetOption(GameOption::RenderingEnabled) != 0)
        RenderCurrentScene(renderer, *game);
}

// Falls back to the plainest rendering, in the hope that the driver copes with that.
void Kernel::RecoverFromRenderFault(Renderer& renderer)
{
    Log::Warning(LogCategory::Debug, "Unhandled exception during render... please update your drivers.");
    GFXDevice& device = *GetGFXDevice();
    DeviceOptions& options = device.GetOptions();
    options.useVertexPrograms = options.useFragmentPrograms = !device.GetCapabilities().fixedFunctionPipeline;
    renderer.GetShadowManager().SetEnabled(false);
    m_renderFailed = true;
}

} // namespace Corvane::EngineCore
