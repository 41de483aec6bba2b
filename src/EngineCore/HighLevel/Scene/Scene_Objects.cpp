// A scene's tables of objects and tags.
#include "EngineCore/HighLevel/Scene/Scene.h"

#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/HighLevel/Animation/AnimController.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectGroupAttributes.h"
#include "EngineCore/HighLevel/Scene/SceneObjectIterator.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemUpdater.h"

namespace Corvane::EngineCore {

namespace {

template <class Predicate>
uint32_t CountObjects(const ObjectTable& objects, ObjectTypes mask, Predicate predicate)
{
    uint32_t count = 0;
    for (const Object& object : objects)
        count += object.MatchesTypes(mask) && predicate(object);
    return count;
}

} // namespace

bool Scene::AddObject(Object& object)
{
    return AddObject(object, object.IsRuntimeObject() ? Numbering::Keep : Numbering::Anew);
}

bool Scene::AddObjectKeepID(Object& object)
{
    return AddObject(object, Numbering::Keep);
}

bool Scene::AddObject(Object& object, Numbering numbering)
{
    const Ref<Object> keepAlive = &object;
    if (Scene* oldScene = object.GetScene(); oldScene && oldScene != this)
        oldScene->RemoveObject(object, true);
    return AddTree(object, numbering);
}

bool Scene::AddTree(Object& object, Numbering numbering)
{
    if (object.GetScene())
        return false;
    const uint32_t id = numbering == Numbering::Anew ? m_nextObjectID++ : object.GetID();
    if (id == 0) {
        Log::Warning(LogCategory::None, "Skipping object with invalid ID");
        return false;
    }
    if (!m_objects.Add(id, object))
        return false;

    object.SetID(id);
    object.m_listing = {.id = id};
    object.SetScene(this);
    object.GetTransform().Invalidate();
    UpdateObjectFastAccessCache(object);

    if (!AddChildren(object, numbering)) {
        Log::Warning(LogCategory::None, "Could not add group object sub objects");
        Unlist(object);
        return false;
    }

    // A run-time object takes its first pose before anybody sees it.
    if (auto* animation = object.GetController<AnimController>(); animation && object.IsRuntimeObject())
        animation->Update(0.0f, nullptr, true);
    object.Update(true);
    if (m_edition)
        m_edition->OnObjectAdded(object);
    CompleteClippingFade(object);
    return true;
}

bool Scene::AddChildren(Object& group, Numbering numbering)
{
    const std::span<Object* const> children = group.GetChildren();
    for (size_t added = 0; added < children.size(); ++added) {
        if (AddTree(*children[added], numbering))
            continue;
        for (Object* child : children.first(added))
            RemoveObject(*child, true);
        return false;
    }
    return true;
}

bool Scene::RemoveObject(Object& object, bool recursive)
{
    if (object.GetScene() != this) {
        Log::WarningF(LogCategory::None, "Trying to remove an object which is not in the scene (ID:%x)",
                      object.GetID());
        return false;
    }
    if (const String* tag = GetObjectTag(object))
        RemoveTag(*tag);

    if (recursive) {
        for (Object* child : object.GetChildren())
            RemoveObject(*child, true);
    } else if (auto* group = object.GetAttributes<ObjectGroupAttributes>()) {
        group->RemoveAllChildren(true);
    }
    Unlist(object);
    return true;
}

void Scene::Unlist(Object& object)
{
    if (m_edition)
        m_edition->OnObjectRemoved(object);
    m_objects.Remove(object.m_listing.id);
    SetFastAccessTables(object, 0);
    object.SetScene(nullptr);
}

void Scene::RemoveAllObjects()
{
    if (GFXParticleSystemUpdater* updater = Kernel::GetInstance().GetParticleSystemUpdater())
        updater->WaitForEmptyQueue();
    for (Object& object : m_objects)
        Unlist(object);
    RemoveAllTags();
    m_currentCamera = nullptr;
    m_nextObjectID = kFirstObjectID;

    m_objects.RemoveAll();
    for (ObjectTable& table : m_fastAccess)
        table.RemoveAll();
}

void Scene::DeactivateAllObjects()
{
    for (Object& object : m_objects) {
        if (!object.IsActive())
            continue;
        const Ref<Object> keepAlive = &object;
        object.SetActive(false);
        object.Deactivate();
    }
}

void Scene::UpdateObjectFastAccessCache(Object& object)
{
    const uint32_t controllers = object.GetControllerTypes().GetBits() / ToUnderlying(ObjectControllerType::AI);
    if (m_objects.Find(object.m_listing.id) == &object)
        SetFastAccessTables(object, object.GetTypes().GetBits() | controllers << kObjectTypeCount);
}

void Scene::SetFastAccessTables(Object& object, uint32_t tables)
{
    const uint32_t id = object.m_listing.id;
    const uint32_t oldTables = std::exchange(object.m_listing.fastAccessTables, tables);
    for (uint32_t changed = oldTables ^ tables; changed != 0; changed &= changed - 1) {
        const int index = std::countr_zero(changed);
        if (tables >> index & 1)
            m_fastAccess[index].Add(id, object);
        else
            m_fastAccess[index].Remove(id);
    }
}

bool Scene::ContainsObjectOfType(ObjectTypes mask) const
{
    return SceneObjectIterator(*this).GetFirstObject(mask) != nullptr;
}

uint32_t Scene::GetSavedObjectCount(ObjectTypes mask) const
{
    return CountObjects(m_objects, mask, [](const Object& object) { return object.IsSaved() && !object.HasParent(); });
}

uint32_t Scene::GetUnsavedObjectCount(ObjectTypes mask) const
{
    return CountObjects(m_objects, mask, [](const Object& object) { return !object.IsSaved(); });
}

bool Scene::CheckIntegrity(bool correct)
{
    bool sound = true;
    for (Object& object : m_objects) {
        if (object.GetID() == object.m_listing.id)
            continue;
        if (correct) {
            object.SetID(object.m_listing.id);
            Log::Warning(LogCategory::LoadSave, "Found bad object SceneID, problem corrected");
        } else {
            sound = false;
            Log::Warning(LogCategory::LoadSave, "Found bad object SceneID, problem not corrected");
        }
    }
    return sound;
}

void Scene::ComputeNextObjectID()
{
    // Run-time identifiers are the game's to give. One that followed them would keep its object from being saved.
    m_nextObjectID = kFirstObjectID;
    for (const Object& object : m_objects) {
        if (!object.IsRuntimeObject())
            m_nextObjectID = std::max(m_nextObjectID, object.GetID() + 1);
    }
}

Object* Scene::GetTaggedObject(std::string_view tag) const
{
    const Ref<Object>* object = m_taggedObjects.Get(tag);
    return object ? object->Get() : nullptr;
}

const String* Scene::GetObjectTag(const Object& object) const
{
    const String* tag = m_objectTags.Get(&object);
    return tag && GetTaggedObject(*tag) == &object ? tag : nullptr;
}

bool Scene::SetObjectTag(std::string_view tag, uint32_t objectID)
{
    if (const Object* holder = GetTaggedObject(tag)) {
        if (holder->GetID() != objectID)
            Log::WarningF(LogCategory::Debug, "Tag '%s' already in use", String(tag).CStr());
        return holder->GetID() == objectID;
    }
    Object* object = FindObject(objectID);
    if (!object)
        return false;
    if (const String* oldTag = GetObjectTag(*object))
        RemoveTag(*oldTag);

    // A hole of either table is taken again.
    uint32_t index = m_taggedObjects.SearchIndex(tag);
    if (index != kNoIndex)
        m_taggedObjects.GetAt(index) = object;
    else if (!m_taggedObjects.Add(tag, object))
        return false;
    if (String* formerTag = m_objectTags.Get(object))
        return *formerTag = String(tag), true;
    if (m_objectTags.Add(object, String(tag)))
        return true;
    m_taggedObjects.Remove(tag);
    return false;
}

void Scene::RemoveTag(std::string_view tag)
{
    // The tag may be a view of either table's own copy, which stays.
    const uint32_t index = m_taggedObjects.SearchIndex(tag);
    if (index == kNoIndex || !m_taggedObjects.GetAt(index))
        return;
    m_taggedObjects.GetAt(index) = nullptr;
    if (++m_tagHoleCount * 2 > m_taggedObjects.GetCount())
        CloseTagHoles();
}

void Scene::RemoveAllTags()
{
    m_objectTags.RemoveAll(true);
    m_taggedObjects.RemoveAll(true);
    m_tagHoleCount = 0;
}

void Scene::CloseTagHoles() const
{
    if (std::exchange(m_tagHoleCount, 0) == 0)
        return;
    m_taggedObjects.RemoveIf([](const String&, const Ref<Object>& object) { return !object; });
    m_objectTags.RemoveIf([&](const void* object, const String& tag) { return GetTaggedObject(tag) != object; });
}

} // namespace Corvane::EngineCore
