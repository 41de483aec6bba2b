#include "EngineCore/HighLevel/HUD/HUDInputForwarding.h"

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/HUD/HUDInputSnapshot.h"
#include "EngineCore/HighLevel/Object/Object.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kForwardedMouseButtonCount = 5;
constexpr uint32_t kStickCount = 2;
constexpr uint32_t kMotionSensorCount = 2;

// A handler's name and its numbers, built without allocating.
class Event {
public:
    explicit Event(const char* handler) : m_handler(handler) {}

    const char* GetHandler() const { return m_handler; }

    Event& Add(float number)
    {
        if (m_count < m_numbers.size())
            m_numbers[m_count++] = number;
        return *this;
    }
    Event& Add(const Vector2& v) { return Add(v.x).Add(v.y); }
    Event& Add(const Vector3& v) { return Add(v.x).Add(v.y).Add(v.z); }
    Event& Add(const Ray3& ray) { return Add(ray.origin).Add(ray.GetDirection()); }

    void Send(MessageManager& messages, const MessageAddress& address, std::string_view model) const
    {
        messages.PushMessageArgument(m_handler);
        for (uint32_t i = 0; i < m_count; ++i)
            messages.PushMessageArgument(m_numbers[i]);
        messages.SendMessage(address, model);
    }

private:
    const char* m_handler;
    std::array<float, 16> m_numbers{};
    uint32_t m_count = 0;
};

Event MouseMove(const HUDInputSnapshot& input)
{
    return Event("onMouseMove").Add(input.cursor).Add(input.cursor - input.previousCursor).Add(input.cursorRay);
}

Event MouseButton(const HUDInputSnapshot& input, const char* handler, uint32_t button)
{
    return Event(handler).Add(float(button)).Add(input.cursor).Add(input.cursorRay);
}

Event JoypadStick(const HUDInputSnapshot::Joypad& joypad, uint32_t index, uint32_t stick)
{
    return Event("onJoypadStickMove").Add(float(index)).Add(float(stick)).Add(joypad.sticks[stick]);
}

Event TouchChange(const HUDInputSnapshot& input)
{
    Event event("onTouchSequenceChange");
    for (uint32_t i = 0; i < 5; ++i)
        event.Add(float(input.touches[i].tapCount)).Add(input.touches[i].position);
    return event;
}

// Gives each event of the frame, in the order that scripts rely on.
template <class Emit>
void ForEachEvent(const HUDInputSnapshot& input, Emit emit)
{
    if (input.cursorMoved)
        emit(MouseMove(input));
    for (uint32_t button = 0; button < kForwardedMouseButtonCount; ++button) {
        if (input.IsButtonPressed(button))
            emit(MouseButton(input, "onMouseButtonDown", button));
        if (input.IsButtonReleased(button))
            emit(MouseButton(input, "onMouseButtonUp", button));
    }
    if (input.wheelStep != 0)
        emit(Event("onMouseWheel").Add(input.wheelStep > 0 ? 1.0f : -1.0f));

    for (uint32_t index = 0; index < input.joypads.size(); ++index) {
        const HUDInputSnapshot::Joypad& joypad = input.joypads[index];
        for (uint32_t stick = 0; stick < kStickCount; ++stick) {
            if (joypad.stickChanged[stick])
                emit(JoypadStick(joypad, index, stick));
        }
        for (uint32_t sensor = 0; sensor < kMotionSensorCount; ++sensor) {
            if (joypad.motionChanged[sensor])
                emit(Event("onJoypadMove").Add(float(index)).Add(float(sensor)).Add(joypad.motions[sensor]));
        }
        if (joypad.irChanged) {
            Event event("onJoypadIRMove");
            event.Add(float(index)).Add(0.0f);
            for (const Vector3& point : joypad.irPoints)
                event.Add(point);
            emit(event);
        }
        for (uint32_t button = 0; button < HUDInputSnapshot::kJoypadButtonCount; ++button) {
            if (joypad.IsButtonPressed(button))
                emit(Event("onJoypadButtonDown").Add(float(index)).Add(float(button)));
            if (joypad.IsButtonReleased(button))
                emit(Event("onJoypadButtonUp").Add(float(index)).Add(float(button)));
        }
    }

    for (uint32_t key = 0; key < HUDInputSnapshot::kKeyCount; ++key) {
        if (input.keysPressed.Get(key))
            emit(Event("onKeyboardKeyDown").Add(float(key)));
        if (input.keysReleased.Get(key))
            emit(Event("onKeyboardKeyUp").Add(float(key)));
    }

    if (input.touchSequenceEnded) {
        emit(TouchChange(input));
        emit(Event("onTouchSequenceEnd"));
    } else if (input.touchSequenceBegan) {
        emit(Event("onTouchSequenceBegin"));
        emit(TouchChange(input));
    } else if (input.touchesChanged) {
        emit(TouchChange(input));
    }
}

