#include "EngineCore/HighLevel/Game/MessageManager.h"

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/StopRequest.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

using Delay = float;
using ReceiverToken = uint32_t;

// Far more than any sound game has waiting: a game that goes past either breeds messages, and would fill the memory.
constexpr uint32_t kMaxWaitingMessages = 1 << 20;
constexpr uint32_t kMaxWaitingBytes = 64 << 20;
// What a dispatch has delivered leaves the queue once it is this long, and a quarter as long as what still waits.
constexpr uint32_t kDeliveredBytesToRemove = 64 << 10;
// A chunk of posted messages takes entries up to this size. One that would go past it is split in halves, or is
// followed by a new chunk when the entry goes last, so that a post walks a few dozen entries at most.
constexpr uint32_t kDelayedChunkBytes = 4 << 10;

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

// An infinite delay stays infinite where the difference of two would be undefined, and so would break the order.
Delay Aged(Delay delay, float elapsed)
{
    const Delay remaining = delay - elapsed;
    return std::isnan(remaining) ? delay : remaining;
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
    if (!HasRoomFor(record))
        return;
    uint32_t added = 0;
    if (m_dispatchDepth != 0 && m_prioritizeBounces)
        m_bouncedBytes += added = InsertEntry(m_queue, m_readPosition + m_bouncedBytes, record, address.receiverToken);
    else
        added = InsertEntry(m_queue, m_queue.GetSize(), record, address.receiverToken);
    m_waitingCount += added != 0;
}

void MessageManager::PostMessage(const MessageAddress& address, std::string_view modelName, float delay)
{
    const auto record = m_builder.Finish(address, modelName);
    if (!HasRoomFor(record))
        return;
    m_waitingCount += m_delayed.Insert(std::isnan(delay) ? 0.0f : delay, address.receiverToken, record) != 0;
}

void MessageManager::AppendRawMessages(std::span<const uint8_t> records)
{
    while (!records.empty()) {
        MessageReader record(records);
        records = records.subspan(record.GetBytes().size());
        const MessageKind kind = record.GetAddress().kind;
        const uint32_t start = m_queue.GetSize();
        if ((kind != MessageKind::UserEvent && kind != MessageKind::SceneEvent) || !HasRoomFor(record.GetBytes()) ||
            !InsertEntry(m_queue, start, record.GetBytes(), Token::kNone))
            continue;

        // Another process's tokens mean nothing here.
        uint8_t* const copy = m_queue.GetData() + start + sizeof(ReceiverToken);
        while (const auto argument = record.NextArgument()) {
            if (const auto* token = std::get_if<MessageReader::ObjectToken>(&*argument))
                std::memset(copy + record.GetPosition() - sizeof token->value, 0, sizeof token->value);
        }
        if (record.IsValid())
            ++m_waitingCount;
        else
            m_queue.SetDataSize(start);
    }
}

void MessageManager::Update(float elapsed)
{
    m_delayed.Age(elapsed, m_queue);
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
    m_delayed.Clear();
    m_waitingCount = 0;
    m_refusing = false;
}

// Once the bound is met, whatever is sent is dropped until the queues have drained to half of it.
bool MessageManager::HasRoomFor(std::span<const uint8_t> record)
{
    if (record.empty() || m_refusing)
        return false;
    const uint64_t waitingBytes = uint64_t(m_queue.GetSize() - m_readPosition) + m_delayed.GetSize();
    if (m_waitingCount < kMaxWaitingMessages && waitingBytes + record.size() <= kMaxWaitingBytes)
        return true;
    m_refusing = true;
    WarnOfRefusal();
    return false;
}

// Only once a dispatch has ended: the waiting ones go below half while it runs, and handlers that answer each of them
// with two would fill the queue again with the rest of it, so that every frame still delivered the whole bound.
void MessageManager::EndRefusalOnceDrained()
{
    const uint64_t waitingBytes = uint64_t(m_queue.GetSize() - m_readPosition) + m_delayed.GetSize();
    if (m_waitingCount < kMaxWaitingMessages / 2 && waitingBytes < kMaxWaitingBytes / 2)
        m_refusing = false;
}

