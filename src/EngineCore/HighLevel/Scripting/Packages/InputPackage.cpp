// The `input` package. There is one input device; the user only has to be a local one.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<INPDevice> : OneValue {
    static INPDevice* Find(const ScriptCall& call, uint32_t index)
    {
        const GamePlayer* user = ScriptTarget<GamePlayer>::Find(call, index);
        return user && user->IsLocal() ? Kernel::GetInstance().GetINPDevice() : nullptr;
    }
};

namespace {

constexpr uint32_t kJoypadTypeNone = 0;
constexpr uint32_t kJoypadTypePhone = 3;

void SetJoypadVibrationsMagnitude(INPDevice& device, uint8_t joypad, float magnitude)
{
    device.SetJoypadVibrationsMagnitude(joypad, Math::Clamp(magnitude, -1.0f, 1.0f));
}

uint32_t GetJoypadType(INPDevice&, uint8_t joypad)
{
    return joypad == 0 ? kJoypadTypePhone : kJoypadTypeNone;
}

bool EnableMultiTouch(INPDevice& device, bool enable)
{
    device.EnableMultiTouch(enable);
    return true;
}

bool EnableVirtualMouse(INPDevice& device, bool enable)
{
    enable ? device.EnableVirtualMouse() : device.DisableVirtualMouse();
    return true;
}

void SetVirtualMouseButtonDown(INPDevice& device, uint8_t button, bool down)
{
    device.SetVirtualMouseButtonDown(button, down);
}

// On the current user's HUD, whoever the user given is. The binding counts against the scripts' memory bound.
void BindEvent(ScriptValue user, uint32_t type, uint32_t filter, uint32_t destination, std::string_view model)
{
    const Game* game = Kernel::GetInstance().GetCurrentGame();
    const GamePlayer* current = game ? game->GetCurrentPlayer() : nullptr;
    HUDTree* tree = current ? current->GetHUDTree() : nullptr;
    if (tree && user.call->HasRoomFor(sizeof(HUDInputForwarding::Binding) + model.size() + 1))
        tree->BindEvent(type, filter, destination, model);
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&SetJoypadVibrationsMagnitude>("setJoypadVibrationsMagnitude", "", "hUser, nJoypad, nMagnitude"),
    Row<&GetJoypadType>("getJoypadType", "kType", "hUser, nJoypad"),
    Row<&DoNothing>("enableJoypadMotionSensors", "", "hUser, nJoypad, bEnable"),
    Row<&DoNothing>("enableJoypadIRMotionSensors", "", "hUser, nJoypad, bEnable"),
    Row<&EnableMultiTouch>("enableMultiTouch", "bOK", "hUser, bEnable"),
    Row<&EnableVirtualMouse>("enableVirtualMouse", "bOK", "hUser, bEnable"),
    Row<&INPDevice::SetVirtualMousePosition>("setVirtualMousePosition", "", "hUser, x, y"),
    Row<&SetVirtualMouseButtonDown>("setVirtualMouseButtonDown", "", "hUser, nButton, bDown"),
    Hidden(Row<&BindEvent>("bindEvent", "", "hUser, kEventType, kEventFilter, kDstObjectOrUser, sDstAIModel")),
};

constexpr ScriptAPIConstant kConstants[] = {
    Constant("kJoypadTypeNone", 0),
    Constant("kJoypadTypeStandard", 1),
    Constant("kJoypadTypeWiimote", 2),
    Constant("kJoypadTypeIPhone", 3),
    Constant("kJoypadTypePhone", 3),
    Constant("kJoypadTypePSP", 4),
    Constant("kJoypadTypePS3", 5),
    Constant("kJoypadButtonWiimoteA", 0),
    Constant("kJoypadButtonWiimoteB", 1),
    Constant("kJoypadButtonWiimoteOne", 2),
    Constant("kJoypadButtonWiimoteTwo", 3),
    Constant("kJoypadButtonWiimoteMinus", 4),
    Constant("kJoypadButtonWiimoteHome", 5),
    Constant("kJoypadButtonWiimotePlus", 6),
    Constant("kJoypadButtonWiimoteUp", 7),
    Constant("kJoypadButtonWiimoteDown", 8),
    Constant("kJoypadButtonWiimoteLeft", 9),
    Constant("kJoypadButtonWiimoteRight", 10),
    Constant("kJoypadButtonWiimoteZ", 11),
    Constant("kJoypadButtonWiimoteC", 12),
    Constant("kJoypadButtonPSPCross", 0),
    Constant("kJoypadButtonPSPCircle", 1),
    Constant("kJoypadButtonPSPTriangle", 2),
    Constant("kJoypadButtonPSPSquare", 3),
    Constant("kJoypadButtonPSPL", 4),
    Constant("kJoypadButtonPSPR", 6),
    Constant("kJoypadButtonPSPUp", 7),
    Constant("kJoypadButtonPSPDown", 8),
    Constant("kJoypadButtonPSPLeft", 9),
    Constant("kJoypadButtonPSPRight", 10),
    Constant("kJoypadButtonPSPSelect", 11),
    Constant("kJoypadButtonPSPStart", 12),
    Constant("kJoypadButtonPS3Cross", 0),
    Constant("kJoypadButtonPS3Circle", 1),
    Constant("kJoypadButtonPS3Triangle", 2),
    Constant("kJoypadButtonPS3Square", 3),
    Constant("kJoypadButtonPS3L1", 4),
    Constant("kJoypadButtonPS3R1", 6),
    Constant("kJoypadButtonPS3Up", 7),
    Constant("kJoypadButtonPS3Down", 8),
    Constant("kJoypadButtonPS3Left", 9),
    Constant("kJoypadButtonPS3Right", 10),
    Constant("kJoypadButtonPS3Select", 11),
    Constant("kJoypadButtonPS3Start", 12),
    Constant("kJoypadButtonPS3L2", 13),
    Constant("kJoypadButtonPS3R2", 14),
    Constant("kJoypadButtonPS3L3", 15),
    Constant("kJoypadButtonPS3R3", 16),
    Constant("kEventTypeOnMouseMove", 0),
    Constant("kEventTypeOnMouseButtonDown", 1),
    Constant("kEventTypeOnMouseButtonUp", 2),
    Constant("kEventTypeOnKeyboardKeyDown", 4),
    Constant("kEventTypeOnKeyboardKeyUp", 5),
    Constant("kEventTypeOnJoypadStickMove", 6),
    Constant("kEventTypeOnJoypadButtonDown", 7),
    Constant("kEventTypeOnJoypadButtonUp", 8),
    Constant("kCurrentUserMainCamera", 0),
    Constant("kCurrentUserMainObject", 1),
    Constant("kCurrentUser", 255),
    Constant("kKeyUp", 30),
    Constant("kKeyDown", 31),
    Constant("kKeyRight", 32),
    Constant("kKeyLeft", 33),
    Constant("kKeySpace", 36),
    Constant("kKeyReturn", 35),
    Constant("kKeyEscape", 34),
    Constant("kKeyTab", 43),
    Constant("kKeyLControl", 26),
    Constant("kKeyRControl", 27),
    Constant("kKeyLShift", 28),
    Constant("kKeyRShift", 29),
    Constant("kKeyLAlt", 112),
    Constant("kKeyRAlt", 113),
    Constant("kKeyPageUp", 37),
    Constant("kKeyPageDown", 38),
    Constant("kKeyHome", 39),
    Constant("kKeyEnd", 40),
    Constant("kKeyInsert", 41),
    Constant("kKeyDelete", 42),
    Constant("kKeyBackspace", 76),
    Constant("kKeyA", 0),
    Constant("kKeyB", 1),
    Constant("kKeyC", 2),
    Constant("kKeyD", 3),
    Constant("kKeyE", 4),
    Constant("kKeyF", 5),
    Constant("kKeyG", 6),
    Constant("kKeyH", 7),
    Constant("kKeyI", 8),
    Constant("kKeyJ", 9),
    Constant("kKeyK", 10),
    Constant("kKeyL", 11),
    Constant("kKeyM", 12),
    Constant("kKeyN", 13),
    Constant("kKeyO", 14),
    Constant("kKeyP", 15),
    Constant("kKeyQ", 16),
    Constant("kKeyR", 17),
    Constant("kKeyS", 18),
    Constant("kKeyT", 19),
    Constant("kKeyU", 20),
    Constant("kKeyV", 21),
    Constant("kKeyW", 22),
    Constant("kKeyX", 23),
    Constant("kKeyY", 24),
    Constant("kKeyZ", 25),
    Constant("kKeyF1", 44),
    Constant("kKeyF2", 45),
    Constant("kKeyF3", 46),
    Constant("kKeyF4", 47),
    Constant("kKeyF5", 48),
    Constant("kKeyF6", 49),
    Constant("kKeyF7", 50),
    Constant("kKeyF8", 51),
    Constant("kKeyF9", 52),
    Constant("kKeyF10", 53),
    Constant("kKeyF11", 54),
    Constant("kKeyF12", 55),
    Constant("kKey0", 56),
    Constant("kKey1", 57),
    Constant("kKey2", 58),
    Constant("kKey3", 59),
    Constant("kKey4", 60),
    Constant("kKey5", 61),
    Constant("kKey6", 62),
    Constant("kKey7", 63),
    Constant("kKey8", 64),
    Constant("kKey9", 65),
    Constant("kKeyMenu", 115),
};

} // namespace

constexpr ScriptAPIPackage kInputPackage("input", kFunctions, kConstants);

} // namespace Corvane::EngineCore
