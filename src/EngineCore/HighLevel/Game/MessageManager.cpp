#include "EngineCore/HighLevel/Game/MessageManager.h"

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/StopRequest.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

using Delay = float;
using ReceiverToken = uint32_t;

template <class Scalar>
Scalar ReadAt(const Buffer& queue, uint32_t position)
{
    return CommandReader(queue.GetBytes().subspan(position)).Read<Scalar>();
}

MessageReader RecordOfEntry(const Buffer& queue, uint32_t position)
{
    return MessageReader(queue.GetBytes().subspan(position + sizeof(ReceiverToken)));
}

uint32_t NextEntry(const Buffer& queue, uint32_t position)
{
    position += sizeof(ReceiverToken);
    return position + sizeof(uint16_t) + ReadAt<uint16_t>(queue, position);
}

uint32_t NextDelayed(const Buffer& delayed, uint32_t position)
{
    return NextEntry(delayed, position + sizeof(Delay));
}

// Puts the record in behind the prefixes. Returns the number of bytes added: 0 for no record, or without the memory.
uint32_t InsertEntry(CommandBuffer& queue, uint32_t position, std::span<const uint8_t> record, auto... prefixes)
{
    const auto size = uint32_t((sizeof prefixes + ...) + record.size());
    if (record.empty() || !queue.MakeRoom(size) || !queue.InsertEmptyData(size, position))
        return 0;
    uint8_t* out = queue.GetData() + position;
    ((std::memcpy(out, &prefixes, sizeof prefixes), out += sizeof prefixes), ...);
    std::ranges::copy(record, out);
    return size;
}

struct Assigner {
    void operator()(bool boolean) const { variable.SetBooleanValue(boolean); }
    void operator()(float number) const { variable.SetNumberValue(number); }
    void operator()(std::string_view text) const { variable.SetStringValue(text); }
    void operator()(MessageReader::ObjectToken token) const
    {
        variable.SetObjectValue(static_cast<Object*>(Token::Resolve(token.value, TokenKind::Object)));
    }

    AIVariable& variable;
};

AIInstance* FindActiveInstance(const AIController* controller, std::string_view modelName)
{
    AIInstance* instance = controller ? controller->GetAIInstance(modelName) : nullptr;
    return instance && instance->IsActive() ? instance : nullptr;
}

} // namespace

MessageAddress MessageManager::AddressOf(const Object& object, MessageKind kind)
{
    // An object from a scene's file is still the same one after the scene has been loaded again.
    const uint32_t token = object.IsRuntimeObject() ? object.IssueToken() : Token::kNone;
    return {kind, object.GetScene() ? object.GetScene()->GetID() : 0, object.GetID(), token};
}

MessageAddress MessageManager::AddressOf(const GamePlayer& user, MessageKind kind)
{
    return {kind, user.GetUserID()};
}

MessageAddress MessageManager::AddressOf(const Scene& scene)
{
    return {MessageKind::SceneEvent, scene.GetID()};
}

// Queueing

void MessageManager::SendMessage(const MessageAddress& address, std::string_view modelName)
{
    const auto record = m_builder.Finish(address, modelName);
    if (m_dispatchDepth != 0 && m_prioritizeBounces)
        m_bouncedBytes += InsertEntry(m_queue, m_readPosition + m_bouncedBytes, record, address.receiverToken);
    else
        InsertEntry(m_queue, m_queue.GetSize(), record, address.receiverToken);
}

void MessageManager::PostMessage(const MessageAddress& address, std::string_view modelName, float delay)
{
    if (std::isnan(delay))
        delay = 0.0f;
    uint32_t position = delay < m_largestDelay ? 0 : m_delayed.GetSize();
    while (position < m_delayed.GetSize() && ReadAt<Delay>(m_delayed, position) <= delay)
        position = NextDelayed(m_delayed, position);
    m_largestDelay = std::max(m_largestDelay, delay);
    InsertEntry(m_delayed, position, m_builder.Finish(address, modelName), delay, address.receiverToken);
}

void MessageManager::AppendRawMessages(std::span<const uint8_t> records)
{
    while (!records.empty()) {
        MessageReader record(records);
        records = records.subspan(record.GetBytes().size());
        const MessageKind kind = record.GetAddress().kind;
        const uint32_t start = m_queue.GetSize();
        if ((kind != MessageKind::UserEvent && kind != MessageKind::SceneEvent) ||
            !InsertEntry(m_queue, start, record.GetBytes(), Token::kNone))
            continue;

        // Another process's tokens mean nothing here.
        uint8_t* const copy = m_queue.GetData() + start + sizeof(ReceiverToken);
        while (const auto argument = record.NextArgument()) {
            if (const auto* token = std::get_if<MessageReader::ObjectToken>(&*argument))
                std::memset(copy + record.GetPosition() - sizeof token->value, 0, sizeof token->value);
        }
        if (!record.IsValid())
            m_queue.SetDataSize(start);
    }
}

void MessageManager::Update(float elapsed)
{
    uint32_t dueBytes = 0;
    for (uint32_t position = 0, next; position < m_delayed.GetSize(); position = next) {
        next = NextDelayed(m_delayed, position);
        const Delay remaining = ReadAt<Delay>(m_delayed, position) - elapsed;
        if (remaining < 0.0f) {
            m_queue.Append(m_delayed.GetBytes().first(next).subspan(position + sizeof(Delay)));
            dueBytes = next;
        } else {
            std::memcpy(m_delayed.GetData() + position, &remaining, sizeof remaining);
        }
    }
    m_delayed.RemoveLeft(dueBytes);
    m_largestDelay = std::max(m_largestDelay - elapsed, 0.0f);
}

