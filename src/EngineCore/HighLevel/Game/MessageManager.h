// A game's queue of events, state changes and assignments for AI instances. A message is made by pushing its arguments
// and then sending or posting it. Handlers may do both, and may dispatch, while a dispatch runs. Main thread only.
#pragma once

#include "EngineCore/HighLevel/AI/AIVariable.h"
#include "EngineCore/HighLevel/Game/Message.h"
#include "EngineCore/LowLevel/Core/Hook.h"

namespace Corvane::EngineCore {

class AIInstance;
class Game;
class GamePlayer;
class Scene;

// The posted messages that wait, soonest first, each entry behind its remaining delay. They lie in a row of chunks, so
// that a post finds its place among a great many by a search rather than a walk from the first. Owned by the
// MessageManager, main thread only.
class DelayedMessages {
public:
    // Goes behind the last one whose delay is not greater, so that equal delays keep their posting order. Returns the
    // number of bytes added: 0 for no entry, or without the memory.
    uint32_t Insert(float delay, uint32_t receiverToken, std::span<const uint8_t> record);
    // Those whose remaining delay goes below 0 join the end of the queue in their order, behind their receiver token.
    void Age(float elapsed, CommandBuffer& queue);
    void Clear();

    uint32_t GetSize() const { return m_size; } // in bytes, with the delays

private:
    uint32_t FindChunk(float delay) const;
    bool MakeChunk(uint32_t index);
    bool Split(uint32_t index, uint32_t cut);
    void JoinNeighbour(uint32_t index);
    void Retire(uint32_t index);

    Array<CommandBuffer, MemoryTag::Messages> m_chunks; // none empty
    Array<CommandBuffer, MemoryTag::Messages> m_spares; // empty, with their storage
    uint32_t m_size = 0;
    float m_largestDelay = 0.0f; // so that posts in the order of their delays go last without a search
};

class MessageManager {
public:
    // Sees each record before it is delivered, and answers true to consume it.
    using DispatchHook = Hook<bool(MessageReader record)>;

    explicit MessageManager(Game& game) : m_game(game) {}

    static MessageAddress AddressOf(const Object& object, MessageKind kind = MessageKind::ObjectEvent);
    static MessageAddress AddressOf(const GamePlayer& user, MessageKind kind = MessageKind::UserEvent);
    static MessageAddress AddressOf(const Scene& scene);

    // A float, a bool, a text or an object, which may be null.
    void PushMessageArgument(const auto& value) { m_builder.Push(value); }
    void SendMessage(const MessageAddress& address, std::string_view modelName);
    // Due once more than `delay` seconds have passed.
    void PostMessage(const MessageAddress& address, std::string_view modelName, float delay);
    // Whole records from outside the game. Only sound events for users are taken, without their objects.
    void AppendRawMessages(std::span<const uint8_t> records);

    void Update(float elapsed);
    void DispatchMessages();
    // Messages to the runtime object are dropped, and arguments that name it arrive empty. In constant time.
    void RemoveMessagesForObject(Object& object);
    void Clear();

    void SetCallback(DispatchHook hook) { m_hook = hook; }
    // How many messages that were sent during a dispatch it still delivers.
    void SetMaxEventBouncesPerFrame(uint32_t limit) { m_bounceLimit = limit; }
    // Whether such messages go before those that were already waiting.
    void SetPrioritizeEventBounces(bool prioritize) { m_prioritizeBounces = prioritize; }

    AIInstance* FindObjectAIInstance(uint32_t sceneID, uint32_t objectID, std::string_view modelName) const;
    AIInstance* FindUserAIInstance(uint32_t userID, std::string_view modelName) const;

private:
    // What a handler is given. It cannot stay in the queue, which the handler may make grow.
    struct Delivery {
        Array<char, MemoryTag::Messages> name;
        Array<AIVariable, MemoryTag::Messages> values;
    };

    // The instance and the handler to which a message is being delivered.
    struct Sender {
        const AIInstance* instance = nullptr;
        std::string_view handler;
    };

    static constexpr uint32_t kDefaultBounceLimit = 512;

    bool HasRoomFor(std::span<const uint8_t> record);
    void EndRefusalOnceDrained();
    void WarnOfRefusal() const;
    AIInstance* FindReceiver(const MessageAddress& address, std::string_view modelName) const;
    void DeliverNext();
    void Deliver(MessageReader record, AIInstance& receiver);

    Game& m_game;
    MessageBuilder m_builder;
    CommandBuffer m_queue; // entries: each record behind its receiver's token
    DelayedMessages m_delayed;
    uint32_t m_waitingCount = 0; // in both queues
    bool m_refusing = false;     // from the bound until a dispatch ends with less than half of it waiting
    Sender m_sender;

    uint32_t m_readPosition = 0;
    uint32_t m_bouncedBytes = 0; // sent by the running handler, and placed at the read position
    uint32_t m_dispatchDepth = 0;
    Array<Owned<Delivery>, MemoryTag::Messages> m_deliveries; // by depth

    DispatchHook m_hook;
    uint32_t m_bounceLimit = kDefaultBounceLimit;
    bool m_prioritizeBounces = false;
};

} // namespace Corvane::EngineCore
