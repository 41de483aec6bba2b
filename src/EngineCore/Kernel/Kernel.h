// The root of the engine. It owns every service between Init and Shutdown, and runs and renders the games' frames.
// There is one, made on first use and never destroyed. Main thread only.
//
// This header is the only way from a lower layer to a higher one, so it declares and includes as little as it can.
// Include it from .cpp files only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Registry.h"
#include "EngineCore/LowLevel/Core/Files/FileContext.h"
#include "EngineCore/LowLevel/Core/Hook.h"
#include "EngineCore/LowLevel/Core/Text/String.h"

namespace Corvane::EngineCore {

class AIModel;
class AINativeAPI;
class AIScriptAPI;
class Buffer;
class DVProcessor;
class FileManager;
class Game;
class GameFactory;
class GFXDevice;
class GFXIndexBuffer;
class GFXParticleSystemUpdater;
class GFXRenderTarget;
class GFXTexture;
class GFXVertexBuffer;
class INPDevice;
class Localization;
class LocationManager;
class ObjectFactory;
class ObjectModelFactory;
class Renderer;
class ResourceFactory;
class Scene;
class SceneFactory;
class SNDDevice;
class VIDDevice;
class WEBBrowser;
class Timer;
struct NetworkInfos;

enum class CacheFileProperty : uint32_t { Width = 1, Height = 2, Size = 6 };

class Kernel {
public:
    static Kernel& GetInstance();

    // Life cycle. A kernel that was shut down may be initialised again.
    // Either every service exists afterwards, or none does.
    [[nodiscard]] bool Init(RunMode runMode);
    void Shutdown();
    bool IsInitialized() const { return m_initialized; }
    // From here on nothing is rendered, stepped or loaded. The scripts that say farewell come next (StopRequest).
    void SetWillShutdown();
    bool WillShutdown() const { return m_files.willShutdown; }

    RunMode GetRunMode() const { return m_files.runMode; }
    bool IsPlayerMode() const { return m_files.IsPlayerMode(); }
    bool IsEmbedded() const { return m_files.embedded; }
    void SetEmbedded(bool embedded) { m_files.embedded = embedded; }
    // Chooses the magic in the headers of new resources, scenes and games.
    ResourceFormat GetResourceFormat() const { return m_files.resourceFormat; }

    // Before Init. Each frame then moves time on by exactly this many seconds, whatever the wall clock says; the random
    // numbers start from a fixed seed, particles finish each step in the frame that asks for it, and movies move on
    // in the game's frame. A run that is given the same input thus draws the same pictures. 0 follows the wall clock.
    void SetFixedFrameTime(double seconds) { m_fixedFrameTime = seconds > 0 ? seconds : 0; }
    double GetFixedFrameTime() const { return m_fixedFrameTime; }

    // Steps and renders every running game. False when a game's step failed.
    bool RunOneFrame();
    // With `preSync` the clocks advance before the drawing, otherwise after it.
    void Render(bool preSync);
    bool HasRenderFailed() const { return m_renderFailed; }

    // Services. Each exists between a successful Init and Shutdown, and is null outside them.
    Timer* GetTimer() const;
    ObjectFactory* GetObjectFactory() const;
    ObjectModelFactory* GetObjectModelFactory() const;
    ResourceFactory* GetResourceFactory() const;
    SceneFactory* GetSceneFactory() const;
    GameFactory* GetGameFactory() const;
    GFXDevice* GetGFXDevice() const;
    INPDevice* GetINPDevice() const;
    SNDDevice* GetSNDDevice() const;
    VIDDevice* GetVIDDevice() const;
    DVProcessor* GetDVProcessor() const;
    WEBBrowser* GetWEBBrowser() const;
    GFXParticleSystemUpdater* GetParticleSystemUpdater() const;
    AIScriptAPI* GetScriptAPI() const;
    AINativeAPI* GetNativeAPI() const;
    FileManager* GetFileManager() const;
    LocationManager* GetLocationManager() const;
    Localization* GetLocalization() const;
    NetworkInfos* GetNetworkInfos() const;
    // Made on the first request after the graphics device has started.
    Renderer* GetMainRenderer();

    // The game whose frame or life-cycle call is running; null in between.
    Game* GetCurrentGame() const;
    void SetCurrentGame(Game* game);
    GFXRenderTarget* GetMainRenderTarget() const;
    void SetMainRenderTarget(GFXRenderTarget* target);
    // Rendered when no game is current. Not owned.
    Scene* GetDefaultScene() const { return m_defaultScene; }
    void SetDefaultScene(Scene* scene);
    // The model whose script last failed to load.
    AIModel* GetFaultyAIModel() const;
    void SetFaultyAIModel(AIModel* model);

    // Everything that may hold device memory; the objects register themselves.
    const Registry<GFXTexture>& GetTextures() const;
    const Registry<GFXIndexBuffer>& GetIndexBuffers() const;
    const Registry<GFXVertexBuffer>& GetVertexBuffers() const;

    // The home directory is the root of the application's files. It ends with a separator once it is set.
    const String& GetHomeDirectory() const { return m_files.GetHomeDirectory(); }
    void SetDefaultBasePath(std::string_view homeDirectory) { m_files.SetHomeDirectory(homeDirectory); }

    // The base path is the folder prefix for the resource names in the file being loaded; see ScopedBasePath.
    const String& GetBasePath() const { return m_files.GetBasePath(); }
    void PushBasePath(std::string_view path) { m_files.PushBasePath(path); }
    void PopBasePath() { m_files.PopBasePath(); }

