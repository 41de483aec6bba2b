// One application: what its game file names, and everything that lives while it runs: players, scenes, runtime objects,
// options, the message queue and the script stack.
//
// Counted. The game factory makes it, the client starts and stops it, and the kernel steps it. Main thread only.
#pragma once

#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Game/GameClock.h"
#include "EngineCore/HighLevel/Game/GameOption.h"
#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/HighLevel/Game/MessageManager.h"
#include "EngineCore/HighLevel/Scene/ObjectTable.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class MOVMovie;
class ObjectModel;

// What the client does for a game. Any of them may be empty.
struct GameHooks {
    using EnvironmentHook = Hook<bool(GamePlayer&)>;
    using VariableHook = Hook<bool(GamePlayer&, const String& variableName)>;

    EnvironmentHook saveEnvironment;
    EnvironmentHook loadEnvironment;
    VariableHook saveEnvironmentVariable;
    VariableHook loadEnvironmentVariable;
    Hook<bool(GamePlayer&, const String& fileName, const Buffer& bytes)> savePlayerFile;
    Hook<void(GamePlayer&)> currentUserSceneChanged;
    Hook<void(Game&)> quit;
    Hook<bool(Game&, const String& path)> playOverlayExternalMovie;
    Hook<void(Game&)> stopOverlayExternalMovie;
    Hook<void(Game&, GameOption, uint32_t value)> optionChanged;
};

class Game final : public RefCounter {
public:
    static constexpr uint8_t kFileVersion = 16;
    static constexpr uint32_t kNoUser = 0xFFFFFFFF;
    // In place of a runtime object's identifier: the next free one.
    static constexpr uint32_t kAutomaticID = 0x80000000;

    // What the game file lists besides the models, scenes, environment and options.
    struct Manifest {
        uint32_t applicationID = 0;
        String infoText; // like the next two, only kept
        uint8_t infoByte = 0;
        Array<String> editionData;
        Array<ResourceRef> resources;
        Array<String> files;
        Array<String> nativePlugins;
        ResourceFormat format = ResourceFormat::X;
    };

    explicit Game(std::string_view name);
    ~Game() override;

    const String& GetName() const { return m_name; }
    const Manifest& GetManifest() const { return m_manifest; }
    [[nodiscard]] bool Load();
    // The application identifier that a game file holds, read without loading anything that it names. 0 when the file
    // holds none, or is broken before it.
    static uint32_t ReadApplicationID(std::span<const uint8_t> gameFile);

    // The path of the application's pack, and its folder with the final slash.
    void SetApplicationPath(std::string_view path);
    const String& GetApplicationPath() const { return m_applicationPath; }
    const String& GetApplicationFolder() const { return m_applicationFolder; }
    const String& GetPluginFolder() const { return m_pluginFolder; }
    void SetPluginFolder(std::string_view folder) { m_pluginFolder = folder; }

    GameHooks& GetHooks() { return m_hooks; }
    MessageManager& GetMessageManager() { return m_messages; }
    AIStack& GetAIStack() { return m_stack; }
    GameClock& GetClock() { return m_clock; }

    // Life cycle. A paused game is not running.
    bool IsRunning() const { return m_state == State::Running; }
    bool IsPaused() const { return m_state == State::Paused; }
    bool Start();
    void Stop();
    void Pause();
    void Resume();
    // Served at the top of the next frame.
    void RequestRestart() { m_restartRequested = true; }
    void RequestQuit() { m_quitRequested = true; }
    // To each of the current user's AI models that has the handler.
    void SendApplicationMessage(const char* handlerName);

    // False when the current user's AI failed.
    bool RunOneFrame();
    void UpdateFrameTime() { m_clock.Update(); }
    uint32_t GetFrameCount() const { return m_frameCount; }

    // Options. An invalid value is stored all the same; a number beyond the slots is ignored and reads as 0.
    uint32_t GetOption(GameOption option) const;
    void SetOption(GameOption option, uint32_t value, bool apply = true);

    // Players, by ascending user identifier. The default user is the one who plays on this device.
    std::span<const Ref<GamePlayer>> GetPlayers() const { return m_players.GetValues(); }
    GamePlayer* GetPlayer(uint32_t userID) const;
    GamePlayer* GetCurrentPlayer() const { return GetPlayer(m_currentUserID); }
    uint32_t GetCurrentUserID() const { return m_currentUserID; }
    uint32_t GetDefaultUserID() const { return m_defaultUserID; }
    GamePlayer* CreatePlayer(uint32_t userID, uint32_t mainObjectID = kAutomaticID,
                             uint32_t mainCameraID = kAutomaticID);
    void DestroyPlayer(uint32_t userID);
    void DestroyAllPlayers();
    bool ChangeDefaultUserID(uint32_t userID);

    // What the default player starts with.
    bool AddUserAIModel(AIModel* model);
    void RemoveAllUserAIModels();
    void SetUserMainObjectModel(ObjectModel* model);
    void SetUserMainCameraModel(ObjectModel* model);
    AIVariable* GetOrAddEnvironmentVariable(std::string_view name);

    // The current user's environment and files, which the client keeps. False without a user or a hook.
    [[nodiscard]] bool SaveCurrentUserEnvironment();
    [[nodiscard]] bool LoadCurrentUserEnvironment(std::string_view name);
    [[nodiscard]] bool SaveCurrentUserEnvironmentVariable(std::string_view name);
    [[nodiscard]] bool LoadCurrentUserEnvironmentVariable(std::string_view name);
    // As an image file of the user's, or as a texture in the download cache. A size of 0 is the screen's.
    [[nodiscard]] bool SaveScreenshot(const String& name, bool toTexture, uint16_t width, uint16_t height);

