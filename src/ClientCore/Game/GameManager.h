// The bridge between the running game and what lies outside it: the users, the host's handlers and events, and the
// storage of environments. Owned by the client engine, which updates it before each frame. Main thread only.
#pragma once

#include "ClientCore/Game/ActionCall.h"
#include "ClientCore/Game/GameUser.h"
#include "EngineCore/HighLevel/Game/Message.h"
#include "EngineCore/HighLevel/XML/XMLObject.h"
#include "EngineCore/LowLevel/Core/Hook.h"

namespace VZRX {
struct AIVariable;
}

namespace Corvane::EngineCore {
class Game;
class GamePlayer;
} // namespace Corvane::EngineCore

namespace Corvane::ClientCore {

class NetworkManager;
struct ServerInfos;

class GameManager {
public:
    using NativeHandler = Hook<void(uint8_t argumentCount, const VZRX::AIVariable* arguments)>;

    GameManager() = default;
    GameManager(const GameManager&) = delete;
    GameManager& operator=(const GameManager&) = delete;
    ~GameManager();

    // Neither is owned.
    void SetNetworkManager(NetworkManager* network) { m_network = network; }
    void SetGame(Game* game);
    Game* GetGame() const { return m_game; }
    // Serves the game's hooks from now on, and starts it afresh. Null only lets go of the game.
    void InitGame(Game* game, const String& applicationAddress);
    // Forgets the users and closes every pack. A restart leaves the network ready for the next application.
    void Reset(bool restart);
    void Update();

    // What the network layer sets when it logs in or reads a configuration.
    void AdoptLocalUserID(uint32_t userID);
    void SetEnvironmentPOST(bool post) { m_environmentPOST = post; }
    bool UsesEnvironmentPOST() const { return m_environmentPOST; }
    void SetServerChanged() { m_serverChanged = true; }
    XMLObject& GetPendingDocument() { return m_pendingDocument; }
    // While an environment requested from a server may still arrive.
    bool IsAwaitingEnvironment() const { return m_awaitingEnvironment; }

    // By this, peers know that they run the same application.
    uint32_t GetApplicationKey() const { return m_applicationKey; }
    // Whether it is the remote control, which takes peers of any application.
    bool IsPolymorphApplication() const;

    // Users. A remote one has a player for as long as a game runs.
    uint32_t GetLocalUserID() const { return m_localUserID; }
    uint32_t GetGameUserCount() const { return m_users.GetCount(); }
    uint32_t GetGameUserIDAt(uint32_t index) const { return m_users.GetKeyAt(index); }
    const GameUser* GetGameUser(uint32_t userID) const { return m_users.Get(userID); }
    GameUser* GetGameUser(uint32_t userID) { return m_users.Get(userID); }
    // For a user who joins a served session without an id of its own.
    uint32_t NewUserID() { return ++m_nextUserID; }
    void AddNewGameUser(uint32_t userID, uint32_t sceneID);
    // The record lasts until the users next change. Null without memory.
    GameUser* GetOrCreateGameUser(uint32_t userID);
    void RemoveGameUser(uint32_t index);
    void RemoveGameUserByID(uint32_t userID);
    uint32_t GetGameUserSceneID(uint32_t userID) const;
    // A server has just taken the local user in, on a new link: its player for the user may be a new one, which
    // knows nobody who is to hear it. The list goes to it again with the next voice.
    void ResendSoundDiffusionList();

    // Events between the host and the local user's scripts
    bool RegisterNativeHandler(const String& model, const String& handlerName, NativeHandler handler);
    bool PostAIEvent(const String& model, const String& handlerName, uint8_t argumentCount,
                     const VZRX::AIVariable* arguments);
    // Calls are made in order, each once its action is not running.
    void QueueActionCall(ActionCall call) { m_actionCalls.Add(std::move(call)); }

    // An environment document that the next update applies. Both are false when none is to be expected.
    bool SetPendingEnvironment(const String& xml);
    [[nodiscard]] bool LoadNetworkEnvironment(const String& address);
    bool HasPendingEnvironment() const { return !m_pendingDocument.IsEmpty(); }

    // Saved environments, each under the name that the player's environment has. A pattern may hold "*".
    [[nodiscard]] bool SaveEnvironment(GamePlayer& player);
    [[nodiscard]] bool LoadEnvironment(GamePlayer& player);
    [[nodiscard]] bool SaveEnvironmentVariables(GamePlayer& player, const String& pattern);
    [[nodiscard]] bool LoadEnvironmentVariables(GamePlayer& player, const String& pattern);
    [[nodiscard]] bool SavePlayerFile(GamePlayer& player, const String& fileName, const Buffer& bytes);

private:
    void SetGameHooks(bool connected);
    void RemoveAllGameUsers();
    void CreateRemotePlayer(const GameUser& user);

    void DeliverPostedEvents();
    bool OnMessage(MessageReader record);
    bool ForwardToSession(const MessageReader& record);
    void OnCurrentUserSceneChanged(GamePlayer& player);
    void ProcessActionCalls();
    // The microphone's voice since the last frame, to the users who are to hear the local user.
    void SendLocalVoice();

    // With its final slash. Made on first use.
    const String& GetSaveFolder();
    bool WriteLocalPlayerEnvironment(const String& name, const AIHashTable& variables);
    std::optional<AIHashTable> LoadLocalPlayerEnvironment(const String& name);
    bool ReadEnvironmentFile(const String& fileName, String& path, Buffer& content);
    // The environment server, or the data server, when one is configured.
    ServerInfos* FindServer(bool dataServer);
    bool PostToServer(const ServerInfos& server, bool readsAnswer);
    bool SaveToServer(GamePlayer& player, const ServerInfos& server, const String* pattern);
    bool LoadFromServer(GamePlayer& player, const ServerInfos& server, const String* pattern);
    static int32_t OnNetworkEnvironment(const uint8_t* data, int32_t size, uint32_t length, bool complete,
                                        const String& header, void* manager, void* unused);

    NetworkManager* m_network = nullptr;
    Game* m_game = nullptr;
    uint32_t m_applicationKey = 0;

    IntegerHashTable<GameUser> m_users;
    uint32_t m_localUserID = 0; // until a server assigns one
    uint32_t m_nextUserID = 0;
    bool m_environmentPOST = false;
    bool m_serverChanged = false;
    bool m_awaitingEnvironment = false;

    StringHashTable<NativeHandler> m_nativeHandlers; // by model name and handler name, joined
    Array<char> m_handlerKey;
    MessageBuilder m_eventBuilder;
    Buffer m_voiceBuffer;
    std::array<CommandBuffer, 2> m_inboxes; // take turns, frame by frame
    bool m_inboxToggle = false;
    Array<ActionCall> m_actionCalls;

    XMLObject m_pendingDocument;
    // These outlast the game, whose last handlers may still save.
    String m_applicationKeyText;
    String m_storageID;
    String m_saveFolder;
    bool m_saveFolderCreated = false;
};

} // namespace Corvane::ClientCore
