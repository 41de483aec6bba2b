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
    m_cursorShape = HUDCursorShape::Default;
    m_input.Take(*device);

    Game* game = Kernel::GetInstance().GetCurrentGame();
    if (game && m_input.mousePresent)
        ProcessPointer(*game);
    m_input.mouseButtonInputActive = device->IsMouseButtonInputActive();
    if (game)
        m_forwarding.Send(m_input, *game);
}

void HUDTree::ProcessPointer(Game& game)
{
    if (const GamePlayer* user = game.GetCurrentPlayer()) {
        if (const std::optional<Ray3> ray = ComputeCursorRay(m_input.cursor, *user))
            m_input.cursorRay = *ray;
    }
}

} // namespace Corvane::EngineCore
