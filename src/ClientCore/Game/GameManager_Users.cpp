#include "ClientCore/Game/GameManager.h"

#include "ClientCore/Messaging/MessageBuilder_QMBIN.h"
#include "ClientCore/Network/NetworkManager.h"
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::ClientCore {

void GameManager::AddNewGameUser(uint32_t userID, uint32_t sceneID)
{
    Log::MessageF(LogCategory::None, "GameManager::AddNewGameUser %i, %i", userID, sceneID);
    // The game, not the network, says where the local user starts.
    const bool takesScene = m_users.Contains(userID) || userID != m_localUserID;
    if (GameUser* user = GetOrCreateGameUser(userID); user && takesScene) {
        user->sceneID = sceneID;
        CreateRemotePlayer(*user);
    }
}

GameUser* GameManager::GetOrCreateGameUser(uint32_t userID)
{
    m_users.Add(userID, {.manager = this, .userID = userID});
    return m_users.Get(userID);
}

// Or brings the one that exists up to date. The game's default player stands for the local user.
void GameManager::CreateRemotePlayer(const GameUser& user)
{
    if (!m_game || user.userID == m_localUserID)
        return;
    if (GamePlayer* player = m_game->CreatePlayer(user.userID)) {
        player->SetSceneID(user.sceneID);
        player->SetLocal(false);
    }
}

void GameManager::RemoveGameUser(uint32_t index)
{
    if (index >= m_users.GetCount())
        return;
    const uint32_t userID = m_users.GetKeyAt(index);
    Log::MessageF(LogCategory::None, "GameManager::RemoveGameUser : %d", userID);
    RemoveGameUserByID(userID);
}

// The local user's record going is the local user leaving the session that it is in. A leave is not kept for a
// connection that is yet to be made: it would follow that connection's greeting.
void GameManager::RemoveGameUserByID(uint32_t userID)
{
    if (!m_users.Remove(userID))
        return;
    if (userID != m_localUserID) {
        if (m_game)
            m_game->DestroyPlayer(userID);
        return;
    }
    QMBINConnectionManager* session = m_network ? m_network->GetQMBINManager() : nullptr;
    const QMBINRequest* main = session ? session->GetMainRequest() : nullptr;
    if (main && (session->IsServing() || main->IsLinked()))
        session->SendMessage(uint32_t(QMBINCommand::LeaveSession));
}

void GameManager::RemoveAllGameUsers()
{
    while (!m_users.IsEmpty())
        RemoveGameUser(0);
}

uint32_t GameManager::GetGameUserSceneID(uint32_t userID) const
{
    if (userID == m_localUserID) {
        const Scene* scene = m_game ? m_game->GetCurrentUserScene() : nullptr;
        return scene ? scene->GetID() : 0;
    }
    const GameUser* user = m_users.Get(userID);
    return user ? user->sceneID : 0;
}

void GameManager::ResendSoundDiffusionList()
{
    if (GamePlayer* player = m_game ? m_game->GetCurrentPlayer() : nullptr)
        player->SetSoundDiffusionListModified(true);
}

// A server sends to each listener that it serves, and a client to its server, which passes the voice on. Voice that
// no connection is to carry is dropped, rather than kept for one that may never be made; so is a client's voice
// before its server has welcomed it, which would go out under an id that the server may have given another.
void GameManager::SendLocalVoice()
{
    GamePlayer* player = m_game ? m_game->GetCurrentPlayer() : nullptr;
    uint8_t channelCount = 0;
    uint16_t rate = 0;
    if (!player || !player->TakeMicrophoneData(m_voiceBuffer, channelCount, rate))
        return;
    QMBINConnectionManager* session = m_network ? m_network->GetQMBINManager() : nullptr;
    const std::span<const uint32_t> listeners = player->GetSoundDiffusionList();
    if (!session || listeners.empty() || !session->CanSpeak())
        return m_voiceBuffer.Empty();

    if (player->IsSoundDiffusionListModified()) {
        player->SetSoundDiffusionListModified(false);
        session->SendMessage(uint32_t(QMBINCommand::SoundDiffusionList));
    }
    const uint32_t format = uint32_t(channelCount) << 16 | rate;
    MessageBuilder_QMBIN::WriteSoundMessage(session->GetWriterTag(), &m_voiceBuffer, m_localUserID, 0, format,
                                            m_voiceBuffer);
    if (!session->IsServing()) {
        if (QMBINRequest* voice = session->GetVoiceRequest(); voice && voice->HasRemoteHost())
            voice->AppendSoundMessage(m_voiceBuffer.GetBytes());
    } else {
        for (const uint32_t listener : listeners) {
            if (QMBINRequest* request = listener != m_localUserID ? session->FindRequest(listener) : nullptr)
                request->AppendSoundMessage(m_voiceBuffer.GetBytes());
        }
    }
    m_voiceBuffer.Empty();
}

} // namespace Corvane::ClientCore
