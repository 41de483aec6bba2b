// An object's place in its tree: the link to the parent, the update of the matrices, and the bounds.
#include "EngineCore/HighLevel/Object/Object.h"

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes_Bounds.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scene/ShapeLookAhead.h"
#include "EngineCore/LowLevel/Core/Math/Frustum.h"

namespace Corvane::EngineCore {

namespace {

// Cameras and colliders have no extent of their own.
constexpr ObjectType kBoundedTypes[] = {
    ObjectType::Shape, ObjectType::Occluder,  ObjectType::Group,     ObjectType::Sensor,
    ObjectType::Light, ObjectType::Reflector, ObjectType::Projector, ObjectType::Sfx,
};

constexpr ObjectTypes kBoundedTypeSet = [] {
    ObjectTypes set;
    for (const ObjectType type : kBoundedTypes)
        set.Set(type);
    return set;
}();

constexpr float kHalfSideOfEmptyBounds = 0.5f;

} // namespace

// Updating a transform updates its ancestors' on the way, and they would then look as if they had never moved. Their
// attributes and their other children have yet to hear of it, so the topmost is marked again for the next PreRender.
class Object::MovedAncestorGuard {
public:
    explicit MovedAncestorGuard(Object* parent)
    {
        for (; parent && !parent->m_transform.IsUpToDate(); parent = parent->m_parent)
            m_topmost = parent;
    }
    MovedAncestorGuard(const MovedAncestorGuard&) = delete;
    MovedAncestorGuard& operator=(const MovedAncestorGuard&) = delete;
    ~MovedAncestorGuard()
    {
        if (m_topmost)
            m_topmost->m_transform.Invalidate();
    }

private:
    Object* m_topmost = nullptr;
};

void Object::SetParent(Object* parent, bool keepGlobal)
{
    if (parent == m_parent)
        return;
    const Ref<Object> oldParentReference = Ref<Object>::Adopt(m_parent ? this : nullptr);
    const MovedAncestorGuard oldAncestors(m_parent);
    const MovedAncestorGuard newAncestors(parent);

    m_parent = parent;
    if (parent)
        AddRef();
    m_transform.SetParent(parent ? &parent->m_transform : nullptr, keepGlobal);
    m_transform.Update();
    ComputeBoundingVolumes();
    ForEachAttributes([](ObjectAttributes& attributes) { attributes.OnObjectParentChanged(); });

    // The attributes and the children have not followed yet.
    m_transform.Invalidate();
}

bool Object::Update(bool force)
{
    const MovedAncestorGuard ancestors(m_parent);
    return UpdateTree(force);
}

// Its own calls are few and small, and it runs for every object in every frame.
[[gnu::flatten]] bool Object::UpdateTree(bool force)
{
    bool changed = force || !m_transform.IsUpToDate();
    if (changed)
        m_transform.Update();
    if (HasType(Type::Group)) {
        for (Object* child : GetChildren())
            changed |= child->UpdateTree(changed);
    }

    if (changed) {
        ForEachAttributes([](ObjectAttributes& attributes) { attributes.OnObjectUpdate(); });
        if (HasController(ControllerType::Sound))
            m_controllers[IndexOf(ControllerType::Sound)]->OnObjectUpdate();
    }
    if (changed || m_state.Has(State::BoundsOutOfDate))
        ComputeBoundingVolumes();
    return changed;
}

[[gnu::flatten]] void Object::UpdateRoots(const ObjectTable& objects)
{
    objects.ForEach(
        [](Object& object) {
            if (!object.HasParent())
                object.UpdateTree(false);
        },
        ShapeLookAhead{.updates = true});
}

void Object::UpdateTopLevelParent(bool force)
{
    Object* root = this;
    while (root->m_parent)
        root = root->m_parent;
    root->UpdateTree(force);
}

bool Object::IsUpToDate(bool recursive) const
{
    if (!m_transform.IsUpToDate() || m_state.Has(State::BoundsOutOfDate))
        return false;
    return !recursive ||
           std::ranges::all_of(GetChildren(), [](const Object* child) { return child->IsUpToDate(true); });
}

void Object::ComputeBoundingVolumes()
{
    Box bounds;
    bool found = false;
    // Most objects have one bounded type, and the shape comes first. A shape alone, the most common, is bounded inline;
    // another kind alone is told by one bit set, tested without a population count, which the baseline instruction set
    // leaves to a library call.
    ObjectTypes unvisited = m_types & kBoundedTypeSet;
    if (unvisited == ObjectTypes(Type::Shape)) {
        found = GetAttributes<ObjectShapeAttributes>()->ComputeBoundingBoxInline(bounds);
        unvisited = {};
    } else if (const auto bits = unvisited.GetBits(); bits != 0 && (bits & (bits - 1)) == 0) {
        found = m_attributes[std::countr_zero(bits)]->ComputeBoundingBox(bounds);
        unvisited = {};
    }
    for (const Type type : kBoundedTypes) {
        if (unvisited.IsEmpty())
            break;
        if (!unvisited.Has(type))
            continue;
        unvisited.Clear(type);
        const ObjectAttributes& attributes = *m_attributes[IndexOf(type)];
        if (!found)
            found = attributes.ComputeBoundingBox(bounds);
        else if (Box box; attributes.ComputeBoundingBox(box) && !box.IsNull())
            bounds.Extend(box);
    }
    if (!found || bounds.IsNull())
        bounds = Box::Around({m_transform.GetTranslation(Space::Global), kHalfSideOfEmptyBounds});

    SetBoundingBox(bounds);
    m_state.Clear(State::BoundsOutOfDate);
    if (m_scene)
        m_scene->UpdateObjectSector(*this);
}

bool Object::IsInFrustum(const Frustum& frustum) const
{
    return ClassifyInFrustum(frustum) != Frustum::Containment::Outside;
}

// The sphere holds the box, so a sphere wholly inside needs no test of the box.
Frustum::Containment Object::ClassifyInFrustum(const Frustum& frustum) const
{
    const Frustum::Containment sphere = frustum.Classify(m_boundingSphere);
    if (sphere != Frustum::Containment::Intersecting || frustum.IsInside(m_boundingBox))
        return sphere;
    return Frustum::Containment::Outside;
}

} // namespace Corvane::EngineCore
