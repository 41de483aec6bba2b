// A HUD action: a small program that changes the HUD over time, with four call arguments and four registers. Its tree
// creates, owns, starts and runs it; scripts and templates write its program. Main thread only.
//
// A program is a run of commands without a header. A command is its type byte, its operands, each a tag byte and the
// tag's payload, and the end marker 0xFF:
//
//     action.CommandBegin(HUDCommandType::SetOpacity);
//     action.CommandPushHandle(component.GetHandle());
//     action.CommandPushNumber(128);
//     action.CommandEnd();
#pragma once

#include "EngineCore/HighLevel/HUD/HUDActionTypes.h"
#include "EngineCore/LowLevel/Core/Files/CommandBuffer.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Memory/ScriptMemory.h"

#include <array>
#include <optional>
#include <span>
#include <string_view>

namespace Corvane::EngineCore {

class HUDTree;

// A call argument or a register. Each kind is read back only as itself. What it holds counts against the scripts'
// memory bound (ScriptMemory), as the program does.
class HUDValueSlot {
public:
    HUDValueKind GetKind() const { return m_kind; }

    void SetNone() { m_kind = HUDValueKind::None; }
    void SetBoolean(bool value);
    void SetNumber(float value);
    void SetString(std::string_view text);
    void SetHandle(HUDHandle handle);

    std::optional<bool> GetBoolean() const;
    std::optional<float> GetNumber() const;
    // Followed by a zero byte.
    std::optional<std::string_view> GetString() const;
    std::optional<HUDHandle> GetHandle() const;

    // What storing the text adds to what the slot holds.
    size_t GetGrowthFor(std::string_view text) const
    {
        return ScriptMemory::GetGrowth(m_bytes.GetCapacity(), text.size() + 1);
    }

private:
    bool Store(HUDValueKind kind, std::span<const uint8_t> bytes);

    HUDValueKind m_kind = HUDValueKind::None;
    Buffer m_bytes; // keeps its storage from one value to the next
    ScriptMemory::Share m_held;
};

// What the runtime value operands read, taken from the tree and the game when a run starts.
struct HUDRuntimeValues {
    Vector2 lastClickedPoint = {}; // where mouse button 0 last went down, -1..1
    Vector2 cursorPoint = {};
    HUDHandle currentUser = {};
    HUDHandle mainObject = {};
    HUDHandle mainCamera = {};
};

class HUDAction;

// Reads the operands of one command, which end where its end marker stands. Past them every value is neutral.
class HUDOperandReader {
public:
    HUDOperandReader(std::span<const uint8_t> operands, const HUDAction& action, const HUDRuntimeValues& values)
        : m_rest(operands), m_action(action), m_values(values)
    {}

    // Without consuming it; EndOfCommand once no operand is left.
    HUDValueKind PeekKind() const;
    bool IsAtEnd() const { return m_rest.empty(); }

    // Each consumes the whole operand, whatever it gives.
    float ReadNumber();
    bool ReadBoolean();
    // Followed by a zero byte. None for an absent string, and for every operand that is not a string.
    std::optional<std::string_view> ReadString();
    HUDHandle ReadHandle();
    void Skip();

private:
    struct Operand {
        CommandTag tag{};
        std::span<const uint8_t> payload;
    };
    Operand Take();
    const HUDValueSlot* SlotOf(uint8_t runtimeValue) const;

    std::span<const uint8_t> m_rest;
    const HUDAction& m_action;
    const HUDRuntimeValues& m_values;
};

class HUDAction {
public:
    static constexpr uint32_t kSlotCount = 4;

    HUDAction() = default;
    HUDAction(const HUDAction&) = delete;
    HUDAction& operator=(const HUDAction&) = delete;

    // Set once, by the tree that creates the action.
    HUDTree* GetOwner() const { return m_owner; }
    void SetOwner(HUDTree* owner) { m_owner = owner; }
    HUDHandle GetHandle() const
    {
        return {TokenKind::HUDAction, m_token.Issue(TokenKind::HUDAction, const_cast<HUDAction*>(this))};
    }
    // Null unless the handle names a living action.
    static HUDAction* FromHandle(HUDHandle handle);

