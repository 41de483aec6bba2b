// The life cycle, and what the game keeps loaded.
#include "EngineCore/HighLevel/Game/Game.h"

#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/Game/StopRequest.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "EngineCore/LowLevel/Video/DVProcessor.h"
#include "EngineCore/LowLevel/Video/VIDDevice.h"

namespace Corvane::EngineCore {

namespace {

// Scripts run only for the kernel's current game. A handler that pauses or stops its game must find it current still.
class CurrentGameScope {
public:
    explicit CurrentGameScope(Game& game) { Kernel::GetInstance().SetCurrentGame(&game); }
    ~CurrentGameScope() { Kernel::GetInstance().SetCurrentGame(m_previous); }

private:
    const Ref<Game> m_previous = Kernel::GetInstance().GetCurrentGame();
};

template <class T>
void Pin(Array<Ref<T>>& pinned, bool keep, auto isWanted, auto load)
{
    if (!keep) {
        pinned.RemoveIf(isWanted);
    } else if (std::ranges::none_of(pinned, isWanted)) {
        if (Ref<T> loaded = load())
            pinned.Add(std::move(loaded));
    }
}

} // namespace

Game::Game(std::string_view name) : m_name(name)
{
    const Kernel& kernel = Kernel::GetInstance();
    m_manifest.format = kernel.GetResourceFormat();
    m_pluginFolder = kernel.GetHomeDirectory() + "Plugins/";
    if (!kernel.IsPlayerMode())
        m_applicationFolder = kernel.GetHomeDirectory();
    SetDefaultOptions();
    m_stack.SetScriptAPI(kernel.GetScriptAPI());
}

Game::~Game()
{
    Log::MessageF(LogCategory::None, "Average FPS : %f", m_clock.GetAverageFrameRate());
    ReleaseSession();
    if (GameFactory* factory = Kernel::GetInstance().GetGameFactory())
        factory->RemoveGame(*this);
}

void Game::SetApplicationPath(std::string_view path)
{
    m_applicationPath = path;
    m_applicationPath.Replace('\\', '/');
    m_applicationFolder = m_applicationPath.Contains('/') ? m_applicationPath.GetPathPart(false, true) : "./";
}

bool Game::Start()
{
    // The engine throws nothing, but a plug-in may.
    try {
        if (m_state == State::Stopped) {
            Reset();
            if (!RegisterNativePlugins())
                Log::Warning(LogCategory::Game, "Could not register all referenced native plugins !");
            m_currentUserID = m_defaultUserID;
            if (GamePlayer* player = CreatePlayer(m_defaultUserID)) {
                for (const SceneRef& reference : m_scenes.GetValues())
                    reference.scene->Reinit();
                if (HUDTree* tree = player->GetHUDTree())
                    tree->Clear();
                player->GetAIController().ResetAIInstances();
            }
            SuspendCameraProcessor(false);
        }
    } catch (...) {
        Log::Error(LogCategory::Game, "Unhandled exception... engine stopped.");
        return false;
    }
    m_state = State::Running;
    return true;
}

bool Game::RegisterNativePlugins()
{
    bool all = true;
    for (const String& name : m_manifest.nativePlugins) {
        const String path = NativePlugins::GetLibraryPath(m_pluginFolder, name);
        all &= !path.IsEmpty() && m_stack.RegisterNativePluginFile(path);
    }
    return all;
}

void Game::Stop()
{
    if (m_state != State::Stopped) {
        const CurrentGameScope scope(*this);
        const StopRequest::Farewell farewell;
        m_messages.Clear();
        SendApplicationMessage("onApplicationWillQuit");
        m_messages.DispatchMessages();
        if (m_state == State::Paused && !Kernel::GetInstance().IsPlayerMode())
            ResumeSound();
    }
    Reset();
}

void Game::Pause()
{
    if (!IsRunning())
        return;
    const CurrentGameScope scope(*this);
    SendApplicationMessage("onApplicationWillPause");
    m_messages.DispatchMessages();
    m_state = State::Paused;
    if (SNDDevice* sound = Kernel::GetInstance().GetSNDDevice()) {
        sound->Mute(true);
        sound->Suspend(true);
    }
    SuspendCameraProcessor(true);
}

void Game::Resume()
{
    if (m_state == State::Stopped) {
        Start();
        return;
    }
    m_state = State::Running;
    SuspendCameraProcessor(false);
    ResumeSound();
    SendApplicationMessage("onApplicationHasResumed");
}

void Game::SuspendCameraProcessor(bool suspended)
{
    if (DVProcessor* processor = Kernel::GetInstance().GetDVProcessor())
        processor->Suspend(suspended);
}

void Game::ResumeSound()
{
    if (SNDDevice* sound = Kernel::GetInstance().GetSNDDevice()) {
        sound->Suspend(false);
        sound->Mute(false);
    }
}

void Game::Reset()
{
    const CurrentGameScope scope(*this);
    m_messages.Clear();
    if (VIDDevice* video = Kernel::GetInstance().GetVIDDevice())
        video->Reset();
    if (DVProcessor* processor = Kernel::GetInstance().GetDVProcessor()) {
        processor->Suspend(true);
        processor->ClearZones();
    }
    if (SNDDevice* sound = Kernel::GetInstance().GetSNDDevice())
        sound->StopAllActivity();
    ReleaseSession();
    for (const SceneRef& reference : m_scenes.GetValues()) {
        reference.scene->ClearReferencedResources();
        reference.scene->Clear();
    }

    // Last, because the handlers that ran above may have added to them.
    m_pendingDestructions.RemoveAll();
    m_pendingUnloads.RemoveAll();
    m_clock.Reset();
    // A fixed frame time holds from the first frame on.
    if (const double fixedFrameTime = Kernel::GetInstance().GetFixedFrameTime(); fixedFrameTime > 0)
        m_clock.SetFrameTime(float(fixedFrameTime));
    m_state = State::Stopped;
    m_frameCount = 0;
    m_defaultUserID = 0;
}

void Game::ReleaseSession()
{
    StopOverlayMovie();
    DestroyAllPlayers();
    DestroyAllRuntimeObjects();
    m_pinnedModels.RemoveAll();
    m_pinnedResources.RemoveAll();
    m_stack.GetNativePlugins().UnloadAll();
}

// What stays loaded

bool Game::AddUserAIModel(AIModel* model)
{
    return model && m_userAIModels.AddIfNotPresent(model);
}

void Game::RemoveAllUserAIModels()
{
    m_userAIModels.RemoveAll();
}

void Game::SetUserMainObjectModel(ObjectModel* model)
{
    m_userMainObjectModel = model;
}

void Game::SetUserMainCameraModel(ObjectModel* model)
{
    m_userMainCameraModel = model;
}

void Game::ForceModelToStayLoaded(std::string_view name, bool keep)
{
    const auto isWanted = [&](const ObjectModel* model) { return model->GetName() == name; };
    Pin(m_pinnedModels, keep, isWanted,
        [&] { return Kernel::GetInstance().GetObjectModelFactory()->GetObjectModel(name); });
}

void Game::ForceResourceToStayLoaded(Resource::Type type, std::string_view name, bool keep)
{
    const auto isWanted = [&](const Resource* resource) {
        return resource->GetType() == type && resource->GetName() == name;
    };
    Pin(m_pinnedResources, keep, isWanted, [&] { return Resource::GetFactory().GetResource(type, name); });
}

// The overlay movie

bool Game::PlayOverlayMovie(std::string_view name)
{
    if (m_overlayMovieName != name) {
        StopOverlayMovie();
        Ref<MOVMovie> movie = LoadMovieResource(String(name));
        if (movie && movie->Play()) {
            m_overlayMovie = movie;
            m_overlayMovieName = name;
        }
    }
    return IsOverlayMoviePlaying();
}

bool Game::PlayOverlayExternalMovie(std::string_view path)
{
    if (m_overlayMovieName != path) {
        StopOverlayMovie();
        if (m_hooks.playOverlayExternalMovie) {
            if (m_hooks.playOverlayExternalMovie(*this, String(path)))
                m_overlayMovieName = path;
        } else if (Ref<MOVMovie> movie = CreateExternalMovie(String(path));
                   movie && movie->IsFound() && movie->Play()) {
            m_overlayMovie = movie;
            m_overlayMovieName = path;
        }
    }
    return IsOverlayMoviePlaying();
}

void Game::StopOverlayMovie()
{
    m_hooks.stopOverlayExternalMovie(*this);
    if (m_overlayMovie) {
        m_overlayMovie->Stop();
        m_overlayMovie = nullptr;
    }
    m_overlayMovieName.Empty();
}

} // namespace Corvane::EngineCore
