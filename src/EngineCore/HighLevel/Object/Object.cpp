// An object's life, its links, and its step.
#include "EngineCore/HighLevel/Object/Object.h"

#include "EngineCore/EditionLevel/ObjectEditionData.h"
#include "EngineCore/HighLevel/AI/AIStack.h"
#include "EngineCore/HighLevel/Dynamics/DYNController.h"
#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectGroupAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/Kernel/Kernel.h"

namespace Corvane::EngineCore {

namespace {

using enum ObjectControllerType;

// Scripts come last, as in the step, so that they see what the others have done.
constexpr ObjectControllerType kReinitOrder[] = {Navigation, Dynamics, Sound, Animation, AI};

} // namespace

Object::Object(ObjectFactory& factory) : m_factory(factory)
{
    if (!Kernel::GetInstance().IsPlayerMode())
        m_editionData = MakeOwned<ObjectEditionData>();
    if (m_editionData)
        m_editionData->SetAllowedManipulations(ObjectEditionData::kAllManipulations);
}

Object::~Object()
{
    DYNController::OnJointPeerDestroyed(*this);
    AIStack::InvalidateHandles(this);
    SetModel(nullptr);
    for (OwnedSelfSized<ObjectAttributes>& attributes : m_attributes)
        attributes.reset();
    for (OwnedSelfSized<ObjectController>& controller : m_controllers)
        controller.reset();
}

void Object::ReturnToFactory()
{
    m_factory.DestroyObject(*this);
}

const char* Object::GetEditionName() const
{
    return m_editionData ? m_editionData->GetName().CStr() : "";
}

bool Object::HasFlagUpToRoot(Flag flag, bool on) const
{
    for (const Object* object = this; object; object = object->m_parent) {
        if (object->HasFlag(flag) != on)
            return false;
    }
    return true;
}

std::span<Object* const> Object::GetChildren() const
{
    const auto* group = HasType(Type::Group) ? GetAttributes<ObjectGroupAttributes>() : nullptr;
    return group ? group->GetChildren() : std::span<Object* const>();
}

void Object::SetScene(Scene* scene)
{
    if (scene == m_scene)
        return;
    ForEachAttributes([](ObjectAttributes& attributes) { attributes.OnObjectSceneWillChange(); });

    const Ref<Object> oldSceneReference = Ref<Object>::Adopt(m_scene ? this : nullptr);
    m_scene = scene;
    if (scene)
        AddRef();

    ForEachAttributes([](ObjectAttributes& attributes) { attributes.OnObjectSceneChanged(); });
    for (const OwnedSelfSized<ObjectController>& controller : m_controllers) {
        if (controller)
            controller->Reinit();
    }
}

bool Object::IsDefaultObjectOf(const ObjectModel* model) const
{
    return model && model->GetDefaultObject() == this;
}

void Object::SetModel(ObjectModel* model)
{
    if (model == m_model)
        return;
    m_model = model;
    m_modelReference = IsDefaultObjectOf(model) ? nullptr : model;
    m_transform.Invalidate();
    ForEachAttributes([](ObjectAttributes& attributes) { attributes.OnObjectModelChanged(); });
}

void Object::Activate()
{
    if (HasController(AI))
        m_controllers[IndexOf(AI)]->OnObjectActivate();
    if (HasType(Type::Collider))
        m_attributes[IndexOf(Type::Collider)]->OnObjectActivate();
}

void Object::Deactivate()
{
    if (HasController(AI))
        m_controllers[IndexOf(AI)]->OnObjectDeactivate();
    if (HasType(Type::Collider))
        m_attributes[IndexOf(Type::Collider)]->OnObjectDeactivate();
}

void Object::Reinit()
{
    for (const ControllerType type : kReinitOrder) {
        if (HasController(type))
            m_controllers[IndexOf(type)]->Reinit();
    }
    ForEachAttributes([](ObjectAttributes& attributes) { attributes.OnObjectReinit(); });
}

void Object::UpdateDistanceClipping(float distance, float dt)
{
    if (!HasFlag(Flag::DistanceClipping))
        return;
    const bool near = distance <= m_clipping.nearDistance;
    const bool far = !near && distance >= m_clipping.farDistance;
    const bool between = !near && !far;

    const float duration = m_clipping.fadeTime;
    if (!(duration > Math::kEpsilon)) {
        if (!between)
            m_clippingOpacity = near ? 1.0f : 0.0f;
        return;
    }

    // A fade that reverses starts over from its own end, so the opacity jumps.
    float& position = m_clippingFadePosition;
    if ((near || (between && position > 0.0f)) && position < duration)
        position = std::min(std::max(position, 0.0f) + dt, duration);
    else if ((far || (between && position < 0.0f)) && position > -duration)
        position = std::max(std::min(position, 0.0f) - dt, -duration);
    else
        return;
    m_clippingOpacity = (position >= 0.0f ? position : position + duration) / duration;
}

} // namespace Corvane::EngineCore
