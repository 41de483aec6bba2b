#include "EngineCore/Kernel/KernelServices.h"

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/LowLevel/Sound/SNDContext.h"

#include <thread>

namespace Corvane::EngineCore {

using namespace std::chrono_literals;

// Hands each lower layer the services that it uses, once all of them exist.
bool Kernel::CreateServices()
{
    Services& services = m_services;
    // Before the first timer, which would otherwise start on the wall clock.
    if (m_fixedFrameTime > 0 && (services.fixedClock = MakeOwned<SteppedClock>({}, m_fixedFrameTime)))
        Clock::Set(services.fixedClock.get());
    services.timer = MakeOwned<Timer>();
    services.objectFactory = MakeOwned<ObjectFactory>();
    services.objectModelFactory = MakeOwned<ObjectModelFactory>();
    services.resourceFactory = MakeOwned<ResourceFactory>();
    if (services.resourceFactory)
        RegisterResourceTypes(*services.resourceFactory);
    services.sceneFactory = MakeOwned<SceneFactory>();
    services.gameFactory = MakeOwned<GameFactory>();
    services.graphicsDevice = MakeOwned<GFXDevice>();
    services.inputDevice = MakeOwned<INPDevice>();

    services.soundDevice = MakeOwned<SNDDevice>(MemoryTag::Sounds);
    services.moviePlayer = MakeOwned<MOVPlayer>();
    if (services.moviePlayer)
        services.moviePlayer->SetStepsWithFrames(m_fixedFrameTime > 0);
    services.videoDevice = MakeOwned<VIDDevice>({}, VIDContext::Get().cameras);
    services.cameraProcessor = MakeOwned<DVProcessor>({}, services.videoDevice.get());
    services.webBrowser = MakeOwned<WEBBrowser>();

    services.particleUpdater = MakeOwned<GFXParticleSystemUpdater>();
    if (services.particleUpdater)
        services.particleUpdater->SetFinishesEachStep(m_fixedFrameTime > 0);

    services.scriptAPI = MakeOwned<AIScriptAPI>(MemoryTag::AI);
    services.nativeAPI = MakeOwned<AINativeAPI>(MemoryTag::AI, GetScriptAPI());

    services.fileManager = MakeOwned<FileManager>();
    services.locationManager = MakeOwned<LocationManager>();
    services.localization = MakeOwned<Localization>();
    services.networkInfos = MakeOwned<NetworkInfos>();
    if (!HasAllServices())
        return false;

    m_files.resourceFactory = GetResourceFactory();
    m_files.fileManager = GetFileManager();

    GFXContext& graphics = GFXContext::Get();
    graphics.device = GetGFXDevice();
    graphics.timer = GetTimer();
    graphics.particleUpdater = GetParticleSystemUpdater();
    graphics.receiveCacheFile = GFXContext::ReceiveFileHook::Bind<&Kernel::ReceiveCacheFile>(*this);
    SNDContext::Get().device = GetSNDDevice();
    SNDContext::Get().receiveCacheFile = SNDContext::ReceiveFileHook::Bind<&Kernel::ReceiveCacheFile>(*this);
    MOVContext::Get().player = services.moviePlayer.get();
    return true;
}

bool Kernel::HasAllServices() const
{
    const Services& services = m_services;
    if (m_fixedFrameTime > 0 && !services.fixedClock)
        return false;
    return services.timer && services.objectFactory && services.objectModelFactory && services.resourceFactory &&
           services.sceneFactory && services.gameFactory && services.graphicsDevice && services.inputDevice &&
           services.soundDevice && services.moviePlayer && services.videoDevice && services.cameraProcessor &&
           services.webBrowser && services.particleUpdater && services.scriptAPI && services.nativeAPI &&
           services.fileManager && services.locationManager && services.localization && services.networkInfos;
}

// Lets go of everything that holds resources, objects or scenes, while their factories are still there.
void Kernel::StopServices()
{
    Services& services = m_services;
    // First, so that the pixel map and the texture of the capture are collected below.
    if (services.videoDevice)
        services.videoDevice->Shutdown();
    if (services.cameraProcessor)
        services.cameraProcessor->Stop();
    while (services.resourceFactory && services.resourceFactory->CollectGarbage() > 0)
        std::this_thread::sleep_for(100ms);

    services.mainRenderer = nullptr;

    SetFaultyAIModel(nullptr);
    SetCurrentGame(nullptr);
    SetMainRenderTarget(nullptr);

    AIInstance::RemoveAllInstances();

    if (services.soundDevice)
        services.soundDevice->Shutdown();

    if (services.graphicsDevice)
        GFXDeviceDestroy(*services.graphicsDevice);

    services.gameFactory = nullptr;
    GFXContext::Get().timer = nullptr;
    services.timer = nullptr;
}

void Kernel::DestroyServices()
{
    Services& services = m_services;
    const auto dump = [](const auto& factory) {
        if (factory)
            factory->Dump();
    };
    dump(services.objectFactory);
    dump(services.objectModelFactory);
    dump(services.resourceFactory);
    dump(services.sceneFactory);

    services.objectFactory = nullptr;
    services.objectModelFactory = nullptr;
    services.resourceFactory = nullptr;
    m_files.resourceFactory = nullptr;
    services.sceneFactory = nullptr;

    services.scriptAPI = nullptr;
    services.nativeAPI = nullptr;

    services.networkInfos = nullptr;
    services.localization = nullptr;
    services.fileManager = nullptr;
    m_files.fileManager = nullptr;
    services.locationManager = nullptr;

    GFXContext& graphics = GFXContext::Get();
    graphics.particleUpdater = nullptr;
    graphics.receiveCacheFile = {};
    services.particleUpdater = nullptr;

    services.webBrowser = nullptr;
    services.cameraProcessor = nullptr;
    services.videoDevice = nullptr;
    MOVContext::Get().player = nullptr;
    services.moviePlayer = nullptr;

    services.inputDevice = nullptr;

    SNDContext::Get() = {};
    services.soundDevice = nullptr;

    // Textures and buffers that are still alive see that the device has gone.
    graphics.device = nullptr;
    services.graphicsDevice = nullptr;

    if (services.fixedClock)
        Clock::Set(nullptr);
    services.fixedClock = nullptr;
}

Timer* Kernel::GetTimer() const
{
    return m_services.timer.get();
}

ObjectFactory* Kernel::GetObjectFactory() const
{
    return m_services.objectFactory.get();
}

ObjectModelFactory* Kernel::GetObjectModelFactory() const
{
    return m_services.objectModelFactory.get();
}

ResourceFactory* Kernel::GetResourceFactory() const
{
    return m_services.resourceFactory.get();
}

SceneFactory* Kernel::GetSceneFactory() const
{
    return m_services.sceneFactory.get();
}

GameFactory* Kernel::GetGameFactory() const
{
    return m_services.gameFactory.get();
}

GFXDevice* Kernel::GetGFXDevice() const
{
    return m_services.graphicsDevice.get();
}

INPDevice* Kernel::GetINPDevice() const
{
    return m_services.inputDevice.get();
}

SNDDevice* Kernel::GetSNDDevice() const
{
    return m_services.soundDevice.get();
}

VIDDevice* Kernel::GetVIDDevice() const
{
    return m_services.videoDevice.get();
}

DVProcessor* Kernel::GetDVProcessor() const
{
    return m_services.cameraProcessor.get();
}

WEBBrowser* Kernel::GetWEBBrowser() const
{
    return m_services.webBrowser.get();
}

GFXParticleSystemUpdater* Kernel::GetParticleSystemUpdater() const
{
    return m_services.particleUpdater.get();
}

AIScriptAPI* Kernel::GetScriptAPI() const
{
    return m_services.scriptAPI.get();
}

AINativeAPI* Kernel::GetNativeAPI() const
{
    return m_services.nativeAPI.get();
}

FileManager* Kernel::GetFileManager() const
{
    return m_services.fileManager.get();
}

LocationManager* Kernel::GetLocationManager() const
{
    return m_services.locationManager.get();
}

Localization* Kernel::GetLocalization() const
{
    return m_services.localization.get();
}

NetworkInfos* Kernel::GetNetworkInfos() const
{
    return m_services.networkInfos.get();
}

Game* Kernel::GetCurrentGame() const
{
    return m_services.currentGame;
}

void Kernel::SetCurrentGame(Game* game)
{
    AIStack::SetCurrent(game ? &game->GetAIStack() : nullptr);
    m_services.currentGame = game;
}

GFXRenderTarget* Kernel::GetMainRenderTarget() const
{
    return m_services.mainRenderTarget;
}

void Kernel::SetMainRenderTarget(GFXRenderTarget* target)
{
    m_services.mainRenderTarget = target;
    GFXContext::Get().mainRenderTarget = target;
}

const Registry<GFXTexture>& Kernel::GetTextures() const
{
    return GFXContext::Get().textures;
}

const Registry<GFXIndexBuffer>& Kernel::GetIndexBuffers() const
{
    return GFXContext::Get().indexBuffers;
}

const Registry<GFXVertexBuffer>& Kernel::GetVertexBuffers() const
{
    return GFXContext::Get().vertexBuffers;
}

AIModel* Kernel::GetFaultyAIModel() const
{
    return m_services.faultyAIModel;
}

void Kernel::SetFaultyAIModel(AIModel* model)
{
    m_services.faultyAIModel = model;
}

Renderer* Kernel::GetMainRenderer()
{
    GFXDevice* device = GetGFXDevice();
    if (!m_services.mainRenderer && device && device->IsInitialized())
        m_services.mainRenderer = Renderer::Create(*device);
    return m_services.mainRenderer.get();
}

} // namespace Corvane::EngineCore
