#include "EngineCore/HighLevel/Game/GamePlayer.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

namespace Corvane::EngineCore {

namespace {

Object* AsCamera(Object* object)
{
    return object && object->HasType(ObjectType::Camera) ? object : nullptr;
}

} // namespace

GamePlayer::GamePlayer(Game& game, uint32_t userID) : m_game(game), m_userID(userID), m_hudTree(MakeRef<HUDTree>()) {}

GamePlayer::~GamePlayer() = default;

void GamePlayer::SetMainObject(Object* object)
{
    if ((m_mainObject = object))
        object->SetFlag(ObjectFlag::NotSaved);
}

void GamePlayer::SetMainCamera(Object* camera)
{
    if ((m_mainCamera = AsCamera(camera)))
        camera->SetFlag(ObjectFlag::NotSaved);
}

void GamePlayer::SetActiveCamera(Object* camera)
{
    if (camera != m_activeCamera && (m_activeCamera = AsCamera(camera)))
        camera->SetActive(true);
}

void GamePlayer::SetLocalSoundSourceObject(Object* object)
{
    m_soundSource = object;
}

void GamePlayer::ApplyCameraToScene()
{
    Scene* scene = m_game.GetCurrentUserScene();
    if (m_local && scene && scene->GetID() == m_sceneID && GetCamera())
        scene->SetCurrentCamera(GetCamera());
}

void GamePlayer::OnObjectDestroyed(const Object* object)
{
    m_controller.ResetObjectReferences(object);
    if (AIController* cameraController = m_mainCamera ? m_mainCamera->GetAIController() : nullptr)
        cameraController->ResetObjectReferences(object);
}

bool GamePlayer::AddUserToSoundDiffusionList(uint32_t userID)
{
    m_diffusionListModified |= m_diffusionList.AddIfNotPresent(userID);
    return m_diffusionList.Contains(userID);
}

void GamePlayer::EmptySoundDiffusionList()
{
    m_diffusionListModified |= !m_diffusionList.IsEmpty();
    m_diffusionList.RemoveAll();
}

bool GamePlayer::TakeMicrophoneData(Buffer& out, uint8_t& channelCount, uint16_t& rate) const
{
    SNDDevice* sound = Kernel::GetInstance().GetSNDDevice();
    if (!sound || !sound->IsDiffusing())
        return false;
    const auto lock = sound->LockDiffusionBuffer();
    Buffer& voice = sound->GetDiffusionBuffer();
    if (voice.IsEmpty() || !out.AddData(voice.GetBytes()))
        return false;
    channelCount = uint8_t(sound->GetMicrophoneChannelCount());
    rate = uint16_t(sound->GetDiffusionRate());
    sound->ConsumeDiffusionBuffer();
    return true;
}

AIVariable* GamePlayer::GetOrAddEnvironmentVariable(std::string_view name)
{
    m_environment.variables.AddEmpty(name);
    return m_environment.variables.Get(name);
}

AIVariable* GamePlayer::SetEnvironmentVariable(std::string_view name, AIVariable value)
{
    AIVariable* variable = GetOrAddEnvironmentVariable(name);
    if (variable)
        *variable = std::move(value);
    return variable;
}

GamePlayer::VariableStatus GamePlayer::GetEnvironmentVariableStatus(std::string_view name) const
{
    const AIVariable* variable = m_environment.variables.Get(name);
    return variable ? VariableStatus(variable->GetStatus()) : VariableStatus::None;
}

} // namespace Corvane::EngineCore
