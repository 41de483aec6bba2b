// The main thread's side: what each frame does on arrival, on a client and on the server, and what the worker told.
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"

#include "ClientCore/Game/GameManager.h"
#include "ClientCore/Network/NetworkManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/HighLevel/Game/MessageManager.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::ClientCore {

namespace {

using Role = QMBINRequest::Role;
using Command = QMBINCommand;

constexpr uint32_t kRecordKindOffset = 2;
constexpr uint32_t kRecordTargetOffset = 3;
// The id that a refused login gives; 0 is a client's before it is given one.
constexpr uint32_t kInvalidUserID = 0xFFFFFFFF;

// Calls `visit` with each whole frame of the buffer, which holds nothing else, then empties it.
template <class Visit>
void ForEachFrame(Buffer& frames, Visit&& visit)
{
    for (std::optional<uint32_t> start = FindFrame(frames); start;) {
        QMBINFrame frame;
        if (ReadFrame(frames.GetBytes().subspan(*start), frame) != FrameRead::Complete)
            break;
        const uint32_t end = *start + kFrameHeaderSize + frame.header.length;
        visit(frame, frames.GetBytes().subspan(*start, end - *start));
        start = FindFrame(frames, end);
    }
    frames.Empty();
}

Game* RunningGame(GameManager* game)
{
    return game ? game->GetGame() : nullptr;
}

} // namespace

void QMBINConnectionManager::Update()
{
    RefreshContext();
    m_discovery.Deliver(m_network.GetNetworkInfos());
    if (m_requests.IsEmpty() || !m_main || !m_voice)
        return;
    AdoptAccepted();
    if (m_welcomed && !m_main->IsLinked())
        ForgetWelcome();
    HandleEvents();
    SweepLost();
    ReleaseRetired();
    // What the frames do queues frames on any connection, but adds or removes none.
    for (uint32_t index = 0; index < m_requests.GetCount(); ++index) {
        QMBINRequest& request = *m_requests[index];
        if (request.IsClosed())
            continue;
        KeepAlive(request);
        HandleArrived(request);
    }
    if (std::exchange(m_disconnectRequested, false))
        SetHost({}, QMBINRequest::kNoPort);
}

void QMBINConnectionManager::HandleArrived(QMBINRequest& request)
{
    // Taken out first: answering may deliver to this very inbox, for the next update.
    QMBINRequest::Inbox inbox = std::exchange(request.Fetch(), {});
    if (!inbox.system.IsEmpty()) {
        const std::optional<uint32_t> user = ReadSystemMessages(request, inbox.system);
        if (user && request.GetUserID() == 0)
            request.SetUserID(*user);
        if (user && m_serving)
            request.SendMessage(uint32_t(Command::Hello));
    }
    if (!inbox.messages.IsEmpty())
        ReadAIMessages(request, inbox.messages);
    if (!inbox.sound.IsEmpty()) {
        const std::optional<uint32_t> speaker = ReadSoundMessages(inbox.sound);
        // Only the server's end of a client's connection learns from sound whom it carries. A client's own
        // connections speak for the local user, who may be user 0, and its main one must stay the main one,
        // which comes back after a lost link.
        if (speaker && request.GetUserID() == 0 && request.GetRole() == Role::ServedClient) {
            request.SetUserID(*speaker);
            request.SetVoice(true);
        }
    }
}

// What the worker told

void QMBINConnectionManager::HandleEvents()
{
    Array<Event> events;
    {
        std::scoped_lock lock(m_eventMutex);
        std::swap(events, m_events);
    }
    for (const Event& event : events) {
        if (event.kind == Event::Kind::Ended) {
            ClearSessionStatus();
            continue;
        }
        // A link is greeted once, and only while it lasts: a greeting queued for one that has closed would go out on
        // the next, before that one's own.
        QMBINRequest* request = FindBySerial(event.serial);
        if (!request || !request->IsAwaitingGreetingOn(event.link))
            continue;
        switch (event.kind) {
        case Event::Kind::Linked: Greet(*request, false); break;
        case Event::Kind::Relinked: Greet(*request, true); break;
        case Event::Kind::Ended: break;
        }
    }
}

