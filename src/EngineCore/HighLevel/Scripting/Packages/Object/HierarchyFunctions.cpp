#include "EngineCore/HighLevel/Scripting/Packages/Object/HierarchyFunctions.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectGroupAttributes.h"

namespace Corvane::EngineCore::ScriptObject {

namespace {

struct OptionRule {
    Transform::Flag flag;
    uint32_t needs = 0;  // all of these must be set to enable it
    uint32_t heldBy = 0; // it cannot be disabled while all of these are set
};

// By TransformOption.
constexpr OptionRule kOptionRules[] = {
    {.flag = Transform::kInheritsTranslation, .heldBy = Transform::kInheritsRotation | Transform::kInheritsScale},
    {.flag = Transform::kInheritsRotation,
     .needs = Transform::kInheritsTranslation,
     .heldBy = Transform::kInheritsScale},
    {.flag = Transform::kInheritsScale, .needs = Transform::kInheritsTranslation | Transform::kInheritsRotation},
    {.flag = Transform::kTranslationAffectedByParentRotation},
    {.flag = Transform::kTranslationAffectedByParentScale},
};

const OptionRule* FindRule(TransformOption option)
{
    return ToUnderlying(option) < std::size(kOptionRules) ? &kOptionRules[ToUnderlying(option)] : nullptr;
}

void Detach(Object& object, bool keepGlobal)
{
    const Ref<Object> parent = object.GetParent();
    if (!parent)
        return;
    auto& group = *parent->GetAttributes<ObjectGroupAttributes>();
    group.RemoveChild(object, keepGlobal);
    if (group.GetChildCount() == 0)
        parent->DestroyAttributes(ObjectType::Group);
}

} // namespace

void SetParent(Object& object, Object* parent, bool keepGlobal)
{
    // Outside a scene, the old parent may be its only holder.
    const Ref<Object> keepAlive = &object;
    Detach(object, keepGlobal);
    if (!parent || parent == &object)
        return;
    // A new parent would keep a destroyed object alive, outside every scene.
    if (object.IsPendingDestruction())
        return;
    if (parent->HasType(ObjectType::Group) || parent->CreateAttributes(ObjectType::Group))
        parent->GetAttributes<ObjectGroupAttributes>()->AddChild(object, keepGlobal);
}

bool GetTransformOption(const Transform& transform, TransformOption option)
{
    const OptionRule* rule = FindRule(option);
    return rule && transform.HasFlag(rule->flag);
}

bool SetTransformOption(Transform& transform, TransformOption option, bool enable)
{
    const OptionRule* rule = FindRule(option);
    if (!rule)
        return false;
    const auto hasAll = [&](uint32_t flags) { return (transform.GetFlags() & flags) == flags; };
    const bool refused = enable ? !hasAll(rule->needs) : rule->heldBy != 0 && hasAll(rule->heldBy);
    if (!refused)
        transform.SetFollowFlag(rule->flag, enable);
    return !refused;
}

} // namespace Corvane::EngineCore::ScriptObject
