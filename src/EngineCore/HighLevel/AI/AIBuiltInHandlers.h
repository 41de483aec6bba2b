// The handlers that the engine calls of its own accord on the models that declare them, with what they receive and
// when. A handler of any other name is the game's own: only the events that scripts send, and the HUD's actions, call
// it. Constants that live as long as the process; the reference of the script API is written from them.
#pragma once

#include <string_view>

namespace Corvane::EngineCore {

struct AIBuiltInHandler {
    std::string_view name;
    std::string_view arguments; // named as in the functions' signatures
    std::string_view when;
};

// Points run from -1 to 1 across the screen, (-1, -1) at its lower left. A ray starts at the camera and has unit
// length.
inline constexpr AIBuiltInHandler kAIBuiltInHandlers[] = {
    {"onInit", "",
     "first of all, when the instance starts: in its first frame, or at its first event, activation or "
     "state change if that comes sooner; again after a reset"},
    {"onEnterFrame", "", "in every frame, to every active instance, before its current state's onLoop"},
    {"onMouseMove", "nPointX, nPointY, nDeltaX, nDeltaY, nRayPntX, nRayPntY, nRayPntZ, nRayDirX, nRayDirY, nRayDirZ",
     "to the current user's models, in a frame in which the cursor moved"},
    {"onMouseWheel", "nDelta", "to the current user's models, in a frame in which the wheel turned: 1 or -1"},
    {"onMouseButtonDown", "nButton, nPointX, nPointY, nRayPntX, nRayPntY, nRayPntZ, nRayDirX, nRayDirY, nRayDirZ",
     "to the current user's models, in the frame in which a button went down, also when a HUD component takes the "
     "click"},
    {"onMouseButtonUp", "nButton, nPointX, nPointY, nRayPntX, nRayPntY, nRayPntZ, nRayDirX, nRayDirY, nRayDirZ",
     "to the current user's models, in the frame in which a button went up"},
    {"onKeyboardKeyDown", "kKeyCode",
     "to the current user's models, in the frame in which a key went down; the codes "
     "are the input package's kKey constants"},
    {"onKeyboardKeyUp", "kKeyCode", "to the current user's models, in the frame in which a key went up"},
    {"onJoypadStickMove", "nJoypad, nStick, nAxisX, nAxisY",
     "to the current user's models, a frame after a joypad's stick 0 or 1 moved, with its newest place"},
    {"onJoypadButtonDown", "nJoypad, nButton", "to the current user's models, when a joypad's button went down"},
    {"onJoypadButtonUp", "nJoypad, nButton", "to the current user's models, when a joypad's button went up"},
    {"onJoypadMove", "nJoypad, nPart, nAxisX, nAxisY, nAxisZ",
     "to the current user's models, when a joypad's motion sensor 0 or 1 changed; sensor 0 of joypad 0 is the "
     "device's tilt"},
    {"onJoypadIRMove", "nJoypad, nPart, nX1, nY1, nZ1, nX2, nY2, nZ2, nX3, nY3, nZ3, nX4, nY4, nZ4",
     "to the current user's models, when a joypad's four infrared points changed; nPart is 0"},
    {"onSensorCollision", "nSensorID, hTargetObject, nTargetSensorID",
     "to an object's models, in every frame in which one of its sensors touches a sensor of another object"},
    {"onSensorCollisionBegin", "nSensorID, hTargetObject, nTargetSensorID",
     "to an object's models, in the frame in which two sensors began to touch, before onSensorCollision"},
    {"onSensorCollisionEnd", "nSensorID, hTargetObject, nTargetSensorID",
     "to an object's models, in the first frame in which two sensors no longer touch"},
    {"onActivate", "", "to an object's models, after onInit and whenever the object becomes active again"},
    {"onDeactivate", "", "to an object's models, when the object stops being active"},
    {"onUserEnterSession", "nUserID", "to the current user's models, when another user joins the session"},
    {"onUserLeaveSession", "nUserID", "to the current user's models, when another user leaves the session"},
    {"onUserEnterScene", "nUserID", "to the current user's models, when another user enters the current user's scene"},
    {"onUserLeaveScene", "nUserID", "to the current user's models, when another user leaves the current user's scene"},
    {"onTouchSequenceBegin", "",
     "to the current user's models, in the frame in which the first finger touched, "
     "before onTouchSequenceChange"},
    {"onTouchSequenceChange",
     "nTaps0, nX0, nY0, nTaps1, nX1, nY1, nTaps2, nX2, nY2, nTaps3, nX3, nY3, nTaps4, nX4, nY4",
     "to the current user's models, in a frame in which the touches changed: for each of five fingers its tap count, "
     "0 for none, and its point"},
    {"onTouchSequenceEnd", "",
     "to the current user's models, in the frame in which the last finger was lifted, after "
     "onTouchSequenceChange"},
    {"onApplicationWillQuit", "", "to the current user's models, when the game stops"},
    {"onApplicationWillPause", "", "to the current user's models, when the game is paused"},
    {"onApplicationHasResumed", "", "to the current user's models, in the first frame after the game resumed"},
};

} // namespace Corvane::EngineCore