// A client speaks first: its greeting, and after a reconnection its session and scene, go before anything queued. The
// voice connection does not greet: its sound speaks for the user whom the main connection's greeting made, and a
// second greeting would ask the host for another user.
void QMBINConnectionManager::Greet(QMBINRequest& request, bool again)
{
    if (request.IsVoice())
        return;
    // What the old link brought and is still unread is heard first, in its place: a welcome among it would otherwise
    // count for the new link, before the server has answered this greeting, which then would not ask for its id.
    if (&request == m_main) {
        HandleArrived(request);
        ForgetWelcome();
    }
    m_scratch.Empty();
    const uint32_t user = request.GetUserID();
    MessageBuilder_QMBIN::WriteSystemMessage(m_context, user, uint32_t(Command::Hello), m_scratch);
    if (again) {
        MessageBuilder_QMBIN::WriteSystemMessage(m_context, user, uint32_t(Command::JoinSession), m_scratch);
        MessageBuilder_QMBIN::WriteSystemMessage(m_context, user, uint32_t(Command::SceneChanged), m_scratch);
    }
    request.QueueGreeting(m_scratch.GetBytes());
}

// The worker closes a served client's link when it fails, and when it did not greet in time.
void QMBINConnectionManager::SweepLost()
{
    for (uint32_t index = 0; index < m_requests.GetCount();) {
        QMBINRequest& request = *m_requests[index];
        if (request.GetRole() != Role::ServedClient || request.IsLinked()) {
            ++index;
            continue;
        }
        // What it sent before it hung up is heard before it leaves: the worker no longer steps it.
        HandleArrived(request);
        LoseRequest(&request);
    }
}

// A served client that is gone is told to the others, and leaves the game at once. Its voice connection goes with it:
// that spoke for the user whom this one held, and holding the id alone would keep the client from taking it back when
// it comes again.
void QMBINConnectionManager::LoseRequest(const QMBINRequest* lost)
{
    const uint32_t user = lost->GetUserID();
    const uint32_t address = lost->GetPeerAddress();
    const bool announced = lost->IsBound() && !lost->IsVoice();
    RemoveRequest(lost);
    for (const Owned<QMBINRequest>& request : m_requests) {
        if (announced && request->GetRole() == Role::ServedClient && request->IsVoice() && request->IsBound() &&
            request->GetUserID() == user && request->GetPeerAddress() == address)
            request->Drop();
    }
    GameManager* game = m_network.GetGameManager();
    // One that said it left before it hung up has been told already.
    if (!announced || !game || user == game->GetLocalUserID() || !game->GetGameUser(user))
        return;
    Log::MessageF(LogCategory::Network, "Session user %u is gone", user);
    game->RemoveGameUserByID(user);
    m_scratch.Empty();
    if (!MessageBuilder_QMBIN::WriteSystemMessage(m_context, user, uint32_t(Command::LeaveSession), m_scratch))
        return;
    for (const Owned<QMBINRequest>& request : m_requests) {
        if (request->GetRole() == Role::ServedClient && request->IsBound() && !request->IsVoice() &&
            !request->IsClosed() && request->GetUserID() != user)
            request->AppendMessage(m_scratch.GetBytes());
    }
}

void QMBINConnectionManager::KeepAlive(QMBINRequest& request)
{
    if (request.GetRole() == Role::Local || request.GetRole() == Role::Listener || request.IsVoice() ||
        !request.IsLinked() || request.IsAwaitingGreeting())
        return;
    if (request.IsKeepAliveDue() && !request.IsPingPending()) {
        request.ResetKeepAlive();
        request.SendMessage(uint32_t(Command::Ping));
        request.SetPingPending();
    }
    if (!m_serving && &request == m_main && m_roundTrip.Update() > kPingSeconds)
        request.SendMessage(uint32_t(Command::Ping));
}

// System frames

