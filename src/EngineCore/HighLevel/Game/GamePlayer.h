// One user of a game, on this device or across the network: their AI, their cameras and their environment of named
// values. The game holds it. Main thread only.
#pragma once

#include "EngineCore/HighLevel/AI/AIController.h"
#include "EngineCore/HighLevel/AI/AIVariable.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Core/Memory/Token.h"

namespace Corvane::EngineCore {

class Buffer;
class Game;
class HUDTree;

class GamePlayer final : public RefCounter {
public:
    // What an environment variable's status holds.
    enum class VariableStatus : uint16_t { Ready, None, Loading, Saving };

    struct Environment {
        String name = "Default";
        String title;
        String description;
        AIHashTable variables;
    };

    GamePlayer(Game& game, uint32_t userID);
    ~GamePlayer() override;

    Game& GetGame() const { return m_game; }
    uint32_t GetUserID() const { return m_userID; }
    // For byte streams that may outlive the user.
    uint32_t IssueToken() const { return m_token.Issue(TokenKind::User, const_cast<GamePlayer*>(this)); }
    void SetUserID(uint32_t userID) { m_userID = userID; }
    // 0 for none.
    uint32_t GetSceneID() const { return m_sceneID; }
    void SetSceneID(uint32_t sceneID) { m_sceneID = sceneID; }
    bool IsLocal() const { return m_local; }
    void SetLocal(bool local) { m_local = local; }

    AIController& GetAIController() { return m_controller; }
    // Null only when memory was exhausted as the player was made.
    HUDTree* GetHUDTree() const { return m_hudTree; }

    // Setting a camera to an object that is none leaves no camera.
    Object* GetMainObject() const { return m_mainObject; }
    Object* GetMainCamera() const { return m_mainCamera; }
    Object* GetActiveCamera() const { return m_activeCamera; }
    void SetMainObject(Object* object);
    void SetMainCamera(Object* camera);
    void SetActiveCamera(Object* camera);
    // What the user sees through: the active camera, else the main one.
    Object* GetCamera() const { return m_activeCamera ? m_activeCamera : m_mainCamera; }
    void ApplyCameraToScene();
    void OnObjectDestroyed(const Object* object);

    // Where the user's voice comes from.
    Object* GetLocalSoundSourceObject() const { return m_soundSource; }
    float GetLocalSoundSourceReferenceDistance() const { return m_soundReferenceDistance; }
    float GetLocalSoundSourceRolloffFactor() const { return m_soundRolloffFactor; }
    void SetLocalSoundSourceObject(Object* object);
    void SetLocalSoundSourceReferenceDistance(float distance) { m_soundReferenceDistance = std::max(0.0f, distance); }
    void SetLocalSoundSourceRolloffFactor(float factor) { m_soundRolloffFactor = std::max(0.0f, factor); }

    // The users who hear it.
    std::span<const uint32_t> GetSoundDiffusionList() const { return m_diffusionList; }
    bool AddUserToSoundDiffusionList(uint32_t userID);
    void RemoveUserFromSoundDiffusionList(uint32_t userID)
    {
        m_diffusionListModified |= m_diffusionList.Remove(userID);
    }
    void EmptySoundDiffusionList();
    bool IsSoundDiffusionListModified() const { return m_diffusionListModified; }
    void SetSoundDiffusionListModified(bool modified) { m_diffusionListModified = modified; }
    // Appends the voice that the microphone's diffusion has encoded since the last call, with its channel count and
    // rate, and consumes it. False when nothing was appended.
    bool TakeMicrophoneData(Buffer& out, uint8_t& channelCount, uint16_t& rate) const;

    Environment& GetEnvironment() { return m_environment; }
    // These two give null when memory is exhausted.
    AIVariable* GetOrAddEnvironmentVariable(std::string_view name);
    AIVariable* SetEnvironmentVariable(std::string_view name, AIVariable value);
    VariableStatus GetEnvironmentVariableStatus(std::string_view name) const;
    void RemoveEnvironmentVariable(std::string_view name) { m_environment.variables.Remove(name); }
    void RemoveEnvironmentVariableAt(uint32_t index) { m_environment.variables.RemoveAt(index); }
    void ClearEnvironment() { m_environment.variables.RemoveAll(); }

private:
    Game& m_game;
    uint32_t m_userID;
    mutable Token m_token;
    uint32_t m_sceneID = 0;
    bool m_local = true;

    Environment m_environment;
    AIController m_controller{*this};
    Ref<HUDTree> m_hudTree;
    Ref<Object> m_mainObject;
    Ref<Object> m_mainCamera;
    Ref<Object> m_activeCamera;

    Ref<Object> m_soundSource;
    float m_soundReferenceDistance = 1.0f;
    float m_soundRolloffFactor = 1.0f;
    Array<uint32_t> m_diffusionList;
    bool m_diffusionListModified = false;
};

} // namespace Corvane::EngineCore
