#include "EngineCore/HighLevel/Game/Game.h"

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectGroupAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

void Warn(const char* text)
{
    Log::Warning(LogCategory::Debug, text);
}

void ReleaseChildren(const Object& object)
{
    if (auto* group = object.GetAttributes<ObjectGroupAttributes>())
        group->RemoveAllChildren(false);
}

} // namespace

Object* Game::CreateRuntimeObject(const ObjectModel* model, uint32_t id)
{
    if (!(id & kRuntimeObjectIDBit)) {
        Warn("Trying to create a runtime object without the ID runtime flag... ignored");
        return nullptr;
    }
    if (id == kAutomaticID)
        id = m_nextRuntimeObjectID;
    m_nextRuntimeObjectID = std::max(m_nextRuntimeObjectID, id + 1);

    const Ref<Object> object = Kernel::GetInstance().GetObjectFactory()->CreateObjectFromModel(model, id);
    if (!object) {
        Warn("Could not create a runtime object : model not found or object pool is full...");
        return nullptr;
    }
    if (!RegisterRuntimeObject(*object)) {
        Warn("Could not create a runtime object : ID already in use...");
        if (m_runtimeObjects.Find(id) == object)
            DestroyNow(*object, true);
        return nullptr;
    }
    return object;
}

bool Game::RegisterRuntimeObject(Object& object)
{
    if (!m_runtimeObjects.Add(object.GetID(), object))
        return false;
    object.AddRef();
    return std::ranges::all_of(object.GetChildren(), [&](Object* child) {
        child->SetID(m_nextRuntimeObjectID++);
        return RegisterRuntimeObject(*child);
    });
}

bool Game::DestroyRuntimeObject(uint32_t id, bool deferred, bool withChildren)
{
    if (!(id & kRuntimeObjectIDBit)) {
        Warn("Trying to delete a non-runtime object... ignored");
        return false;
    }
    Object* object = m_runtimeObjects.Find(id);
    if (!object)
        return deferred;
    deferred ? DestroyLater(*object, withChildren) : DestroyNow(*object, withChildren);
    return true;
}

void Game::DestroyLater(Object& object, bool withChildren)
{
    if (withChildren)
        DestroyChildren(object, true);
    ReleaseChildren(object);
    object.DestroyAttributes(ObjectType::Group);
    object.SetPendingDestruction(true);
    m_pendingDestructions.Add(object.GetID());
    ForgetObject(object);
}

void Game::DestroyNow(Object& object, bool withChildren)
{
    const auto tableReference = Ref<Object>::Adopt(&object);
    m_runtimeObjects.Remove(object.GetID());
    if (object.IsActive()) {
        object.SetActive(false);
        object.Deactivate();
    }
    withChildren ? DestroyChildren(object, false) : ReleaseChildren(object);
    ForgetObject(object);
    if (Scene* scene = object.GetScene())
        scene->RemoveObject(object, false);
}

// By identifier, because the handlers of one child may rearrange the others.
void Game::DestroyChildren(const Object& group, bool deferred)
{
    Array<uint32_t> ids;
    for (const Object* child : group.GetChildren())
        ids.Add(child->GetID());
    for (const uint32_t id : ids)
        DestroyRuntimeObject(id, deferred, true);
}

void Game::ForgetObject(Object& object)
{
    m_messages.RemoveMessagesForObject(object);
    if (GamePlayer* player = GetCurrentPlayer())
        player->OnObjectDestroyed(&object);
}

void Game::DestroyAllRuntimeObjects()
{
    // Handlers may create more meanwhile, and with lower identifiers.
    while (!m_runtimeObjects.IsEmpty()) {
        for (const Object& listed : m_runtimeObjects) {
            const uint32_t id = listed.GetID();
            // Ancestors go first, which frees their children rather than searching each out of its parent.
            while (Object* root = m_runtimeObjects.Find(id)) {
                while (root->HasParent() && m_runtimeObjects.Find(root->GetParent()->GetID()) == root->GetParent())
                    root = root->GetParent();
                DestroyNow(*root, false);
            }
        }
    }
    m_nextRuntimeObjectID = kFirstRuntimeObjectID;
}

void Game::RecomputeNextRuntimeObjectID()
{
    m_nextRuntimeObjectID = kFirstRuntimeObjectID;
    for (const Object& object : m_runtimeObjects)
        m_nextRuntimeObjectID = std::max(m_nextRuntimeObjectID, object.GetID() + 1);
    for (const uint32_t id : m_pendingDestructions)
        m_nextRuntimeObjectID = std::max(m_nextRuntimeObjectID, id + 1);
}

} // namespace Corvane::EngineCore