std::optional<uint32_t> QMBINConnectionManager::ReadSystemMessages(QMBINRequest& request, Buffer& frames)
{
    std::optional<uint32_t> result;
    ForEachFrame(frames, [&](const QMBINFrame& frame, std::span<const uint8_t>) {
        if (frame.header.kind != QMBINFrameKind::System)
            return;
        const std::optional<uint32_t> user =
            m_serving ? OnServerCommand(request, frame) : OnClientCommand(request, frame);
        if (user)
            result = user;
        // A greeting that admitted nobody leaves the client's frames waiting for a bind that is not coming.
        if (m_serving && Command(frame.header.secondID) == Command::Hello && request.GetRole() == Role::ServedClient &&
            !request.IsBound())
            request.RefuseGreeting();
    });
    return result;
}

std::optional<uint32_t> QMBINConnectionManager::OnClientCommand(QMBINRequest&, const QMBINFrame& frame)
{
    GameManager* game = m_network.GetGameManager();
    if (!game)
        return std::nullopt;
    NetworkInfos& infos = m_network.GetNetworkInfos();
    const uint32_t user = frame.header.firstID;
    const bool local = user == game->GetLocalUserID();
    switch (Command(frame.header.secondID)) {
    case Command::Ping: m_main->SendMessage(uint32_t(Command::Pong)); break;
    case Command::Pong:
        if (ServerInfos* server = infos.sessionServers.Get(infos.sessionServerID)) {
            server->lastRoundTrip = m_roundTrip.Update();
            server->meanRoundTrip = (server->meanRoundTrip + server->lastRoundTrip) * 0.5f;
        }
        break;
    case Command::JoinSession:
        if (!local) {
            game->AddNewGameUser(user, 0);
            break;
        }
        infos.sessionStatus = LinkStatus::Connected;
        // A server may make its player for the user only now.
        game->ResendSoundDiffusionList();
        if (game->GetGameUserSceneID(user) != 0)
            m_main->SendMessage(uint32_t(Command::SceneChanged));
        break;
    case Command::LeaveSession:
        if (!local) {
            game->RemoveGameUserByID(user);
            break;
        }
        infos.sessionStatus = LinkStatus::None;
        m_disconnectRequested = true;
        break;
    case Command::ServerClosed: infos.sessionServerStatus = infos.sessionStatus = LinkStatus::None; break;
    case Command::SceneChanged:
    case Command::SceneLeft: {
        const std::optional<uint32_t> scene =
            Command(frame.header.secondID) == Command::SceneLeft ? 0u : ReadSingleWord(frame.payload);
        if (scene && !local)
            game->AddNewGameUser(user, *scene);
        // The server's word on the local user's scene: it may make its player for a user who greeted under an id of
        // its own, and joined no session, only now.
        else if (scene)
            game->ResendSoundDiffusionList();
        break;
    }
    case Command::Hello: return OnClientHello(frame);
    default: break;
    }
    return std::nullopt;
}

// The server's welcome: its sessions, and the user id that it gives.
std::optional<uint32_t> QMBINConnectionManager::OnClientHello(const QMBINFrame& frame)
{
    NetworkInfos& infos = m_network.GetNetworkInfos();
    ServerInfos* server = infos.sessionServers.Get(infos.sessionServerID);
    if (frame.header.length <= 4) {
        if (server)
            server->sessions.RemoveAll();
        return std::nullopt;
    }
    const std::optional<HelloAnswer> answer = ReadHelloAnswer(frame.payload);
    if (!answer) {
        Log::Warning(LogCategory::Network, "A malformed welcome from the session server is ignored");
        return std::nullopt;
    }
    if (server) {
        server->sessions.RemoveAll();
        for (uint32_t index = 0; index < answer->sessionCount; ++index) {
            const HelloAnswer::Session& session = answer->sessions[index];
            const uint32_t id = Crc32::Compute(session.name);
            if (!server->sessions.Set(id, {String(session.name), session.userCount}))
                server->sessions.Add(id, {String(session.name), session.userCount});
        }
    }
    infos.sessionServerStatus = infos.sessionServerID ? LinkStatus::Connected : LinkStatus::None;
    infos.sessionStatus = infos.sessionID ? LinkStatus::Connected : LinkStatus::None;
    // A welcome that gives no id leaves the client the one that it holds.
    m_welcomed = true;
    if (GameManager* game = m_network.GetGameManager())
        game->ResendSoundDiffusionList();
    if (!answer->userID)
        return std::nullopt;

    const uint32_t assigned = frame.header.firstID;
    if (GameManager* game = m_network.GetGameManager())
        game->AdoptLocalUserID(assigned);
    m_main->SetUserID(assigned);
    m_voice->SetUserID(assigned);
    return assigned;
}

