#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectGroupAttributes.h"

#include "EngineCore/HighLevel/Object/ObjectFactory.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/HighLevel/Scene/Scene.h"

namespace Corvane::EngineCore {

namespace {

bool IsSelfOrAncestor(const Object& candidate, const Object& object)
{
    for (const Object* ancestor = &object; ancestor; ancestor = ancestor->GetParent()) {
        if (ancestor == &candidate)
            return true;
    }
    return false;
}

} // namespace

ObjectGroupAttributes::~ObjectGroupAttributes()
{
    RemoveAllChildren(true);
}

bool ObjectGroupAttributes::AddChild(Object& child, bool keepGlobal, uint32_t index)
{
    Object& owner = GetOwner();
    if (child.GetParent() == &owner)
        return true;
    if (IsSelfOrAncestor(child, owner))
        return false;

    const Ref<Object> keepAlive = &child;
    if (!MoveIntoOwnerScene(child) || !m_children.InsertAt(std::min(index, GetChildCount()), &child))
        return false;
    if (Object* oldParent = child.GetParent())
        oldParent->GetAttributes<ObjectGroupAttributes>()->RemoveChild(child, keepGlobal);
    child.SetParent(&owner, keepGlobal);
    owner.GetTransform().Invalidate();
    return true;
}

bool ObjectGroupAttributes::MoveIntoOwnerScene(Object& child) const
{
    Scene* const scene = GetOwner().GetScene();
    if (child.GetScene() == scene)
        return true;
    return scene ? scene->AddObject(child) : child.GetScene()->RemoveObject(child, true);
}

bool ObjectGroupAttributes::RemoveChild(Object& child, bool keepGlobal)
{
    if (!m_children.Remove(&child))
        return false;
    child.SetParent(nullptr, keepGlobal);
    GetOwner().GetTransform().Invalidate();
    return true;
}

void ObjectGroupAttributes::RemoveAllChildren(bool keepGlobal)
{
    for (Object* child : std::exchange(m_children, {}))
        child->SetParent(nullptr, keepGlobal);
    GetOwner().InvalidateBoundingVolumes();
}

bool ObjectGroupAttributes::Load(File& file, uint8_t)
{
    return TransferSection(file, [&] {
        const uint32_t count = file.ReadCount(kEmptySectionSize);
        for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
            if (const Ref<Object> child = GetOwner().m_factory.LoadObject(file))
                AddChild(*child, false);
        }
    });
}

bool ObjectGroupAttributes::Save(File& file)
{
    const FileSection section{file};
    file << uint32_t(std::ranges::count_if(m_children, &Object::IsSaved));
    bool saved = true;
    for (Object* child : m_children) {
        if (child->IsSaved())
            TransferSection(file, [&] { saved &= child->Save(file); });
    }
    return saved;
}

bool ObjectGroupAttributes::Copy(const Object& source)
{
    // The source may be one of the children, with no other holder.
    const Ref<Object> keepAlive = const_cast<Object*>(&source);
    RemoveAllChildren(true);
    for (const Object* child : source.GetChildren()) {
        if (const Ref<Object> copy = GetOwner().m_factory.CreateObjectCopy(child))
            AddChild(*copy, false);
    }
    return true;
}

bool ObjectGroupAttributes::SearchReferencedResources(ResourceSearch& search) const
{
    bool added = false;
    for (const Object* child : m_children)
        added |= child->SearchReferencedResources(search);
    return added;
}

bool ObjectGroupAttributes::SearchReferencedObjectModels(ObjectTypes types, Array<ObjectModel*>& models) const
{
    bool added = false;
    for (const Object* child : m_children)
        added |= child->SearchReferencedObjectModels(types, models);
    return added;
}

bool ObjectGroupAttributes::ComputeBoundingBox(Box& box) const
{
    if (m_children.IsEmpty())
        return false;
    box = m_children[0]->GetBoundingBox();
    for (const Object* child : GetChildren().subspan(1))
        box.Extend(child->GetBoundingBox());
    return true;
}

} // namespace Corvane::EngineCore
