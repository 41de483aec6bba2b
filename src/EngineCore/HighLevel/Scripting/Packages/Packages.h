// The script packages. Each is defined beside its functions.
#pragma once

#include "EngineCore/HighLevel/Scripting/ScriptAPI.h"

namespace Corvane::EngineCore {

extern const ScriptAPIPackage kAIPackage;
extern const ScriptAPIPackage kAnimationPackage;
extern const ScriptAPIPackage kApplicationPackage;
extern const ScriptAPIPackage kCachePackage;
extern const ScriptAPIPackage kCameraPackage;
extern const ScriptAPIPackage kDebugPackage;
extern const ScriptAPIPackage kDynamicsPackage;
extern const ScriptAPIPackage kGroupPackage;
extern const ScriptAPIPackage kHashTablePackage;
extern const ScriptAPIPackage kHUDPackage;
extern const ScriptAPIPackage kInputPackage;
extern const ScriptAPIPackage kLightPackage;
extern const ScriptAPIPackage kLogPackage;
extern const ScriptAPIPackage kMathPackage;
extern const ScriptAPIPackage kMeshPackage;
extern const ScriptAPIPackage kMicrophonePackage;
extern const ScriptAPIPackage kMusicPackage;
extern const ScriptAPIPackage kNavigationPackage;
extern const ScriptAPIPackage kNetworkPackage;
extern const ScriptAPIPackage kObjectPackage;
extern const ScriptAPIPackage kPixelMapPackage;
extern const ScriptAPIPackage kProjectorPackage;
extern const ScriptAPIPackage kScenePackage;
extern const ScriptAPIPackage kSensorPackage;
extern const ScriptAPIPackage kServerPackage;
extern const ScriptAPIPackage kSessionPackage;
extern const ScriptAPIPackage kSfxPackage;
extern const ScriptAPIPackage kShapePackage;
extern const ScriptAPIPackage kSoundPackage;
extern const ScriptAPIPackage kStringPackage;
extern const ScriptAPIPackage kSystemPackage;
extern const ScriptAPIPackage kTablePackage;
extern const ScriptAPIPackage kUserPackage;
extern const ScriptAPIPackage kVideoPackage;
extern const ScriptAPIPackage kXMLPackage;

} // namespace Corvane::EngineCore