void MessageManager::WarnOfRefusal() const
{
    const AIInstance* sender = AIInstance::GetRunningInstance();
    const std::string_view model = sender ? sender->GetModel()->GetName().View() : "the engine";
    const bool inDelivery = sender && m_sender.instance == sender;
    Log::WarningF(LogCategory::Scripting,
                  "Too many messages waiting (%u, %u bytes), refusing new ones until half have gone, the first from "
                  "%.*s%s%.*s",
                  m_waitingCount, m_queue.GetSize() - m_readPosition + m_delayed.GetSize(), int(model.size()),
                  model.data(), inDelivery ? "." : "", int(inDelivery ? m_sender.handler.size() : 0),
                  inDelivery ? m_sender.handler.data() : "");
}

// Posted messages

uint32_t DelayedMessages::Insert(float delay, uint32_t receiverToken, std::span<const uint8_t> record)
{
    const auto size = uint32_t(sizeof delay + sizeof receiverToken + record.size());
    if (record.empty() || (m_chunks.IsEmpty() && !MakeChunk(0)))
        return 0;
    uint32_t index = m_chunks.GetCount() - 1;
    uint32_t position = m_chunks[index].GetSize();
    if (delay < m_largestDelay) {
        index = FindChunk(delay);
        const CommandBuffer& chunk = m_chunks[index];
        for (position = 0; position < chunk.GetSize() && ReadAt<Delay>(chunk, position) <= delay;)
            position = NextDelayed(chunk, position);
    }

    // A full chunk is cut where the entry goes, which joins the shorter part. Posts that keep going to one place, as
    // last or before the same waiting one, then leave full chunks behind them. That part joins a neighbour that has
    // room for it, so that posts which each go beside a full chunk do not leave a chunk for every few of them.
    const uint32_t full = m_chunks[index].GetSize();
    const bool split = full != 0 && full + size > kDelayedChunkBytes && Split(index, position);
    if (split && 2 * uint64_t(position) >= full) {
        ++index;
        position = 0;
    }
    const uint32_t added = InsertEntry(m_chunks[index], position, record, delay, receiverToken);
    if (m_chunks[index].IsEmpty())
        Retire(index);
    else if (split)
        JoinNeighbour(index);
    m_largestDelay = std::max(m_largestDelay, delay);
    m_size += added;
    return added;
}

void DelayedMessages::Age(float elapsed, CommandBuffer& queue)
{
    uint32_t dueChunks = 0;
    for (CommandBuffer& chunk : m_chunks) {
        uint32_t dueBytes = 0;
        for (uint32_t position = 0, next; position < chunk.GetSize(); position = next) {
            next = NextDelayed(chunk, position);
            const Delay remaining = Aged(ReadAt<Delay>(chunk, position), elapsed);
            if (remaining < 0.0f) {
                queue.Append(chunk.GetBytes().first(next).subspan(position + sizeof(Delay)));
                dueBytes = next;
            } else {
                std::memcpy(chunk.GetData() + position, &remaining, sizeof remaining);
            }
        }
        m_size -= dueBytes;
        if (dueBytes == chunk.GetSize())
            ++dueChunks;
        else
            chunk.RemoveLeft(dueBytes);
    }
    // The delays keep their order as they age, so that only leading chunks are due whole.
    for (uint32_t index = 0; index < dueChunks; ++index) {
        m_chunks[index].Empty();
        m_spares.Add(std::move(m_chunks[index]));
    }
    m_chunks.RemoveAt(0, dueChunks);
    m_largestDelay = std::max(Aged(m_largestDelay, elapsed), 0.0f);
}

void DelayedMessages::Clear()
{
    while (!m_chunks.IsEmpty())
        Retire(m_chunks.GetCount() - 1);
    m_size = 0;
    m_largestDelay = 0.0f;
}

// The last chunk that begins with a delay not above this one holds its place, or the first when none does: the
// ones before end with delays not above it, and the next begins with a greater one.
uint32_t DelayedMessages::FindChunk(float delay) const
{
    const auto after = std::upper_bound(m_chunks.begin(), m_chunks.end(), delay, [](Delay delay, const Buffer& chunk) {
        return delay < ReadAt<Delay>(chunk, 0);
    });
    return after == m_chunks.begin() ? 0 : uint32_t(after - m_chunks.begin() - 1);
}

