// The `object` package.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Animation/AnimController.h"
#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/HighLevel/Scripting/AIScriptAPI.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptVariables.h"
#include "EngineCore/HighLevel/Scripting/Packages/Object/AIFunctions.h"
#include "EngineCore/HighLevel/Scripting/Packages/Object/HierarchyFunctions.h"
#include "EngineCore/HighLevel/Scripting/Packages/Object/TransformFunctions.h"
#include "EngineCore/HighLevel/Sound/SoundController.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

using namespace ScriptObject;

enum class ControllerKind : uint8_t { Any, AI, Animation, Dynamics, Navigation, Sound };

constexpr const char* kDeprecated = "Deprecated : do not use";
// Scripts know a missing object's box by these corners, although this one is no negative number.
constexpr float kSmallestNumber = std::numeric_limits<float>::min();

String GetHashCode(const Object* object)
{
    return String::Format("%08x", object ? object->GetID() : 0);
}

bool IsEqualTo(const Object* object, const Object* other)
{
    return object == other;
}

bool IsKindOf(const Object& object, uint32_t types)
{
    return object.MatchesTypes(ObjectTypes::FromBits(types));
}

bool HasController(const Object& object, ControllerKind kind)
{
    switch (kind) {
    case ControllerKind::Any: return !object.GetControllerTypes().IsEmpty();
    case ControllerKind::AI: return object.HasController(ObjectControllerType::AI);
    case ControllerKind::Animation: return object.HasController(ObjectControllerType::Animation);
    case ControllerKind::Dynamics: return object.HasController(ObjectControllerType::Dynamics);
    case ControllerKind::Navigation: return object.HasController(ObjectControllerType::Navigation);
    case ControllerKind::Sound: return object.HasController(ObjectControllerType::Sound);
    }
    return false;
}

// An object outside every scene gives a handle to nothing, not nil.
void GetScene(ScriptCall& call, const Object* object)
{
    object ? call.PushHandle(HandleKind::Scene, object->GetScene()) : call.PushNil();
}

std::string_view GetModelName(const Object& object)
{
    return object.GetModel() ? object.GetModel()->GetName().View() : "";
}

template <ObjectFlag Flag>
void SetFlag(Object& object, bool on)
{
    object.SetFlag(Flag, on);
}

template <ObjectFlag Flag>
void SetFlagUnless(Object& object, bool off)
{
    object.SetFlag(Flag, !off);
}

void SetDistanceClippingThresholds(Object& object, float nearDistance, float farDistance)
{
    object.GetDistanceClipping().nearDistance = nearDistance;
    object.GetDistanceClipping().farDistance = farDistance;
}

void SetDistanceClippingFadeTime(Object& object, float time)
{
    object.GetDistanceClipping().fadeTime = time;
}

std::optional<float> GetDistanceToObject(const Object& object, const Transform& other)
{
    return std::sqrt(object.SqrDistTo(other.GetTranslation(Space::Global)));
}

const Object& UpToDate(Object& object)
{
    if (!object.IsUpToDate(/*recursive=*/true))
        object.Update(/*force=*/false);
    return object;
}

// Games are tuned to half the true radius.
float GetBoundingSphereRadius(Object& object)
{
    return 0.5f * UpToDate(object).GetBoundingSphere().radius;
}

Vector3 GetBoundingSphereCenter(Object& object)
{
    return UpToDate(object).GetBoundingSphere().center;
}

template <Vector3 Box::*Corner>
Vector3 GetBoxCorner(Object& object)
{
    return UpToDate(object).GetBoundingBox().*Corner;
}

// The name is relative to the running model's folder. The empty one takes the controller away.
bool SetAnimBank(Object& object, std::string_view name)
{
    if (name.empty()) {
        object.DestroyAnimController();
        return true;
    }
    if (!object.CreateAnimController())
        return false;
    const Ref<AnimBank> bank = Resource::GetFactory().GetResource<AnimBank>(AIScriptAPIBuildFullResourceName(name));
    if (bank)
        object.GetController<AnimController>()->SetAnimBank(bank);
    return bank != nullptr;
}

