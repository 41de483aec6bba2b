#include "ClientCore/Messaging/MessageBuilder_QMBIN.h"

#include "ClientCore/Game/GameManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Timer.h"

#include <mutex>

namespace Corvane::ClientCore::MessageBuilder_QMBIN {

namespace {

std::mutex g_scratchMutex;
Buffer g_frameScratchBuffer;

void AddWord(uint32_t word, Buffer& output)
{
    output.AddData(sizeof word, &word);
}

void WriteSystemFrame(const FrameContext& context, uint32_t userID, QMBINCommand command,
                      std::span<const uint8_t> payload, Buffer& output)
{
    WriteFrameHeader(context.tag, {QMBINFrameKind::System, uint32_t(payload.size()), userID, uint32_t(command)},
                     output);
    output.AddData(payload);
}

std::string_view CurrentSessionName(const FrameContext& context)
{
    const EngineCore::NetworkInfos* infos = context.kernelInfos;
    const EngineCore::ServerInfos* server = infos ? infos->servers.Get(infos->currentServerId) : nullptr;
    const EngineCore::SessionInfos* session = server ? server->sessions.Get(infos->currentSessionId) : nullptr;
    return session ? std::string_view(session->name) : std::string_view();
}

void WriteHello(const FrameContext& context, uint32_t userID, Buffer& output)
{
    Buffer payload;
    if (context.serving) {
        AddWord(1, payload);
        WriteFrameString(kDefaultSessionName, payload);
        AddWord(context.game->GetGameUserCount(), payload);
        payload.AddData(1, &kHelloUserMarker);
        AddWord(userID, payload);
    } else {
        AddWord(context.game->GetApplicationKey(), payload);
    }
    WriteSystemFrame(context, userID, QMBINCommand::Hello, payload.GetBytes(), output);
}

} // namespace

bool WriteSystemMessage(const FrameContext& context, uint32_t userID, uint32_t command, Buffer& output)
{
    GameManager* game = context.game;
    if (!game)
        return false;
    Buffer payload;
    switch (QMBINCommand(command)) {
    case QMBINCommand::JoinSession: {
        const std::string_view name = CurrentSessionName(context);
        if (name.empty())
            return true;
        AddWord(game->GetApplicationKey(), payload);
        WriteFrameString(name, payload);
        WriteSystemFrame(context, userID, QMBINCommand::JoinSession, payload.GetBytes(), output);
        if (!context.serving)
            WriteHello(context, userID, output);
        return true;
    }
    case QMBINCommand::LeaveSession:
        WriteSystemFrame(context, userID, QMBINCommand::LeaveSession, {}, output);
        if (!context.serving)
            WriteHello(context, userID, output);
        return true;
    case QMBINCommand::Hello: WriteHello(context, userID, output); return true;
    case QMBINCommand::SceneChanged:
        AddWord(game->GetGameUserSceneID(userID), payload);
        WriteSystemFrame(context, userID, QMBINCommand::SceneChanged, payload.GetBytes(), output);
        return true;
    case QMBINCommand::Ping:
        if (userID == game->GetLocalUserID() && context.roundTrip)
            context.roundTrip->Reset();
        [[fallthrough]];
    case QMBINCommand::SceneLeft:
    case QMBINCommand::Pong: WriteSystemFrame(context, userID, QMBINCommand(command), {}, output); return true;
    case QMBINCommand::SoundDiffusionList: {
        const Game* running = game->GetGame();
        const GamePlayer* player = running ? running->GetCurrentPlayer() : nullptr;
        if (!player)
            return true;
        const std::span<const uint32_t> users = player->GetSoundDiffusionList();
        AddWord(0, payload);
        AddWord(uint32_t(users.size()), payload);
        for (const uint32_t user : users)
            AddWord(user, payload);
        WriteSystemFrame(context, userID, QMBINCommand::SoundDiffusionList, payload.GetBytes(), output);
        return true;
    }
    default: return true;
    }
}

bool WriteSoundMessage(std::string_view tag, const Buffer* sound, uint32_t userID, uint32_t secondID, uint32_t format,
                       Buffer& output)
{
    if (!sound)
        return true;
    std::lock_guard lock(g_scratchMutex);
    g_frameScratchBuffer.Empty();
    g_frameScratchBuffer.AddData(sound->GetBytes());
    const uint32_t size = g_frameScratchBuffer.GetSize();
    output.Empty();
    WriteFrameHeader(tag, {QMBINFrameKind::Sound, size + 8, userID, secondID}, output);
    AddWord(size, output);
    AddWord(format, output);
    output.AddData(g_frameScratchBuffer.GetBytes());
    return true;
}

void ReleaseFrameScratchBuffer()
{
    std::lock_guard lock(g_scratchMutex);
    g_frameScratchBuffer.Empty(true);
}

bool WriteAIMessage(std::string_view tag, CommandReader& records, uint32_t senderID, uint32_t targetID, Buffer* output)
{
    const std::span<const uint8_t> rest = records.GetRest();
    const MessageReader record(rest);
    if (!record.IsValid()) {
        records.ReadBytes(rest.size());
        return true;
    }
    const std::span<const uint8_t> bytes = record.GetBytes();
    const MessageKind kind = record.GetAddress().kind;
    if (output && (kind == MessageKind::UserEvent || kind == MessageKind::SceneEvent)) {
        const auto frameKind =
            kind == MessageKind::UserEvent ? QMBINFrameKind::UserMessage : QMBINFrameKind::SceneMessage;
        WriteFrameHeader(tag, {frameKind, uint32_t(bytes.size()), senderID, targetID}, *output);
        output->AddData(bytes);
        if (kind == MessageKind::SceneEvent)
            return false;
    }
    records.ReadBytes(bytes.size());
    return true;
}

bool ReadAIMessageTarget(const CommandReader& records, uint32_t& target)
{
    const MessageReader record(records.GetRest());
    if (records.GetRest().size() < 4 || !record.IsValid())
        return false;
    const MessageAddress& address = record.GetAddress();
    if (address.kind == MessageKind::UserEvent) {
        if (address.id == target)
            return false;
        target = address.id;
        return true;
    }
    if (address.kind == MessageKind::SceneEvent) {
        target = address.id;
        return true;
    }
    return false;
}

size_t ReadAIMessageHandler(const CommandReader& records, String& name, uint8_t& argumentCount)
{
    MessageReader record(records.GetRest());
    if (records.GetRest().size() < 4 || !record.IsValid() || record.GetAddress().kind != MessageKind::UserEvent)
        return 0;
    argumentCount = uint8_t(record.GetArgumentCount());
    const std::optional<std::string_view> handler = record.NextName();
    if (!handler)
        return 0;
    name = record.GetModelName();
    name += *handler;
    return record.GetPosition();
}

} // namespace Corvane::ClientCore::MessageBuilder_QMBIN