std::optional<uint32_t> QMBINConnectionManager::OnServerCommand(QMBINRequest& request, const QMBINFrame& frame)
{
    GameManager* game = m_network.GetGameManager();
    if (!game)
        return std::nullopt;
    const uint32_t user = frame.header.firstID;
    const uint32_t localID = game->GetLocalUserID();
    const bool local = user == localID;
    const Command command = Command(frame.header.secondID);
    switch (command) {
    // Answered on the connection that asked, whoever it claims to be.
    case Command::Ping:
        request.ResetKeepAlive();
        request.SendMessage(uint32_t(Command::Pong));
        break;
    case Command::Pong: request.ResetKeepAlive(); break;
    case Command::JoinSession:
        if (!ReadJoinSession(frame.payload))
            break;
        if (!local)
            game->AddNewGameUser(user, 0);
        BroadcastSystemMessage(uint32_t(command), user, localID);
        request.SendMessageFor(uint32_t(Command::SceneChanged), localID);
        for (uint32_t index = 0; index < game->GetGameUserCount(); ++index)
            request.SendMessageFor(uint32_t(Command::SceneChanged), game->GetGameUserIDAt(index));
        break;
    case Command::LeaveSession:
        // A leave is told once: a user who has gone already has nothing more to tell.
        if (!local && !game->GetGameUser(user))
            break;
        if (!local)
            game->RemoveGameUserByID(user);
        BroadcastSystemMessage(uint32_t(command), user, localID);
        break;
    case Command::SceneChanged: {
        const std::optional<uint32_t> scene = ReadSingleWord(frame.payload);
        if (!scene)
            break;
        if (!local)
            game->AddNewGameUser(user, *scene);
        BroadcastSystemMessage(uint32_t(command), user, localID);
        break;
    }
    case Command::SceneLeft:
        if (!local)
            game->AddNewGameUser(user, 0);
        BroadcastSystemMessage(uint32_t(command), user, localID);
        break;
    case Command::Hello: return OnServerHello(request, frame);
    case Command::SoundDiffusionList: {
        uint32_t count = 0;
        const std::optional<std::span<const uint8_t>> ids = ReadSoundDiffusionList(frame.payload, count);
        Game* running = RunningGame(game);
        GamePlayer* player = running && !local ? running->GetPlayer(user) : nullptr;
        if (!ids || !player)
            break;
        player->EmptySoundDiffusionList();
        CommandReader reader(*ids);
        for (uint32_t index = 0; index < count; ++index)
            player->AddUserToSoundDiffusionList(reader.Read<uint32_t>());
        break;
    }
    default: break;
    }
    return std::nullopt;
}

// A greeting with the application's key admits its client under the id it claims, unless that id is the host's, is
// one that means none, or is held by another live connection, from whatever address: then, and for a client without
// one, under a fresh id. An id belongs to one connection.
std::optional<uint32_t> QMBINConnectionManager::OnServerHello(QMBINRequest& request, const QMBINFrame& frame)
{
    const std::optional<uint32_t> key = ReadHelloRequest(frame.payload);
    GameManager* game = m_network.GetGameManager();
    if (!key || !AcceptsApplicationKey(*key) || request.GetRole() != Role::ServedClient || !game)
        return std::nullopt;
    if (request.IsBound())
        return request.GetUserID();
    uint32_t user = frame.header.firstID;
    if (user == 0 || user == kInvalidUserID || user == game->GetLocalUserID() || IsLiveElsewhere(user, request))
        user = NewUserID(request);
    if (!game->GetGameUser(user))
        game->AddNewGameUser(user, 0);
    request.Bind(user);
    return user;
}