// Likewise. The sounds that a controller leaves loop no longer, and those that it had paused stop.
bool SetSoundBank(Object& object, std::string_view name)
{
    if (name.empty()) {
        object.DestroySoundController();
        return true;
    }
    if (!object.CreateSoundController())
        return false;
    const Ref<SoundBank> bank = Resource::GetFactory().GetResource<SoundBank>(AIScriptAPIBuildFullResourceName(name));
    if (bank)
        object.GetController<SoundController>()->SetSoundBank(bank);
    return bank != nullptr;
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&GetHashCode>("getHashCode", "sHashCode", "hObject"),
    Row<&IsEqualTo>("isEqualTo", "bYes", "hObject, hOtherObject"),
    Row<&IsKindOf>("isKindOf", "bYes", "hObject, kType"),
    Row<&HasController>("hasController", "bYes", "hObject, kControllerType"),
    Row<&GetScene>("getScene", "hScene", "hObject"),
    Row<&Object::GetParent>("getParent", "hObject", "hObject"),
    Row<&SetParent>("setParent", "", "hObject, hParent, bKeepGlobalTransform"),
    Row<&GetModelName>("getModelName", "sName", "hObject"),
    Row<&SetFlag<ObjectFlag::DistanceClipping>>("enableDistanceClipping", "", "hObject, bEnable"),
    Row<&SetDistanceClippingThresholds>("setDistanceClippingThresholds", "", "hObject, nInDistance, nOutDistance"),
    Row<&SetDistanceClippingFadeTime>("setDistanceClippingFadeTime", "", "hObject, nTime"),
    Row<&SetFlagUnless<ObjectFlag::NotReflectable>>("setCanBeReflected", "", "hObject, bCan"),
    Row<&SetFlagUnless<ObjectFlag::NotRefractable>>("setCanBeRefracted", "", "hObject, bCan"),
    Row<&Object::IsReflectable>("canBeReflected", "bCan", "hObject"),
    Row<&Object::IsRefractable>("canBeRefracted", "bCan", "hObject"),
    Row<&SendEvent>("sendEvent", "", "hObject, sAIModelName, sEventName, ..."),
    Row<&PostEvent>("postEvent", "", "hObject, nDelay, sAIModelName, sEventName, ..."),
    Row<&SetTransformOption>("setTransformOption", "bOK", "hObject, kTransformOption, bEnable"),
    Row<&GetTransformOption>("getTransformOption", "bEnabled", "hObject, kTransformOption"),
    Row<&Transform::GetTranslation>("getTranslation", "x, y, z", "hObject, kSpace"),
    Row<&GetRotation>("getRotation", "x, y, z", "hObject, kSpace"),
    Row<&Transform::GetScale, 1, 1, 1>("getScale", "x, y, z", "hObject"),
    Row<&Transform::GetDirection>("getDirection", "x, y, z", "hObject, kSpace"),
    Row<&Transform::GetXAxis>("getXAxis", "x, y, z", "hObject, kSpace"),
    Row<&Transform::GetYAxis>("getYAxis", "x, y, z", "hObject, kSpace"),
    Row<&Transform::GetZAxis>("getZAxis", "x, y, z", "hObject, kSpace"),
    Row<&ResetTranslation>("resetTranslation", "", "hObject, kSpace"),
    Row<&MatchTranslation>("matchTranslation", "", "hObject, hOtherObject, kSpace"),
    Row<&Transform::SetTranslation>("setTranslation", "", "hObject, nTx, nTy, nTz, kSpace"),
    Row<&Transform::Translate>("translate", "", "hObject, nTx, nTy, nTz, kSpace"),
    Row<&TranslateTo>("translateTo", "", "hObject, nTx, nTy, nTz, kSpace, nFactor"),
    Row<&Transform::ResetRotation>("resetRotation", "", "hObject, kSpace"),
    Row<&MatchRotation>("matchRotation", "", "hObject, hOtherObject, kSpace"),
    Row<&SetRotation<EulerAngles>>("setRotation", "", "hObject, nRx, nRy, nRz, kSpace"),
    Row<&SetRotation<YawPitchRoll>>("setRotationYPR", "", "hObject, nYaw, nPitch, nRoll, kSpace"),
    Row<&SetRotation<AxisAngle>>("setRotationAxisAngle", "", "hObject, nAxisX, nAxisY, nAxisZ, nAngle, kSpace"),
    Row<&Rotate<EulerAngles>>("rotate", "", "hObject, nRx, nRy, nRz, kSpace"),
    Row<&Rotate<YawPitchRoll>>("rotateYPR", "", "hObject, nYaw, nPitch, nRoll, kSpace"),
    Row<&Rotate<AxisAngle>>("rotateAxisAngle", "", "hObject, nAxisX, nAxisY, nAxisZ, nAngle, kSpace"),
    Row<&RotateTo<EulerAngles>>("rotateTo", "", "hObject, nRx, nRy, nRz, kSpace, nFactor"),
    Row<&RotateTo<YawPitchRoll>>("rotateToYPR", "", "hObject, nYaw, nPitch, nRoll, kSpace, nFactor"),
    Row<&RotateTo<AxisAngle>>("rotateToAxisAngle", "", "hObject, nAxisX, nAxisY, nAxisZ, nAngle, kSpace, nFactor"),
    Row<&RotateAround>("rotateAround", "", "hObject, nPx, nPy, nPz, nRx, nRy, nRz, kSpace"),
    Hidden(Row<&RotateAround>("rotateAroundTo", "", "hObject, nPx, nPy, nPz, nRx, nRy, nRz, kSpace, nFactor")),
    Row<&LookAt>("lookAt", "", "hObject, nPx, nPy, nPz, kSpace, nFactor"),
    Row<&LookAtWithUp>("lookAtWithUp", "", "hObject, nPx, nPy, nPz, nUx, nUy, nUz, kSpace, nFactor"),
    Row<&SetUniformScale>("setUniformScale", "", "hObject, nScale"),
    Row<&Transform::SetScale>("setScale", "", "hObject, nSx, nSy, nSz"),
    Row<&Object::IsActive>("isActive", "bActive", "hObject"),
    Row<&SetFlag<ObjectFlag::Visible>>("setVisible", "", "hObject, bVisible"),
    Row<&Object::IsVisible>("isVisible", "bVisible", "hObject"),
    Row<&GetDistanceToObject>("getDistanceToObject", "nDistance", "hObject, hOtherObject"),
    Row<&GetBoundingSphereRadius>("getBoundingSphereRadius", "nRadius", "hObject"),
    Row<&GetBoundingSphereCenter, kLargestNumber, kLargestNumber, kLargestNumber>("getBoundingSphereCenter", "x, y, z",
                                                                                  "hObject"),
    Row<&GetBoxCorner<&Box::min>, kLargestNumber, kLargestNumber, kLargestNumber>("getBoundingBoxMin", "x, y, z",
                                                                                  "hObject"),
    Row<&GetBoxCorner<&Box::max>, kSmallestNumber, kSmallestNumber, kSmallestNumber>("getBoundingBoxMax", "x, y, z",
                                                                                     "hObject"),
    Row<&AddAIModel>("addAIModel", "bOK", "hObject, sAIModel"),
    Row<&RemoveAIModel>("removeAIModel", "", "hObject, sAIModel"),
    Row<&ScriptAI::GetModelCount>("getAIModelCount", "nCount", "hObject"),
    Row<&ScriptAI::GetModelNameAt>("getAIModelNameAt", "sName", "hObject, nIndex"),
    Row<&ScriptAI::HasModel>("hasAIModel", "bYes", "hObject, sAIModel"),
    Row<&ScriptAI::HasHandler>("hasAIEventHandler", "bYes", "hObject, sAIModel, sHandler"),
    Row<&ScriptAI::GetVariable>("getAIVariable", "vValue", "hObject, sAIModel, sVariable"),
    Row<&ScriptAI::SetVariable>("setAIVariable", "bOK", "hObject, sAIModel, sVariable, vValue"),
    Row<&ScriptAI::GetState>("getAIState", "sState", "hObject, sAIModel"),
    Row<&SetSoundBank>("setSoundBank", "bOK", "hObject, sSoundBank"),
    Row<&SetAnimBank>("setAnimBank", "bOK", "hObject, sAnimBank"),
    Row<&TransformVector>("transformVector", "x, y, z", "hObject, nVx, nVy, nVz, kSrcSpace, kDstSpace"),
    Row<&TransformPoint>("transformPoint", "x, y, z", "hObject, nPx, nPy, nPz, kSrcSpace, kDstSpace"),
    Hidden(Row<&InterpolateTranslation>("interpolateTranslation", "", "", kDeprecated)),
    Hidden(Row<&InterpolateRotation>("interpolateRotation", "", "", kDeprecated)),
};

