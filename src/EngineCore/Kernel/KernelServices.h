// What the kernel owns. Private to the kernel's own sources, so that Kernel.h need not know these classes.
#pragma once

#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/Game/LocationManager.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/HighLevel/Scene/SceneFactory.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "EngineCore/HighLevel/Scripting/Native/AINativeAPI.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/FileManager.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Text/Localization.h"
#include "EngineCore/LowLevel/Core/Timer.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemUpdater.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"
#include "EngineCore/LowLevel/Movie/MOVPlayer.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"
#include "EngineCore/LowLevel/Video/DVProcessor.h"
#include "EngineCore/LowLevel/Video/VIDDevice.h"
#include "EngineCore/LowLevel/Web/WEBBrowser.h"

namespace Corvane::EngineCore {

struct Kernel::Services {
    Owned<SteppedClock> fixedClock; // the clock of every timer, when frames have a fixed time
    Owned<Timer> timer;

    Owned<ObjectFactory> objectFactory;
    Owned<ObjectModelFactory> objectModelFactory;
    Owned<ResourceFactory> resourceFactory;
    Owned<SceneFactory> sceneFactory;

    Owned<GameFactory> gameFactory;
    Owned<INPDevice> inputDevice;
    Owned<SNDDevice> soundDevice;
    Owned<MOVPlayer> moviePlayer;
    Owned<VIDDevice> videoDevice;
    Owned<DVProcessor> cameraProcessor;
    Owned<WEBBrowser> webBrowser;
    Ref<Game> currentGame;

    Owned<GFXDevice> graphicsDevice;
    Ref<GFXRenderTarget> mainRenderTarget;

    Owned<GFXParticleSystemUpdater> particleUpdater;

    Owned<AIScriptAPI> scriptAPI;
    Ref<AIModel> faultyAIModel;
    Owned<AINativeAPI> nativeAPI;

    Owned<FileManager> fileManager;
    Owned<LocationManager> locationManager;
    Owned<Localization> localization;
    Owned<NetworkInfos> networkInfos;

    Owned<Renderer> mainRenderer;
};

// Tells the factory the class of each resource type.
void RegisterResourceTypes(ResourceFactory& factory);

} // namespace Corvane::EngineCore
