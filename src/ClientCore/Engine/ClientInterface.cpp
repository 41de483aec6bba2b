#include "ClientCore/Engine/ClientInterface.h"

#include "ClientCore/Engine/ClientEngine.h"
#include "ClientCore/Engine/OptionsManager.h"
#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/Game/StopRequest.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"

namespace Corvane::ClientCore {

namespace {

constexpr uint8_t kMouseButton = 0;

// Only an engine that has started. No static owner, whose destructor would run after the graphics context has gone.
ClientEngine* engine = nullptr;

Game* GetFirstGame()
{
    const GameFactory* factory = engine ? Kernel::GetInstance().GetGameFactory() : nullptr;
    return factory && !factory->GetGames().empty() ? factory->GetGames().front() : nullptr;
}

INPDevice* GetInput()
{
    return engine ? Kernel::GetInstance().GetINPDevice() : nullptr;
}

HUDTree* GetLocalUserHUD()
{
    const Game* game = GetFirstGame();
    const GamePlayer* player = game ? game->GetPlayer(engine->GetGameManager().GetLocalUserID()) : nullptr;
    return player ? player->GetHUDTree() : nullptr;
}

HUDElement* GetFocusedElement()
{
    const HUDTree* tree = GetLocalUserHUD();
    return tree ? tree->GetFocusedElement() : nullptr;
}

} // namespace

bool ClientEngine_Create(const char* homeFolder)
{
    Owned<ClientEngine> created = MakeOwned<ClientEngine>();
    if (!created)
        return false;
    created->SetHomeDirectory(homeFolder);
    if (!created->Init())
        return false;
    engine = created.release();
    return true;
}

void ClientEngine_StartUp(const char* startUpPack, const char* applicationPack, const char* configuration)
{
    if (engine)
        engine->StartUp(startUpPack, applicationPack, configuration);
}

bool ClientEngine_RunOneFrame()
{
    StopRequest::NoteHostLooked();
    return engine && engine->RunOneFrame();
}

bool ClientEngine_ShouldQuit()
{
    const Game* game = GetFirstGame();
    return StopRequest::IsRaised() || (engine && engine->HasQuit()) ||
           (game && !game->IsRunning() && !game->IsPaused());
}

const char* ClientEngine_GetFailure()
{
    return engine ? engine->GetFailure().CStr() : "";
}

const char* ClientEngine_GetAwaitedPack()
{
    return engine ? engine->GetAwaitedPack() : "";
}

float ClientEngine_GetAwaitedPackStatus()
{
    return engine ? engine->GetAwaitedPackStatus() : -1.0f;
}

void ClientEngine_Pause(bool paused)
{
    if (Game* game = GetFirstGame())
        paused ? game->Pause() : game->Resume();
}

void ClientEngine_RequestStop()
{
    StopRequest::Raise();
}

void ClientEngine_SetStopLookout(void (*lookout)(void* userData), void* userData, int descriptor)
{
    StopRequest::SetLookout({lookout, userData}, descriptor);
}

// The game says farewell while the request still holds, so that it cannot hold the end up either.
void ClientEngine_Shutdown()
{
    Memory::Free(engine);
    StopRequest::Clear();
    StopRequest::SetLookout({}, -1);
}

void ClientEngine_SetSurface(void* window, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    if (engine)
        engine->SetSurface(window, left, top, right, bottom);
}

void ClientEngine_SetFullscreen(bool fullscreen)
{
    if (engine)
        engine->SetFullscreen(fullscreen);
}

void ClientEngine_SetViewportRotation(uint32_t code)
{
    if (engine)
        engine->SetViewportRotation(code);
}

uint32_t ClientEngine_GetViewportRotation()
{
    return engine ? engine->GetOptionsManager().GetStored().rotationCode : 0;
}

void ClientEngine_SetPlayerMode(PlayerMode mode)
{
    if (engine)
        engine->SetPlayerMode(mode);
}

void ClientEngine_SetFixedFrameRate(uint32_t framesPerSecond)
{
    Kernel::GetInstance().SetFixedFrameTime(framesPerSecond != 0 ? 1.0 / framesPerSecond : 0.0);
}

void ClientEngine_SetLogCallbacks(Log::Callback message, Log::Callback warning, Log::Callback error)
{
    Log::SetMessageCallback(message);
    Log::SetWarningCallback(warning);
    Log::SetErrorCallback(error);
}

void ClientEngine_SetOpenURLCallback(OpenURLCallback callback, void* userData)
{
    if (engine)
        engine->GetNetworkManager().SetOpenURLCallback({callback, userData});
}

void ClientEngine_SetNetworkWakeUpCallback(void (*callback)(void*), void* userData)
{
    if (engine)
        engine->GetNetworkManager().SetWakeUpCallback({callback, userData});
}

void ClientEngine_SetPlayMovieCallback(bool (*callback)(const char*, void*), void* userData)
{
    if (engine)
        engine->SetPlayMovieCallback({callback, userData});
}

void ClientEngine_SetStopMovieCallback(void (*callback)(void*), void* userData)
{
    if (engine)
        engine->SetStopMovieCallback({callback, userData});
}

bool ClientEngine_RegisterNativeHandler(const char* model, const char* handlerName, NativeHandler handler,
                                        void* userData)
{
    return engine && engine->GetGameManager().RegisterNativeHandler(model, handlerName, {handler, userData});
}

bool ClientEngine_PostAIEvent(const char* model, const char* handlerName, uint8_t argumentCount,
                              const VZRX::AIVariable* arguments)
{
    return engine && engine->GetGameManager().PostAIEvent(model, handlerName, arguments ? argumentCount : 0, arguments);
}

bool ClientEngine_IsMultiTouchEnabled()
{
    return GetInput() && GetInput()->IsMultiTouchEnabled();
}

void ClientEngine_OnMultiTouch(const TouchSlots& touches)
{
    INPDevice* input = GetInput();
    for (uint32_t slot = 0; input && slot < touches.size(); ++slot) {
        const auto& [phase, tapCount, x, y] = touches[slot];
        input->SetTouch(slot, TouchPhase(phase), tapCount, {x, y});
    }
}

void ClientEngine_OnMouseMove(float x, float y)
{
    if (INPDevice* input = GetInput())
        input->PushMouseMove({x, y});
}

void ClientEngine_OnMouseButtonDown()
{
    if (INPDevice* input = GetInput())
        input->PushMouseButtonEvent(kMouseButton, true);
}

void ClientEngine_OnMouseButtonUp()
{
    if (INPDevice* input = GetInput())
        input->PushMouseButtonEvent(kMouseButton, false);
}

void ClientEngine_OnAcceleration(float x, float y, float z)
{
    if (INPDevice* input = GetInput())
        input->SetAcceleration({x, y, z});
}

void ClientEngine_OnMouseWheel(float step)
{
    if (INPDevice* input = GetInput())
        input->PushMouseWheel(step);
}

void ClientEngine_OnKeyboardKey(uint8_t key, bool down, uint16_t character)
{
    if (INPDevice* input = GetInput())
        input->PushKeyboardEvent({int16_t(character), key, down});
}

bool ClientEngine_IsVirtualKeyboardNeeded()
{
    const HUDTree* tree = GetLocalUserHUD();
    return tree && tree->HasFocusedEditComponent();
}

const char* ClientEngine_GetFocusedEditText()
{
    const HUDElement* focused = GetFocusedElement();
    return focused ? focused->GetText().CStr() : "";
}

void ClientEngine_SetFocusedEditText(const char* text)
{
    if (HUDElement* focused = GetFocusedElement())
        focused->EditSetText(text ? text : "");
}

void ClientEngine_ClearHUDFocus()
{
    if (HUDTree* tree = GetLocalUserHUD())
        tree->SetFocus(nullptr);
}

void ClientEngine_OnMovieFinished()
{
    if (Game* game = GetFirstGame())
        game->StopOverlayMovie();
}

} // namespace Corvane::ClientCore