// The event of a binding, when it happened in this frame.
std::optional<Event> FindBoundEvent(const HUDInputSnapshot& input, const HUDInputForwarding::Binding& binding)
{
    const uint32_t filter = binding.filter;
    const HUDInputSnapshot::Joypad& joypad = input.joypads[0];
    switch (HUDInputEventType(binding.type)) {
    case HUDInputEventType::MouseMove:
        if (input.cursorMoved)
            return MouseMove(input);
        break;
    case HUDInputEventType::MouseButtonDown:
        if (input.IsButtonPressed(0))
            return MouseButton(input, "onMouseButtonDown", 0);
        break;
    case HUDInputEventType::MouseButtonUp:
        if (input.IsButtonReleased(0))
            return MouseButton(input, "onMouseButtonUp", 0);
        break;
    case HUDInputEventType::KeyboardKeyDown:
        if (filter < HUDInputSnapshot::kKeyCount && input.keysPressed.Get(filter))
            return Event("onKeyboardKeyDown").Add(float(filter));
        break;
    case HUDInputEventType::KeyboardKeyUp:
        if (filter < HUDInputSnapshot::kKeyCount && input.keysReleased.Get(filter))
            return Event("onKeyboardKeyUp").Add(float(filter));
        break;
    case HUDInputEventType::JoypadStickMove:
        if (filter < kStickCount && joypad.stickChanged[filter])
            return JoypadStick(joypad, 0, filter);
        break;
    case HUDInputEventType::JoypadButtonDown:
        if (filter < HUDInputSnapshot::kJoypadButtonCount && joypad.IsButtonPressed(filter))
            return Event("onJoypadButtonDown").Add(0.0f).Add(float(filter));
        break;
    case HUDInputEventType::JoypadButtonUp:
        if (filter < HUDInputSnapshot::kJoypadButtonCount && joypad.IsButtonReleased(filter))
            return Event("onJoypadButtonUp").Add(0.0f).Add(float(filter));
        break;
    }
    return std::nullopt;
}

} // namespace

void HUDInputForwarding::Bind(uint32_t type, uint32_t filter, uint32_t destination, std::string_view model)
{
    m_bindings.Add({type, filter, destination, HUDText(model)});
}

void HUDInputForwarding::Send(const HUDInputSnapshot& input, Game& game) const
{
    GamePlayer* user = game.GetCurrentPlayer();
    if (!user)
        return;
    if (m_bindings.IsEmpty())
        SendToAll(input, *user, game.GetMessageManager());
    else
        SendBound(input, *user, game.GetMessageManager());
}

void HUDInputForwarding::SendToAll(const HUDInputSnapshot& input, GamePlayer& user, MessageManager& messages) const
{
    const AIController& controller = user.GetAIController();
    const MessageAddress address = MessageManager::AddressOf(user);
    ForEachEvent(input, [&](const Event& event) {
        for (uint32_t i = 0; i < controller.GetAIInstanceCount(); ++i) {
            if (const AIInstance& instance = *controller.GetAIInstanceAt(i);
                instance.TakesEngineEvent(event.GetHandler()))
                event.Send(messages, address, instance.GetModel()->GetName().View());
        }
    });
}

void HUDInputForwarding::SendBound(const HUDInputSnapshot& input, GamePlayer& user, MessageManager& messages) const
{
    for (const Binding& binding : m_bindings) {
        Object* object = nullptr;
        switch (HUDInputDestination(binding.destination)) {
        case HUDInputDestination::MainObject: object = user.GetMainObject(); break;
        case HUDInputDestination::MainCamera: object = user.GetMainCamera(); break;
        case HUDInputDestination::User: break;
        default: continue;
        }
        const bool toUser = HUDInputDestination(binding.destination) == HUDInputDestination::User;
        if (!toUser && !object)
            continue;
        const AIController* controller = toUser ? &user.GetAIController() : object->GetAIController();
        const AIInstance* instance = controller ? controller->GetAIInstance(binding.model.View()) : nullptr;
        if (!instance)
            continue;
        const std::optional<Event> event = FindBoundEvent(input, binding);
        if (event && instance->TakesEngineEvent(event->GetHandler())) {
            event->Send(messages, toUser ? MessageManager::AddressOf(user) : MessageManager::AddressOf(*object),
                        instance->GetModel()->GetName().View());
        }
    }
}

} // namespace Corvane::EngineCore