void MessageManager::RemoveMessagesForObject(Object& object)
{
    object.RevokeToken();
}

void MessageManager::Clear()
{
    m_builder.Clear();
    m_queue.SetDataSize(m_readPosition); // what lies before it belongs to a dispatch that is still running
    m_bouncedBytes = 0;
    m_delayed.Empty();
    m_largestDelay = 0.0f;
}

// Delivery

// A dispatch inside a handler goes on from the outer one's position, and takes what it delivers out of the queue.
// A stop request ends a dispatch that runs, and leaves the rest waiting. One that begins while the request stands, as
// the game's farewell does, delivers what waits and no more bounces than a game gets by default.
void MessageManager::DispatchMessages()
{
    const uint32_t start = m_readPosition;
    const uint32_t firstBounce = m_queue.GetSize();
    const bool stopping = StopRequest::IsRaised();
    const uint32_t bounceLimit = stopping ? std::min(m_bounceLimit, kDefaultBounceLimit) : m_bounceLimit;
    uint32_t bounces = 0;

    ++m_dispatchDepth;
    while (m_readPosition < m_queue.GetSize() && (stopping || !StopRequest::IsRaised())) {
        if (m_readPosition > firstBounce && ++bounces >= bounceLimit)
            break;
        DeliverNext();
    }
    --m_dispatchDepth;

    if (bounces >= bounceLimit)
        Log::Warning(LogCategory::Scripting,
                     "New messages limit per frame reached, delaying some messages to next frame");
    m_queue.RemoveData(start, std::exchange(m_readPosition, start));
    m_bouncedBytes = 0;
}

void MessageManager::DeliverNext()
{
    const uint32_t position = m_readPosition;
    m_readPosition = NextEntry(m_queue, position);
    m_bouncedBytes = 0;
    const auto token = ReadAt<ReceiverToken>(m_queue, position);
    if (token != Token::kNone && !Token::Resolve(token, TokenKind::Object))
        return;
    if (m_hook && m_hook(RecordOfEntry(m_queue, position)))
        return;

    const MessageReader record = RecordOfEntry(m_queue, position); // anew, since the hook may have moved the queue
    if (AIInstance* receiver = FindReceiver(record.GetAddress(), record.GetModelName()))
        Deliver(record, *receiver);
}

void MessageManager::Deliver(MessageReader record, AIInstance& receiver)
{
    const std::optional<std::string_view> recordName = record.NextName();
    if (!recordName || (m_deliveries.GetCount() < m_dispatchDepth && !m_deliveries.Resize(m_dispatchDepth)))
        return;
    Owned<Delivery>& slot = m_deliveries[m_dispatchDepth - 1];
    if (!slot && !(slot = MakeOwned<Delivery>(MemoryTag::Messages)))
        return;

    auto& [nameCopy, values] = *slot;
    nameCopy.RemoveAll();
    nameCopy.Append(*recordName);
    const std::string_view name(nameCopy.GetData(), nameCopy.GetCount());

    uint32_t count = 0;
    while (const auto argument = record.NextArgument()) {
        if (count == values.GetCount() && values.AddEmpty() == kNoIndex)
            return;
        std::visit(Assigner{values[count++]}, *argument);
    }

    switch (record.GetAddress().kind) {
    case MessageKind::ObjectEvent:
    case MessageKind::UserEvent:
    case MessageKind::SceneEvent: receiver.CallHandler(name, {values.GetData(), count}); break;
    case MessageKind::ObjectStateChange:
    case MessageKind::UserStateChange: receiver.ChangeState(name); break;
    case MessageKind::ObjectVariable:
    case MessageKind::UserVariable:
        if (AIVariable* variable = receiver.GetVariable(name); variable && count > 0)
            *variable = values[0];
        break;
    }
}

AIInstance* MessageManager::FindReceiver(const MessageAddress& address, std::string_view modelName) const
{
    if (address.IsForObject())
        return FindObjectAIInstance(address.id, address.objectID, modelName);
    if (address.kind != MessageKind::SceneEvent)
        return FindUserAIInstance(address.id, modelName);

    const Scene* scene = m_game.GetReferencedScene(address.id);
    const uint32_t localUser = m_game.GetCurrentUserID();
    return scene && scene->IsUserPresent(localUser) ? FindUserAIInstance(localUser, modelName) : nullptr;
}

AIInstance* MessageManager::FindObjectAIInstance(uint32_t sceneID, uint32_t objectID, std::string_view modelName) const
{
    const Object* object = objectID != 0 ? m_game.FindObject(objectID, sceneID) : nullptr;
    if (!object || !(object->IsActive() || object->HasFlag(ObjectFlag::ReceivesMessagesWhileInactive)))
        return nullptr;
    return FindActiveInstance(object->GetAIController(), modelName);
}

AIInstance* MessageManager::FindUserAIInstance(uint32_t userID, std::string_view modelName) const
{
    GamePlayer* user = m_game.GetPlayer(userID);
    return user ? FindActiveInstance(&user->GetAIController(), modelName) : nullptr;
}

} // namespace Corvane::EngineCore