constexpr ScriptAPIConstant kConstants[] = {
    Constant("kGlobalSpace", Space::Global),
    Constant("kParentSpace", Space::Parent),
    Constant("kLocalSpace", Space::Local),
    Constant("kTypeDummy", 0),
    Constant("kTypeCamera", ObjectType::Camera),
    Constant("kTypeGroup", ObjectType::Group),
    Constant("kTypeLight", ObjectType::Light),
    Constant("kTypeSfx", ObjectType::Sfx),
    Constant("kTypeShape", ObjectType::Shape),
    Constant("kTypeSensor", ObjectType::Sensor),
    Constant("kTypeOccluder", ObjectType::Occluder),
    Constant("kTypeCollider", ObjectType::Collider),
    Constant("kTypeReflector", ObjectType::Reflector),
    Constant("kTypeProjector", ObjectType::Projector),
    Constant("kControllerTypeAny", ControllerKind::Any),
    Constant("kControllerTypeAI", ControllerKind::AI),
    Constant("kControllerTypeAnimation", ControllerKind::Animation),
    Constant("kControllerTypeDynamics", ControllerKind::Dynamics),
    Constant("kControllerTypeNavigation", ControllerKind::Navigation),
    Constant("kControllerTypeSound", ControllerKind::Sound),
    Constant("kTransformOptionInheritsParentTranslation", TransformOption::InheritsParentTranslation),
    Constant("kTransformOptionInheritsParentRotation", TransformOption::InheritsParentRotation),
    Constant("kTransformOptionInheritsParentScale", TransformOption::InheritsParentScale),
    Constant("kTransformOptionTranslationAffectedByParentRotation",
             TransformOption::TranslationAffectedByParentRotation),
    Constant("kTransformOptionTranslationAffectedByParentScale", TransformOption::TranslationAffectedByParentScale),
};

} // namespace

constexpr ScriptAPIPackage kObjectPackage("object", kFunctions, kConstants);

} // namespace Corvane::EngineCore
