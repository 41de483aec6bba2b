#include "EngineCore/HighLevel/HUD/HUDTree.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

namespace Corvane::EngineCore {

namespace {

constexpr float kCursorRayLength = 100.0f;

// kKey… of the input package that the HUD itself reacts to.
enum Key : uint8_t { kKeyUp = 30, kKeyDown = 31, kKeyRight = 32, kKeyLeft = 33, kKeyReturn = 35 };

// From the user's upright view to the screen, which the camera's projection is turned with.
Vector2 TurnToScreen(Vector2 point, int16_t rotation)
{
    switch (rotation) {
    case 90: return {point.y, -point.x};
    case 180: return {-point.x, -point.y};
    case -90: return {-point.y, point.x};
    default: return point;
    }
}

// The ray from the camera through the cursor, starting on the near plane.
std::optional<Ray3> ComputeCursorRay(Vector2 cursor, const GamePlayer& user)
{
    Object* camera = user.GetCamera();
    ObjectCameraAttributes* lens = camera ? camera->GetAttributes<ObjectCameraAttributes>() : nullptr;
    const GFXDevice* device = Kernel::GetInstance().GetGFXDevice();
    if (!lens || !device)
        return std::nullopt;
    lens->ComputeProjectionMatrix(*device);

    const float nearDistance = lens->GetLens().minViewDistance;
    const Vector2 clamped = {Math::Clamp(cursor.x, -1.0f, 1.0f), Math::Clamp(cursor.y, -1.0f, 1.0f)};
    const Vector2 onScreen = TurnToScreen(clamped, device->GetOptions().screenRotation);
    const Vector3 point = lens->UnProjectPoint({onScreen.x, onScreen.y, -nearDistance});
    const Vector3 eye = camera->GetTransform().GetTranslation(Space::Global);
    const Vector3 direction = (point - eye).Normalized();
    return Ray3(eye + direction * nearDistance, direction, kCursorRayLength);
}

} // namespace

void HUDTree::UpdateFromInput()
{
    INPDevice* device = Kernel::GetInstance().GetINPDevice();
    if (!device || !device->IsInitialized()) {
        Log::Warning(LogCategory::Debug, "HUDTree::UpdateFromInput ( ) : input device not initialized");
        return;
    }
    if (!IsFocusValid(m_focused))
        SetFocus(nullptr);
    m_cursorShape = HUDCursorShape::Default;
    m_input.Take(*device);
    Game* game = Kernel::GetInstance().GetCurrentGame();
    ProcessInput(game);
    m_input.mouseButtonInputActive = device->IsMouseButtonInputActive();

    if (m_notifiedFocus != m_focused) {
        Collect(m_notifiedFocus, HUDElementEvent::LoseFocus);
        Collect(m_focused, HUDElementEvent::GainFocus);
        m_notifiedFocus = m_focused;
    }
    for (HUDAction* action : m_actionsToStart)
        CallAction(action);
    if (game)
        m_forwarding.Send(m_input, *game);
}

// The component and all that hold it can be seen and used.
bool HUDTree::IsFocusValid(const HUDElement* component) const
{
    if (!component || !component->HasFlag(HUDElementFlag::Focusable))
        return false;
    for (; component; component = component->GetParent()) {
        const bool usable = component->GetFlags().HasAll({HUDElementFlag::Active, HUDElementFlag::Visible});
        if (!usable || component->GetSize() == Vector2() || component->GetOpacity() == 0)
            return false;
    }
    return true;
}

// While a component is modal, only it and what it holds take the pointer.
bool HUDTree::IsInteractive(const HUDElement& component) const
{
    if (!component.GetFlags().HasAll({HUDElementFlag::Focusable, HUDElementFlag::Active}))
        return false;
    if (m_modals.IsEmpty())
        return true;
    for (const HUDElement* ancestor = &component; ancestor; ancestor = ancestor->GetParent()) {
        if (ancestor == m_modals.GetLast())
            return true;
    }
    return false;
}

void HUDTree::Collect(HUDAction* action)
{
    if (action)
        m_actionsToStart.Add(action);
}

void HUDTree::Collect(const HUDElement* component, HUDElementEvent event)
{
    if (component)
        Collect(component->GetAction(event));
}

// The actions start in the order collected. One that is collected twice starts once, since it runs by then.
void HUDTree::ProcessInput(Game* game)
{
    m_actionsToStart.RemoveAll();
    if (m_input.keyboardPresent && m_focused)
        ProcessKeyboard();
    if (game && m_input.mousePresent)
        ProcessPointer(*game);
}

void HUDTree::ProcessKeyboard()
{
    HUDElement& focused = *m_focused;
    constexpr std::pair<uint8_t, HUDElementEvent> kArrows[] = {{kKeyUp, HUDElementEvent::KeyUp},
                                                               {kKeyDown, HUDElementEvent::KeyDown},
                                                               {kKeyRight, HUDElementEvent::KeyRight},
                                                               {kKeyLeft, HUDElementEvent::KeyLeft}};
    for (const auto& [key, event] : kArrows) {
        if (m_input.keysPressed.Get(key))
            Collect(&focused, event);
    }
    if (m_input.keysPressed.Get(kKeyReturn) &&
        (focused.IsA(HUDElementKind::Button) || focused.IsA(HUDElementKind::Edit)))
        Collect(&focused, HUDElementEvent::B);
    if (focused.IsA(HUDElementKind::Edit))
        ProcessTextEntry(focused);
    if (focused.IsA(HUDElementKind::List) && focused.HasKindFlag(HUDKindFlag::MouseWheel)) {
        if (m_input.wheelStep > 0)
            focused.ListScrollOneItemUp();
        else if (m_input.wheelStep < 0)
            focused.ListScrollOneItemDown();
    }
}

void HUDTree::ProcessPointer(Game& game)
{
    if (const GamePlayer* user = game.GetCurrentPlayer()) {
        if (const std::optional<Ray3> ray = ComputeCursorRay(m_input.cursor, *user))
            m_input.cursorRay = *ray;
    }
    ProcessPointerOnComponents();
}

} // namespace Corvane::EngineCore