bool DelayedMessages::MakeChunk(uint32_t index)
{
    CommandBuffer chunk;
    if (!m_spares.IsEmpty()) {
        chunk = std::move(m_spares.GetLast());
        m_spares.RemoveLast();
    } else if (!chunk.Reserve(kDelayedChunkBytes)) {
        return false;
    }
    return m_chunks.InsertAt(index, std::move(chunk));
}

// What lies from the cut on goes into a new chunk behind it.
bool DelayedMessages::Split(uint32_t index, uint32_t cut)
{
    if (!MakeChunk(index + 1))
        return false;
    if (!m_chunks[index + 1].Append(m_chunks[index].GetBytes().subspan(cut))) {
        Retire(index + 1);
        return false;
    }
    m_chunks[index].SetDataSize(cut);
    return true;
}

// With the one before it when both fit in one chunk, else with the one after it.
void DelayedMessages::JoinNeighbour(uint32_t index)
{
    const auto fits = [&](uint32_t left) {
        return uint64_t(m_chunks[left].GetSize()) + m_chunks[left + 1].GetSize() <= kDelayedChunkBytes;
    };
    uint32_t left = index;
    if (index > 0 && fits(index - 1))
        left = index - 1;
    else if (index + 1 >= m_chunks.GetCount() || !fits(index))
        return;
    if (m_chunks[left].Append(m_chunks[left + 1].GetBytes()))
        Retire(left + 1);
}

// Its storage is kept for the next one, as a single queue would keep it.
void DelayedMessages::Retire(uint32_t index)
{
    m_chunks[index].Empty();
    m_spares.Add(std::move(m_chunks[index]));
    m_chunks.RemoveAt(index);
}

// Delivery

// A dispatch inside a handler goes on from the outer one's position, and takes what it delivers out of the queue.
// A stop request ends a dispatch that runs, and leaves the rest waiting; a long one lets the host look for a request
// now and then. One that begins while the request stands, as the game's farewell does, delivers what waits and no more
// bounces than a game gets by default, and nothing once the scripts' time has run out (StopRequest::IsOverdue), as a
// script that waits for its events in a loop of dispatches would otherwise go on. The farewell's goes on so too when
// the request comes while it runs.
void MessageManager::DispatchMessages()
{
    const uint32_t start = m_readPosition;
    uint32_t firstBounce = m_queue.GetSize();
    bool pastFirstBounce = false; // once what lay before it has left the queue
    const bool stopping = StopRequest::IsRaised();
    const bool givesWayWhenOverdue = stopping || StopRequest::IsFarewell();
    const uint32_t bounceLimit = stopping ? std::min(m_bounceLimit, kDefaultBounceLimit) : m_bounceLimit;
    uint32_t bounces = 0;
    StopRequest::LongTask task;

    ++m_dispatchDepth;
    while (m_readPosition < m_queue.GetSize() &&
           (givesWayWhenOverdue ? !StopRequest::IsOverdue() : !StopRequest::IsRaised())) {
        if ((pastFirstBounce || m_readPosition > firstBounce) && ++bounces >= bounceLimit)
            break;
        DeliverNext();
        task.Step();

        // Otherwise a game that bounces one event a great many times in a frame fills the memory with it.
        const uint32_t delivered = m_readPosition - start;
        if (delivered >= kDeliveredBytesToRemove && 4 * uint64_t(delivered) >= m_queue.GetSize() - m_readPosition) {
            pastFirstBounce = pastFirstBounce || m_readPosition > firstBounce;
            firstBounce -= std::min(firstBounce - start, delivered);
            m_queue.RemoveData(start, std::exchange(m_readPosition, start));
        }
    }
    --m_dispatchDepth;

    if (bounces >= bounceLimit)
        Log::Warning(LogCategory::Scripting,
                     "New messages limit per frame reached, delaying some messages to next frame");
    m_queue.RemoveData(start, std::exchange(m_readPosition, start));
    m_bouncedBytes = 0;
    if (m_dispatchDepth == 0)
        EndRefusalOnceDrained();
}

void MessageManager::DeliverNext()
{
    const uint32_t position = m_readPosition;
    m_readPosition = NextEntry(m_queue, position);
    m_bouncedBytes = 0;
    m_waitingCount -= m_waitingCount != 0;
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

    const Sender outer = std::exchange(m_sender, {&receiver, name});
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
    m_sender = outer;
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
