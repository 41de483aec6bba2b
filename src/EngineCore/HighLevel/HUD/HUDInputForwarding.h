// Turns a frame's input snapshot into the input handlers' AI messages. Without bindings every handler goes to each of
// the current user's AI models that has it; once a script has bound an event, only bound events are sent, each to its
// own model. Held by a HUD tree; main thread only.
#pragma once

#include "EngineCore/HighLevel/HUD/HUDText.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"

namespace Corvane::EngineCore {

class Game;
class GamePlayer;
class MessageManager;
struct HUDInputSnapshot;

// The event types of bindings, as the `input` package names them. 3 has no name and never sends.
enum class HUDInputEventType : uint32_t {
    MouseMove = 0,
    MouseButtonDown = 1,
    MouseButtonUp = 2,
    KeyboardKeyDown = 4,
    KeyboardKeyUp = 5,
    JoypadStickMove = 6,
    JoypadButtonDown = 7,
    JoypadButtonUp = 8,
};

// Who receives a bound event.
enum class HUDInputDestination : uint32_t { MainCamera = 0, MainObject = 1, User = 255 };

class HUDInputForwarding {
public:
    struct Binding {
        uint32_t type = 0;   // a HUDInputEventType, or another number, which never sends
        uint32_t filter = 0; // the key, the stick or the joypad button; unused by mouse events
        uint32_t destination = 0;
        HUDText model;
    };

    // Nothing is added when the list cannot grow.
    void Bind(uint32_t type, uint32_t filter, uint32_t destination, std::string_view model);
    std::span<const Binding> GetBindings() const { return {m_bindings.begin(), m_bindings.end()}; }
    void Clear() { m_bindings.RemoveAll(); }

    // Into the game's queue, for delivery in this frame.
    void Send(const HUDInputSnapshot& input, Game& game) const;

private:
    void SendToAll(const HUDInputSnapshot& input, GamePlayer& user, MessageManager& messages) const;
    void SendBound(const HUDInputSnapshot& input, GamePlayer& user, MessageManager& messages) const;

    Array<Binding, MemoryTag::ScriptValues> m_bindings; // the scripts' own, against their memory bound
};

} // namespace Corvane::EngineCore