bool QMBINConnectionManager::IsLiveElsewhere(uint32_t userID, const QMBINRequest& request) const
{
    return std::ranges::any_of(m_requests, [&](const Owned<QMBINRequest>& other) {
        return other.get() != &request && other->GetRole() == Role::ServedClient && other->IsBound() &&
               other->IsLinked() && !other->IsClosed() && !other->IsDropping() && other->GetUserID() == userID;
    });
}

uint32_t QMBINConnectionManager::NewUserID(const QMBINRequest& request)
{
    GameManager& game = *m_network.GetGameManager();
    uint32_t user = game.NewUserID();
    while (user == 0 || user == kInvalidUserID || user == game.GetLocalUserID() || game.GetGameUser(user) ||
           std::ranges::any_of(m_requests, [&](const Owned<QMBINRequest>& other) {
               return other.get() != &request && other->GetUserID() == user;
           }))
        user = game.NewUserID();
    return user;
}

// Message frames: each holds one record, checked when it arrived.

void QMBINConnectionManager::ReadAIMessages(QMBINRequest& request, Buffer& frames)
{
    GameManager* game = m_network.GetGameManager();
    Game* running = RunningGame(game);
    const uint32_t localID = game ? game->GetLocalUserID() : 0;
    ForEachFrame(frames, [&](const QMBINFrame& frame, std::span<const uint8_t> whole) {
        const bool fromClient = request.GetRole() == Role::ServedClient;
        if (frame.header.kind == QMBINFrameKind::UserMessage) {
            if (frame.header.secondID == localID) {
                if (running)
                    running->GetMessageManager().AppendRawMessages(frame.payload);
            } else if (m_serving) {
                QMBINRequest* target = FindMessageRequest(frame.header.secondID);
                if (target && target->GetRole() == Role::ServedClient)
                    target->AppendMessage(whole);
            }
            return;
        }
        // A scene or broadcast frame from a client is for the others; one that was relayed is for the local user.
        if (fromClient) {
            const bool scene = frame.header.kind == QMBINFrameKind::SceneMessage;
            RelayToUsers(whole, request.GetUserID(), scene ? std::optional(frame.header.secondID) : std::nullopt);
        } else if (frame.header.secondID == localID && running) {
            Buffer record(frame.payload);
            const auto kind = uint8_t(MessageKind::UserEvent);
            record.WriteDataAt(1, &kind, kRecordKindOffset);
            record.WriteDataAt(sizeof localID, &localID, kRecordTargetOffset);
            running->GetMessageManager().AppendRawMessages(record.GetBytes());
        }
    });
}

// Sound frames: the server passes each to the users that its speaker lets hear it.
std::optional<uint32_t> QMBINConnectionManager::ReadSoundMessages(Buffer& frames)
{
    GameManager* game = m_network.GetGameManager();
    if (!game)
        return std::nullopt;
    Game* running = RunningGame(game);
    std::optional<uint32_t> speaker;
    ForEachFrame(frames, [&](const QMBINFrame& frame, std::span<const uint8_t> whole) {
        if (frame.header.kind != QMBINFrameKind::Sound)
            return;
        speaker = frame.header.firstID;
        bool hears = !m_serving;
        if (m_serving) {
            const GamePlayer* player = running ? running->GetPlayer(frame.header.firstID) : nullptr;
            for (const uint32_t listener : player ? player->GetSoundDiffusionList() : std::span<const uint32_t>()) {
                if (listener == game->GetLocalUserID())
                    hears = true;
                else if (QMBINRequest* request = FindRequest(listener))
                    request->AppendSoundMessage(whole);
            }
        }
        GameUser* user = hears ? game->GetGameUser(frame.header.firstID) : nullptr;
        if (const std::optional<SoundPayload> sound = user ? ReadSound(frame.payload) : std::nullopt)
            user->OnSoundData(sound->samples.data(), uint32_t(sound->samples.size()), sound->rate, sound->channels);
    });
    return speaker;
}

} // namespace Corvane::ClientCore
