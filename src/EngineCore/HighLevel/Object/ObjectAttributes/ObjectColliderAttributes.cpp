#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectColliderAttributes.h"

#include "EngineCore/HighLevel/Dynamics/SceneDynamicsManager.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/HighLevel/Scene/Scene.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionOptions = 43;

} // namespace

ObjectColliderAttributes::~ObjectColliderAttributes()
{
    // The owner no longer finds these attributes.
    if (SceneDynamicsManager* world = GetDynamicsManager()) {
        for (const uint32_t id : m_geometries)
            world->RemoveColliderGeometry(id);
    }
}

SceneDynamicsManager* ObjectColliderAttributes::GetDynamicsManager() const
{
    Scene* scene = GetOwner().GetScene();
    return scene ? &scene->GetDynamicsManager() : nullptr;
}

void ObjectColliderAttributes::SetEnabled(bool enabled)
{
    SceneDynamicsManager* world = GetDynamicsManager();
    if (!world)
        return;
    for (const uint32_t id : m_geometries)
        world->EnableColliderGeometry(id, enabled);
    m_enabled = enabled;
}

void ObjectColliderAttributes::OnObjectSceneWillChange()
{
    if (SceneDynamicsManager* world = GetDynamicsManager())
        world->RemoveColliderObject(GetOwner());
}

void ObjectColliderAttributes::OnObjectSceneChanged()
{
    if (SceneDynamicsManager* world = GetDynamicsManager()) {
        world->AddColliderObject(GetOwner());
        if (!m_enabled)
            SetEnabled(false);
    }
}

void ObjectColliderAttributes::OnObjectUpdate()
{
    if (SceneDynamicsManager* world = GetDynamicsManager()) {
        for (const uint32_t id : m_geometries)
            world->UpdateColliderGeometry(id);
    }
}

void ObjectColliderAttributes::SetFollowActivation(bool follow)
{
    if (follow == FollowsActivation())
        return;
    m_options.Set(Option::FollowActivation, follow);
    SetEnabled(!follow || GetOwner().IsActive());
}

bool ObjectColliderAttributes::Load(File& file, uint8_t version)
{
    return TransferSection(file, [&] {
        if (version >= kVersionOptions)
            file >> m_options;
    });
}

bool ObjectColliderAttributes::Save(File& file)
{
    return TransferSection(file, [&] { file << m_options; });
}

bool ObjectColliderAttributes::Copy(const Object& source)
{
    if (const auto* collider = source.GetAttributes<ObjectColliderAttributes>())
        SetFollowActivation(collider->FollowsActivation());
    return true;
}

bool ObjectColliderAttributes::ComputeBoundingBox(Box& box) const
{
    box = {};
    return true;
}

void ObjectColliderAttributes::OnObjectActivate()
{
    if (FollowsActivation())
        SetEnabled(true);
}

void ObjectColliderAttributes::OnObjectDeactivate()
{
    if (FollowsActivation())
        SetEnabled(false);
}

} // namespace Corvane::EngineCore