    // The client's download cache. Names have the form "filename.ext"; the hooks get them as BuildCacheFileName's.
    using AddFileHook = Hook<void(const String& name, const String& uri, const String& header, bool stream)>;
    using FileStatusHook = Hook<float(const String& name)>;
    using FileActionHook = Hook<void(const String& name)>;
    using ReceiveFileHook = Hook<bool(const String& name, const Buffer& bytes)>;
    using RemoveFileHook = Hook<bool(const String& name)>;
    using SendFileHook = Hook<bool(const String& name, const String& uri)>;

    void SetAddFileCallback(AddFileHook hook) { m_addFile = hook; }
    void SetFileStatusCallback(FileStatusHook hook) { m_fileStatus = hook; }
    void SetFileSendStatusCallback(FileStatusHook hook) { m_fileSendStatus = hook; }
    void SetPauseFileReceivingCallback(FileActionHook hook) { m_pauseFileReceiving = hook; }
    void SetResumeFileReceivingCallback(FileActionHook hook) { m_resumeFileReceiving = hook; }
    void SetReceiveFileCallback(ReceiveFileHook hook) { m_receiveFile = hook; }
    void SetRemoveFileCallback(RemoveFileHook hook) { m_removeFile = hook; }
    void SetSendFileCallback(SendFileHook hook) { m_sendFile = hook; }
    void SetEmptyCacheCallback(Hook<void()> hook) { m_emptyCache = hook; }

    // Empty, after a warning, for a name of another form.
    String BuildCacheFileName(std::string_view name) const;
    void AddCacheFile(std::string_view name, const String& uri, const String& header, bool stream);
    // At least 1 when complete; negative for a failure.
    float GetCacheFileStatus(std::string_view name);
    float GetCacheFileSendStatus(std::string_view name);
    void PauseCacheFileReceiving(std::string_view name);
    void ResumeCacheFileReceiving(std::string_view name);
    void CancelCacheFileReceiving(std::string_view name);
    bool ReceiveCacheFile(std::string_view name, const Buffer& bytes);
    bool RemoveCacheFile(std::string_view name);
    bool SendCacheFile(std::string_view name, const String& uri);
    void EmptyCache() { m_emptyCache(); }
    // Read from `path` when one is given, else under the cache's name of the file in the home.
    std::optional<float> GetCacheFileProperty(std::string_view name, CacheFileProperty property,
                                              std::string_view path = {}) const;

    // Packs and URLs, served by the client.
    using LaunchPackHook = Hook<bool(const String& packURI, const String& configurationURI)>;
    using OpenURLHook = Hook<void(const String& url, const String& target)>;

    void SetLaunchPackCallback(LaunchPackHook hook) { m_launchPack = hook; }
    void SetOpenURLCallback(OpenURLHook hook) { m_openURL = hook; }

    void InstallPack(const String& packURI);
    float GetPackInstallationStatus(const String& packURI);
    bool IsPackInstalled(const String& packURI) { return GetPackInstallationStatus(packURI) >= 1.0f; }
    bool LaunchPack(const String& packURI, const String& configurationURI);
    void OpenURL(const String& url, const String& target);

    // Multi-user networking, served by the client.
    using PortHook = Hook<void(uint16_t port)>;
    using AuthenticateHook = Hook<void(const String& url, const String& login, const String& password)>;

    void SetCreateServerCallback(PortHook hook) { m_createServer = hook; }
    void SetSearchForServersCallback(PortHook hook) { m_searchForServers = hook; }
    void SetAuthenticateCallback(AuthenticateHook hook) { m_authenticate = hook; }
    void SetDisconnectCallback(Hook<void()> hook) { m_disconnect = hook; }

    void CreateServer(uint16_t port);
    void SearchForServers(uint16_t port);
    void Authenticate(const String& url, const String& login, const String& password);
    void Disconnect();

    // Long computations report here between their steps.
    void SetProgressCallback(void (*callback)(Kernel&)) { m_progress = callback; }
    void CallProgressCallback();

private:
    struct Services;

    Kernel();
    ~Kernel() = delete;

    bool CreateServices();
    bool HasAllServices() const;
    void StopServices();
    void DestroyServices();

    void RenderContent(Renderer& renderer);
    void AdvanceClocks();
    void RecoverFromRenderFault(Renderer& renderer);

    Services& m_services;
    FileContext& m_files = FileContext::Get(); // the kernel's state that files and resources read too
    Scene* m_defaultScene = nullptr;
    bool m_initialized = false;
    bool m_renderFailed = false;
    double m_fixedFrameTime = 0;

    AddFileHook m_addFile;
    FileStatusHook m_fileStatus;
    FileStatusHook m_fileSendStatus;
    FileActionHook m_pauseFileReceiving;
    FileActionHook m_resumeFileReceiving;
    ReceiveFileHook m_receiveFile;
    RemoveFileHook m_removeFile;
    SendFileHook m_sendFile;
    Hook<void()> m_emptyCache;
    LaunchPackHook m_launchPack;
    OpenURLHook m_openURL;
    PortHook m_createServer;
    PortHook m_searchForServers;
    AuthenticateHook m_authenticate;
    Hook<void()> m_disconnect;
    void (*m_progress)(Kernel&) = nullptr;
};

} // namespace Corvane::EngineCore
