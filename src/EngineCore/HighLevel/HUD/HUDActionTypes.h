// The numbers that HUD action programs share with scripts and templates: command types, runtime values, the kinds of
// value that an operand or a slot holds, and the easing curves.
#pragma once

#include "EngineCore/LowLevel/Core/Memory/Token.h"

#include <cstdint>

namespace Corvane::EngineCore {

// What a slot holds, what a push writes and what a type query reports. Scripts see these numbers.
enum class HUDValueKind : uint8_t { None, Boolean, Number, String, Handle, EndOfCommand = 255 };

// Stored in programs and slots in place of an address: a kind and a token that dies with its object.
struct HUDHandle {
    TokenKind kind = TokenKind::Object;
    uint32_t token = Token::kNone;

    bool IsEmpty() const { return token == Token::kNone; }
    bool operator==(const HUDHandle&) const = default;
};

// Looked up when an operand is read, not when it is written.
enum class HUDRuntimeValue : uint8_t {
    LastClickedZoneObject = 1,
    LastClickedZoneID,
    LastClickedScreenPointX,
    LastClickedScreenPointY,
    CurrentUserMainObject,
    CurrentUserMainCamera,
    CallArgument0,
    CallArgument1,
    CallArgument2,
    CallArgument3,
    CurrentCursorScreenPointX,
    CurrentCursorScreenPointY,
    CurrentUser,
    Register0,
    Register1,
    Register2,
    Register3,
};

enum class HUDCommandType : uint8_t {
    SetViewMode = 1,
    CallAction,
    SendEventToObject,
    SetVisible,
    SetActive,
    SetFocus,
    SetPosition,
    SetSize,
    SetOpacity,
    InterpolatePosition,
    InterpolateSize,
    InterpolateOpacity,
    Sleep,
    SetCursorVisible,
    StartTimer,
    PauseTimer,
    StopTimer,
    SetCursorPosition,
    PlayMovie,
    PauseMovie,
    StopMovie,
    InterpolateProgressValue,
    SendEventToUser,
    StopAction,
    PlaySound,
    SetBackgroundColor,
    SetForegroundColor,
    SetBorderColor,
    SetLabelText,
    SetBackgroundImage,
    InterpolateBackgroundColor,
    InterpolateForegroundColor,
    InterpolateBorderColor,
    SetButtonText,
    SetEditText,
    EnterModalMode,
    LeaveModalMode,
    SetCheckText,
    SetCheckState,
    MatchScreenSpaceCenter,
    MatchScreenSpaceBottomLeftCorner,
    MatchScreenSpaceTopLeftCorner,
    MatchScreenSpaceBottomRightCorner,
    MatchScreenSpaceTopRightCorner,
    InterpolateWidth,
    InterpolateHeight,
    SetWidth,
    SetHeight,
    MatchScreenSpaceWidth,
    MatchScreenSpaceHeight,
    CopyEditTextToRegister,
    CopyTagToRegister,
    CopyCheckStateToRegister,
    CopyListItemTextToRegister,
    CopyListLastSelectedItemToRegister,
    CopyProgressValueToRegister,
    CopySliderValueToRegister,
    SetRotation,
    InterpolateRotation,
    SetBackgroundImageUVOffset,
    SetBackgroundImageUVScale,
    StopSound,
    PauseSound,
    ResumeSound,
    PlaySoundLoop,
};

constexpr uint8_t kHUDCommandTypeCount = uint8_t(HUDCommandType::PlaySoundLoop);
// Closes every command.
constexpr uint8_t kHUDEndOfCommand = 0xFF;

// Any other value is flat: the property keeps its value until the time is up.
enum class HUDInterpolator : uint8_t {
    Linear = 1,
    Power2,
    Power3,
    Power4,
    Root2,
    Root3,
    Root4,
    Spring1,
    Spring2,
    Spring3,
    Spring4,
    Spring5,
    Spring6,
};

} // namespace Corvane::EngineCore