    // Writing. Appends always go to the end of the program.

    bool CommandBegin(HUDCommandType type) { return CommandBegin(uint8_t(type)); }
    bool CommandBegin(uint8_t type);
    // Each fails, with a message, unless a command is open. A null text is an absent string, unlike "".
    bool CommandPushBoolean(bool value);
    bool CommandPushNumber(float value);
    bool CommandPushString(const char* text);
    bool CommandPushString(std::string_view text);
    bool CommandPushHandle(HUDHandle handle);
    bool CommandPushRuntimeArgument(uint8_t id);
    bool CommandEnd();
    // The check that a script's closing of a command runs. Every program passes: the interpreter walks each command's
    // operands within it, skips what it does not know, and runs no command that lacks its end marker.
    bool CommandList_Validate() const { return true; }
    bool IsCommandOpen() const { return m_open; }
    std::span<const uint8_t> GetProgram() const { return m_program.GetBytes(); }
    // What appending that many bytes adds to what the program holds, which grows by doubling.
    size_t GetProgramGrowthFor(size_t bytes) const;
    // What a tag that a script gives the action makes its tree hold, for as long as the action lives.
    void CountTag(size_t bytes) { m_tagBytes.Set(bytes); }
    // Forgets the program, keeping its storage.
    void ClearProgram();

    // Slots. An index beyond them is ignored.

    void ClearCallArguments();
    // Into the next free call argument; none left drops it.
    HUDValueSlot* AddCallArgument();
    uint8_t GetCallArgumentCount() const { return m_callArgumentCount; }
    HUDValueSlot* GetCallArgument(uint32_t index) { return index < kSlotCount ? &m_callArguments[index] : nullptr; }
    const HUDValueSlot* GetCallArgument(uint32_t index) const
    {
        return index < kSlotCount ? &m_callArguments[index] : nullptr;
    }
    HUDValueSlot* GetRegister(uint32_t index) { return index < kSlotCount ? &m_registers[index] : nullptr; }
    const HUDValueSlot* GetRegister(uint32_t index) const { return index < kSlotCount ? &m_registers[index] : nullptr; }

    // Run state

    // Back to the first command, not waiting, not paused. Arguments and registers stay.
    void Reset();
    uint32_t GetReadPosition() const { return m_cursor; }
    float GetElapsedTime() const { return m_elapsed; }
    bool IsWaiting() const { return m_waiting; }
    bool IsPaused() const { return m_paused; }
    void SetPaused(bool paused) { m_paused = paused; }
    // Among its tree's running actions.
    bool IsRunning() const { return m_running; }

    // Runs commands from the read position until one yields or the program ends. `finished` comes back set when
    // the action has ended, and clear when it goes on in a later run. Always true.
    bool Run(float timeStep, bool& finished);

    // The share of the distance left at `previous` that the easing covers up to `next`.
    static float Interpolate(uint8_t interpolator, float previous, float next, float duration);

private:
    friend class HUDActionScheduler;
    friend class HUDInterpreter;

    bool BeginArgument(CommandTag tag);
    // After every change of the program. Gives `written` back.
    bool CountProgram(bool written);

    CommandBuffer m_program;
    ScriptMemory::Share m_programBytes;
    ScriptMemory::Share m_tagBytes;
    uint32_t m_cursor = 0;
    std::array<HUDValueSlot, kSlotCount> m_callArguments;
    std::array<HUDValueSlot, kSlotCount> m_registers;
    float m_elapsed = 0.0f;
    bool m_waiting = false;
    bool m_open = false;
    bool m_paused = false;
    uint8_t m_callArgumentCount = 0;
    HUDTree* m_owner = nullptr;

    // Kept by the scheduler, so that neither question scans a list.
    bool m_running = false;
    bool m_stopDeferred = false;

    mutable Token m_token;
};

// The index of the end marker of the command whose operands begin at `start`, found by walking the operands by their
// tags. None when the program ends first.
std::optional<uint32_t> FindHUDCommandEnd(std::span<const uint8_t> program, uint32_t start);

} // namespace Corvane::EngineCore
