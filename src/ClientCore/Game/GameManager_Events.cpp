// Events from the host to the scripts, and from the scripts to the host's native handlers.
#include "ClientCore/Game/GameManager.h"

#include "ClientCore/Network/NetworkManager.h"
#include "ClientCore/Network/QMBIN/QMBINConnectionManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/HighLevel/Scripting/Native/Plugin.h"
#include "EngineCore/Kernel/Kernel.h"

namespace Corvane::ClientCore {

namespace {

constexpr uint8_t kMaxNativeArgumentCount = 64;
constexpr uint32_t kMaxPostedArgumentCount = MessageBuilder::kMaxArgumentCount - 1; // the handler's name is one too

// False for a value that a message cannot carry.
bool PushArgument(MessageBuilder& message, const VZRX::AIVariable& argument)
{
    using enum VZRX::AIVariable::Type;
    switch (argument.type) {
    case Number: message.Push(argument.number); return true;
    case String: message.Push(argument.string); return true;
    case Boolean: message.Push(argument.boolean); return true;
    default: return false;
    }
}

struct ToNative {
    VZRX::AIVariable operator()(bool boolean) const { return boolean; }
    VZRX::AIVariable operator()(float number) const { return number; }
    VZRX::AIVariable operator()(std::string_view text) const { return text.data(); }
    VZRX::AIVariable operator()(MessageReader::ObjectToken) const { return {}; }
};

} // namespace

bool GameManager::PostAIEvent(const String& model, const String& handlerName, uint8_t argumentCount,
                              const VZRX::AIVariable* arguments)
{
    m_eventBuilder.Push(handlerName.View());
    for (uint32_t index = 0, written = 0; index < argumentCount && written < kMaxPostedArgumentCount; ++index)
        written += PushArgument(m_eventBuilder, arguments[index]);
    const auto record = m_eventBuilder.Finish({MessageKind::UserEvent, m_localUserID}, model);
    return !record.empty() && m_inboxes[m_inboxToggle].Append(record);
}

void GameManager::DeliverPostedEvents()
{
    CommandBuffer& inbox = m_inboxes[m_inboxToggle && !m_inboxes[0].IsEmpty() ? 0 : 1];
    m_game->GetMessageManager().AppendRawMessages(inbox.GetBytes());
    inbox.Empty();
    m_inboxToggle = !m_inboxToggle;
}

bool GameManager::RegisterNativeHandler(const String& model, const String& handlerName, NativeHandler handler)
{
    return m_nativeHandlers.Add(model + handlerName, handler);
}

// In a joined session, an event for another user goes to that user alone, and one for a scene goes to its users
// and is delivered here as well.
bool GameManager::ForwardToSession(const MessageReader& record)
{
    const MessageAddress& address = record.GetAddress();
    const bool forOthers = (address.kind == MessageKind::UserEvent && address.id != m_localUserID) ||
                           address.kind == MessageKind::SceneEvent;
    const EngineCore::NetworkInfos* infos = Kernel::GetInstance().GetNetworkInfos();
    QMBINConnectionManager* session = m_network ? m_network->GetQMBINManager() : nullptr;
    if (!forOthers || !session || !infos || infos->currentSessionStatus != ConnectionStatus::Connected)
        return false;
    CommandReader records(record.GetBytes());
    session->SendAIMessage(records, address.id);
    return address.kind == MessageKind::UserEvent;
}

// Never consumes a record for the local user, so the scripts get the event as well.
bool GameManager::OnMessage(MessageReader record)
{
    if (ForwardToSession(record))
        return true;
    if (m_nativeHandlers.IsEmpty() || record.GetAddress().kind != MessageKind::UserEvent)
        return false;

    m_handlerKey.RemoveAll();
    m_handlerKey.Append(record.GetModelName());
    m_handlerKey.Append(record.NextName().value_or(""));
    const NativeHandler* handler = m_nativeHandlers.Get({m_handlerKey.GetData(), m_handlerKey.GetCount()});
    if (!handler)
        return false;

    std::array<VZRX::AIVariable, kMaxNativeArgumentCount> arguments;
    uint8_t count = 0;
    for (std::optional<MessageReader::Argument> next; count < arguments.size() && (next = record.NextArgument());)
        arguments[count++] = std::visit(ToNative(), *next);
    (*handler)(count, arguments.data());
    return false;
}

} // namespace Corvane::ClientCore
