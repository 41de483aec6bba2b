#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"

#include "EngineCore/HighLevel/AI/AIInstance.h"
#include "EngineCore/HighLevel/AI/AIModel.h"
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

namespace Corvane::EngineCore {

namespace {

// In order of name, which puts "ai" first: it is the one that every Lua state receives whole.
constexpr const ScriptAPIPackage* kPackages[] = {
    &kAIPackage,         &kAnimationPackage, &kApplicationPackage, &kCachePackage,     &kCameraPackage,
    &kDebugPackage,      &kDynamicsPackage,  &kGroupPackage,       &kHashTablePackage, &kHUDPackage,
    &kInputPackage,      &kLightPackage,     &kLogPackage,         &kMathPackage,      &kMeshPackage,
    &kMicrophonePackage, &kMusicPackage,     &kNavigationPackage,  &kNetworkPackage,   &kObjectPackage,
    &kPixelMapPackage,   &kProjectorPackage, &kScenePackage,       &kSensorPackage,    &kServerPackage,
    &kSessionPackage,    &kSfxPackage,       &kShapePackage,       &kSoundPackage,     &kStringPackage,
    &kSystemPackage,     &kTablePackage,     &kUserPackage,        &kVideoPackage,     &kXMLPackage,
};

} // namespace

AIScriptAPI::AIScriptAPI()
{
    for (const ScriptAPIPackage* package : kPackages)
        AddPackage(*package);
}

String AIScriptAPIBuildFullResourceName(std::string_view name)
{
    const AIInstance* instance = AIInstance::GetRunningInstance();
    if (instance && instance->GetModel()->GetNamePath())
        return *instance->GetModel()->GetNamePath() + '/' + name;
    return String(name);
}

} // namespace Corvane::EngineCore
