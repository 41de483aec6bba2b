#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectColliderAttributes.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionOptions = 43;

} // namespace

void ObjectColliderAttributes::SetEnabled(bool enabled)
{
    if (!GetOwner().GetScene())
        return;
    // TODO(physics): the dynamics manager's EnableStaticGeom, for each static geom.
    m_enabled = enabled;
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
