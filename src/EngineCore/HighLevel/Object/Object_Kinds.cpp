// The kinds of attributes and controllers that an object can have.
#include "EngineCore/HighLevel/Object/Object.h"

#include "EngineCore/HighLevel/AI/AIController.h"
#include "EngineCore/HighLevel/Animation/AnimController.h"
#include "EngineCore/HighLevel/Dynamics/DYNController.h"
#include "EngineCore/HighLevel/Object/NAVController.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectColliderAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectGroupAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectOccluderAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectProjectorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectReflectorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSensorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSfxAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Sound/SoundController.h"

namespace Corvane::EngineCore {

namespace {

// Users have an AIController too, so it is no ObjectController itself.
class ObjectAIController final : public ObjectController {
public:
    static constexpr ObjectControllerType kType = ObjectControllerType::AI;

    explicit ObjectAIController(Object& object) : ObjectController(object), m_ai(object) {}

    AIController& Get() { return m_ai; }

    bool Load(File& file, uint8_t) override { return m_ai.Load(file); }
    bool Save(File& file) override { return m_ai.Save(file); }
    bool Copy(const ObjectController& source) override
    {
        return m_ai.Copy(&static_cast<const ObjectAIController&>(source).m_ai);
    }
    bool IsEmpty() const override { return m_ai.GetAIInstanceCount() == 0; }
    bool SearchReferencedResources(ResourceSearch& search) const override
    {
        return m_ai.SearchReferencedResources(search);
    }
    void Reinit() override { m_ai.ResetAIInstances(); }
    void RunOneFrame(float, Object*) override { m_ai.Update(); }
    void OnObjectActivate() override { m_ai.ActivateAIInstances(); }
    void OnObjectDeactivate() override { m_ai.DeactivateAIInstances(); }

private:
    AIController m_ai;
};

template <class Base>
using Creator = OwnedSelfSized<Base> (*)(Object&);

template <class Kind, MemoryTag Tag = MemoryTag::General>
constexpr Creator<ObjectAttributes> kAttributes =
    [](Object& owner) { return AsSelfSized<ObjectAttributes>(MakeOwned<Kind>(Tag, owner)); };

template <class Kind, MemoryTag Tag = MemoryTag::General>
constexpr Creator<ObjectController> kController =
    [](Object& owner) { return AsSelfSized<ObjectController>(MakeOwned<Kind>(Tag, owner)); };

// Both tables are in the order of the bits. A kind without a creator cannot be made, and its records are skipped.
constexpr Creator<ObjectAttributes> kAttributeCreators[kObjectTypeCount] = {
    kAttributes<ObjectCameraAttributes>,
    kAttributes<ObjectGroupAttributes>,
    kAttributes<ObjectLightAttributes>,
    kAttributes<ObjectSfxAttributes>,
    kAttributes<ObjectShapeAttributes>,
    kAttributes<ObjectSensorAttributes>,
    kAttributes<ObjectOccluderAttributes>,
    kAttributes<ObjectColliderAttributes, MemoryTag::Dynamics>,
    kAttributes<ObjectReflectorAttributes, MemoryTag::Dynamics>,
    kAttributes<ObjectProjectorAttributes, MemoryTag::Dynamics>,
};

constexpr Creator<ObjectController> kControllerCreators[kObjectControllerCount] = {
    kController<ObjectAIController, MemoryTag::AI>,
    kController<AnimController, MemoryTag::Animations>,
    kController<NAVController>,
    kController<DYNController, MemoryTag::Dynamics>,
    kController<SoundController, MemoryTag::Sounds>,
};

} // namespace

bool Object::CreateAttributes(ObjectTypes types)
{
    bool createdAll = true;
    for (const Type type : kObjectTypes) {
        if (!types.Has(type) || HasType(type))
            continue;
        OwnedSelfSized<ObjectAttributes>& attributes = m_attributes[IndexOf(type)];
        if (const auto create = kAttributeCreators[IndexOf(type)])
            attributes = create(*this);
        if (!attributes) {
            createdAll = false;
            continue;
        }
        attributes->OnObjectChanged();
        m_types.Set(type);
    }
    OnKindsChanged();
    ComputeBoundingVolumes();
    return createdAll;
}

void Object::DestroyAttributes(ObjectTypes types)
{
    for (const Type type : kObjectTypes) {
        if (types.Has(type)) {
            m_types.Clear(type);
            m_attributes[IndexOf(type)].reset();
        }
    }
    OnKindsChanged();
    ComputeBoundingVolumes();
}

// Here, where the AI controller's kind is known, so that its step, the one that most objects take, is called directly.
void Object::RunOneFrame(float dt, Object* camera)
{
    // Scripts come last, so that they see what the others have done. Unrolled, each kind costs one test of a bit.
    using enum ControllerType;
    // Most objects have none of these, which one test tells.
    if (m_controllerTypes.HasAny({Navigation, Sound, Animation})) {
#pragma GCC unroll 3
        for (const ControllerType type : {Navigation, Sound, Animation}) {
            if (HasController(type))
                m_controllers[IndexOf(type)]->RunOneFrame(dt, camera);
        }
    }
    if (HasController(AI))
        GetController<ObjectAIController>()->RunOneFrame(dt, camera);
    if (HasType(Type::Sfx))
        m_attributes[IndexOf(Type::Sfx)]->OnObjectRunOneFrame(dt);
}

AIController* Object::GetAIController() const
{
    auto* controller = GetController<ObjectAIController>();
    return controller ? &controller->Get() : nullptr;
}

bool Object::CreateController(ControllerType type)
{
    if (HasController(type))
        return true;
    OwnedSelfSized<ObjectController>& controller = m_controllers[IndexOf(type)];
    if (const auto create = kControllerCreators[IndexOf(type)])
        controller = create(*this);
    if (!controller)
        return false;
    m_controllerTypes.Set(type);
    OnKindsChanged();
    return true;
}

void Object::DestroyController(ControllerType type)
{
    m_controllerTypes.Clear(type);
    m_controllers[IndexOf(type)].reset();
    OnKindsChanged();
}

void Object::OnKindsChanged()
{
    if (m_scene)
        m_scene->UpdateObjectFastAccessCache(*this);
}

} // namespace Corvane::EngineCore
