// Copying an object, and listing what it refers to.
#include "EngineCore/HighLevel/Object/Object.h"

#include "EngineCore/EditionLevel/ObjectEditionData.h"
#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

bool Object::Copy(const Object& source, bool withModel)
{
    if (&source == this)
        return true;
    if (withModel)
        SetModel(source.m_model);

    m_flags = source.m_flags;
    m_activationDistance = source.m_activationDistance;
    m_clipping = source.m_clipping;
    m_clippingFadePosition = source.m_clippingFadePosition;
    m_clippingOpacity = source.m_clippingOpacity;
    m_state = source.m_state;

    Transform* const parentTransform = m_transform.GetParent();
    m_transform = source.m_transform;
    m_transform.SetParent(parentTransform, false);
    m_transform.Invalidate();

    CopyControllers(source);

    if (m_types != source.m_types) {
        DestroyAttributes(ObjectTypes::FromBits(~source.m_types.GetBits()));
        CreateAttributes(source.m_types);
    }
    SetBoundingBox(source.m_boundingBox);
    ForEachAttributes([&](ObjectAttributes& attributes) { attributes.Copy(source); });

    if (m_editionData && source.m_editionData)
        m_editionData->Copy(*source.m_editionData);
    return true;
}

void Object::CopyControllers(const Object& source)
{
    for (const ControllerType type : kObjectControllerTypes) {
        if (source.HasController(type))
            CreateController(type);
        else if (HasController(type))
            DestroyController(type);
    }
    for (const ControllerType type : kObjectControllerTypes) {
        if (HasController(type))
            m_controllers[IndexOf(type)]->Copy(*source.m_controllers[IndexOf(type)]);
    }
}

bool Object::SearchReferencedResources(ResourceSearch& search) const
{
    bool added = false;
    if (const Object* original = m_model ? m_model->GetDefaultObject() : nullptr) {
        if (original != this && !search.skipModels)
            added |= original->SearchReferencedResources(search);
    }
    for (const OwnedSelfSized<ObjectController>& controller : m_controllers) {
        if (controller)
            added |= controller->SearchReferencedResources(search);
    }
    ForEachAttributes(
        [&](const ObjectAttributes& attributes) { added |= attributes.SearchReferencedResources(search); });
    return added;
}

bool Object::SearchReferencedObjectModels(ObjectTypes types, Array<ObjectModel*>& models) const
{
    bool added = false;
    if (m_model && !IsDefaultObjectOf(m_model)) {
        added |= models.AddIfNotPresent(m_model);
        if (const Object* original = m_model->GetDefaultObject())
            added |= original->SearchReferencedObjectModels(types, models);
    }
    ForEachAttributes(
        [&](const ObjectAttributes& attributes) { added |= attributes.SearchReferencedObjectModels(types, models); });
    return added;
}

} // namespace Corvane::EngineCore
