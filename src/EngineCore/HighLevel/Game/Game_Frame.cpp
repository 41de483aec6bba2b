#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Object/Object.h"

#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Movie/MOVPlayer.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "EngineCore/LowLevel/Video/VIDDevice.h"

namespace Corvane::EngineCore {

namespace {

// Off the list before it is acted on, since a handler may add to the list meanwhile.
uint32_t TakeLast(Array<uint32_t>& ids)
{
    const uint32_t id = ids.GetLast();
    ids.RemoveLast();
    return id;
}

} // namespace

bool Game::RunOneFrame()
{
    if (m_restartRequested) {
        Stop();
        // The restarted game's scripts begin anew, as in a new run: what the old ones held is given back, and their
        // failures are told again.
        m_stack.Reset();
        Start();
        m_restartRequested = false;
    }
    if (m_quitRequested) {
        Stop();
        m_quitRequested = false;
        m_hooks.quit(*this);
        return true;
    }
    Kernel& kernel = Kernel::GetInstance();
    if (kernel.WillShutdown())
        return true;

    kernel.GetINPDevice()->Update();
    if (VIDDevice* video = kernel.GetVIDDevice())
        video->Update();
    if (IsOverlayMoviePlaying() && m_overlayMovie && m_overlayMovie->GetPlaybackProgress() >= 1.0f)
        StopOverlayMovie();

    kernel.SetCurrentGame(this);
    if (m_frameCount != 0) {
        SendSessionEvents(m_joinedUsers, "onUserEnterSession");
        SendSessionEvents(m_leftUsers, "onUserLeaveSession");
        SendScenePresenceEvents();
    }
    if (HUDTree* tree = GetCurrentPlayer() ? GetCurrentPlayer()->GetHUDTree() : nullptr)
        IsOverlayMoviePlaying() ? tree->SetCursorShape(HUDCursorShape::Default) : tree->UpdateFromInput();
    m_messages.Update(m_clock.GetFrameTime());
    bool succeeded = true;
    {
        const AIStack::Frame scripts(m_stack);
        m_messages.DispatchMessages();
        succeeded = StepCurrentUser();
    }
    if (!kernel.WillShutdown())
        FinishFrame();

    ++m_frameCount;
    kernel.SetCurrentGame(nullptr);
    return succeeded;
}

// A handler may stop the game at any point.
bool Game::StepCurrentUser()
{
    const Ref<GamePlayer> player = GetCurrentPlayer();
    if (!player)
        return true;
    if (m_preloadingScene)
        m_preloadingScene->PreloadNextResource();

    const bool succeeded = !IsRunning() || player->GetAIController().Update();
    if (const Ref<Scene> scene = m_currentScene; scene && IsRunning())
        scene->RunOneFrame(m_clock.GetFrameTime());
    if (HUDTree* tree = player->GetHUDTree(); tree && IsRunning())
        tree->Update(m_clock.GetFrameTime());
    return succeeded;
}

// The listener stands where the current user's camera does.
void Game::UpdateSound()
{
    SNDDevice* sound = Kernel::GetInstance().GetSNDDevice();
    if (!sound)
        return;
    SNDListener listener;
    const GamePlayer* player = GetCurrentPlayer();
    if (const Object* camera = player ? player->GetCamera() : nullptr) {
        const Transform& transform = camera->GetTransform();
        listener = {transform.GetTranslation(Space::Global), transform.GetDirection(Space::Global),
                    transform.GetYAxis(Space::Global)};
    }
    sound->Update(listener);
}

void Game::FinishFrame()
{
    UpdateSound();
    if (MOVPlayer* player = MOVContext::Get().player)
        player->Update();

    while (!m_pendingDestructions.IsEmpty())
        DestroyRuntimeObject(TakeLast(m_pendingDestructions), false, true);

    if (m_pendingUnloads.IsEmpty())
        return m_stack.CollectGarbage(false);
    while (!m_pendingUnloads.IsEmpty()) {
        if (Scene* scene = GetReferencedScene(TakeLast(m_pendingUnloads)); scene && scene != m_currentScene)
            UnloadScene(*scene);
    }
    m_stack.Reset();
}

} // namespace Corvane::EngineCore