    // Scenes. A referenced scene is empty until somebody loads it.
    Scene* AddReferencedScene(std::string_view name, uint32_t storedValue = 0);
    Scene* GetReferencedScene(uint32_t sceneID) const;
    Scene* GetCurrentUserScene() const { return m_currentScene; }
    void SetCurrentUserScene(Scene* scene);
    // At the end of the frame, unless it is the current scene by then.
    void ScheduleSceneUnload(uint32_t sceneID) { m_pendingUnloads.AddIfNotPresent(sceneID); }
    bool StartCurrentUserScenePreloading(Scene* scene);
    // From 0 to 1; -1 when nothing is preloading.
    float GetCurrentUserScenePreloadingStatus() const;
    // With the scene 0, a runtime object.
    Object* FindObject(uint32_t objectID, uint32_t sceneID) const;

    // Runtime objects. The game holds each until it is destroyed. Without a model it is a dummy.
    Object* CreateRuntimeObject(const ObjectModel* model, uint32_t id = kAutomaticID);
    // A deferred destruction takes the object out of play now, and out of its scene at the end of the frame.
    bool DestroyRuntimeObject(uint32_t id, bool deferred, bool withChildren);
    void DestroyAllRuntimeObjects();
    uint32_t GetRuntimeObjectCount() const { return m_runtimeObjects.GetCount(); }
    // A new object, in no scene, with the meshes of the group's children merged. Null unless all are static shapes.
    Object* CombineRuntimeObjectsGroup(Object* group);

    void ForceModelToStayLoaded(std::string_view name, bool keep);
    void ForceResourceToStayLoaded(Resource::Type type, std::string_view name, bool keep);

    // A movie in place of the scene. Both answer whether one is playing afterwards.
    bool PlayOverlayMovie(std::string_view name);
    bool PlayOverlayExternalMovie(std::string_view path);
    void StopOverlayMovie();
    bool IsOverlayMoviePlaying() const { return !m_overlayMovieName.IsEmpty(); }
    // Null while none plays, or while the client plays it.
    MOVMovie* GetOverlayMovie() const { return m_overlayMovie.Get(); }

private:
    class Reader;

    enum class State : uint8_t { Stopped, Running, Paused };

    struct SceneRef {
        Ref<Scene> scene;
        uint32_t storedValue; // only kept
    };

    static constexpr uint32_t kFirstRuntimeObjectID = 0x80000008;

    void Reset();
    void ResumeSound();
    void SuspendCameraProcessor(bool suspended);
    void ReleaseSession();
    bool RegisterNativePlugins();
    void SetDefaultOptions();
    void ApplyOption(GameOption option, uint32_t value);
    void ApplyShadowOption(GameOption option, uint32_t value);

    void EquipDefaultPlayer(GamePlayer& player, uint32_t mainObjectID, uint32_t mainCameraID);
    void SendToCurrentUser(const char* handlerName, std::span<const uint32_t> userIDs);
    void SendSessionEvents(IntegerHashTable<bool>& users, const char* handlerName);
    void SendScenePresenceEvents();
    void LeaveCurrentScene(GamePlayer& player);
    void EnterCurrentScene(GamePlayer& player);

    bool StepCurrentUser();
    void UpdateSound();
    void FinishFrame();
    void UnloadScene(Scene& scene);

    bool RegisterRuntimeObject(Object& object);
    void DestroyLater(Object& object, bool withChildren);
    void DestroyNow(Object& object, bool withChildren);
    void DestroyChildren(const Object& group, bool deferred);
    void ForgetObject(Object& object);
    void RecomputeNextRuntimeObjectID();

    // First, so that the Lua state outlives every model that is registered in it.
    AIStack m_stack;
    MessageManager m_messages{*this};
    GameClock m_clock;
    GameHooks m_hooks;

    String m_name;
    Manifest m_manifest;
    String m_applicationPath;
    String m_applicationFolder;
    String m_pluginFolder;
    std::array<uint32_t, kGameOptionSlotCount> m_options{};

    State m_state = State::Stopped;
    bool m_restartRequested = false;
    bool m_quitRequested = false;
    uint32_t m_frameCount = 0;

    Array<Ref<AIModel>> m_userAIModels;
    Ref<ObjectModel> m_userMainObjectModel;
    Ref<ObjectModel> m_userMainCameraModel;
    AIHashTable m_environment;

    IntegerHashTable<Ref<GamePlayer>> m_players;
    uint32_t m_currentUserID = kNoUser;
    uint32_t m_defaultUserID = 0;
    IntegerHashTable<bool> m_joinedUsers; // since they were last announced
    IntegerHashTable<bool> m_leftUsers;

    IntegerHashTable<SceneRef> m_scenes;
    Ref<Scene> m_currentScene;
    Scene* m_preloadingScene = nullptr;
    Array<uint32_t> m_pendingUnloads;

    ObjectTable m_runtimeObjects; // with a reference on each
    uint32_t m_nextRuntimeObjectID = kFirstRuntimeObjectID;
    Array<uint32_t> m_pendingDestructions;

    Array<Ref<ObjectModel>> m_pinnedModels;
    Array<Ref<Resource>> m_pinnedResources;
    String m_overlayMovieName;
    Ref<MOVMovie> m_overlayMovie;
};

} // namespace Corvane::EngineCore
