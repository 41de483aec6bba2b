// The head-up display of one user. Its game player owns it, and the game's frame hands it the input of each frame
// before the AI models run. Counted; main thread only.
#pragma once

#include "EngineCore/HighLevel/HUD/HUDInputForwarding.h"
#include "EngineCore/HighLevel/HUD/HUDInputSnapshot.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

namespace Corvane::EngineCore {

class Game;

// kCursorShape… of the hud package.
enum class HUDCursorShape : uint8_t { Default = 0, None = 1, HandPointing = 2, IBeam = 7 };

class HUDTree final : public RefCounter {
public:
    HUDTree();
    ~HUDTree() override;

    // The game frame's input step: the snapshot, the HUD's own handling, then the events for the AI models.
    void UpdateFromInput();
    const HUDInputSnapshot& GetInput() const { return m_input; }

    // Which input events go to which AI model, from the first binding on.
    void BindEvent(uint32_t type, uint32_t filter, uint32_t destination, std::string_view model);
    std::span<const HUDInputForwarding::Binding> GetBindings() const { return m_forwarding.GetBindings(); }

    HUDCursorShape GetCursorShape() const { return m_cursorShape; }
    void SetCursorShape(HUDCursorShape shape) { m_cursorShape = shape; }

    void Clear();

private:
    void ProcessPointer(Game& game);

    HUDInputSnapshot m_input;
    HUDInputForwarding m_forwarding;
    HUDCursorShape m_cursorShape = HUDCursorShape::Default;
};

} // namespace Corvane::EngineCore
