// Makes an object the parent of an ordered list of children. A whole tree is saved, loaded and copied with its root.
//
// With `keepGlobal`, a child whose parent changes stays where it is in the world; without, it keeps its own values.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"

namespace Corvane::EngineCore {

class ObjectGroupAttributes final : public ObjectAttributes {
public:
    static constexpr ObjectType kType = ObjectType::Group;
    static constexpr uint32_t kAppend = kNoIndex;

    explicit ObjectGroupAttributes(Object& owner) : ObjectAttributes(owner) {}
    ~ObjectGroupAttributes() override;

    std::span<Object* const> GetChildren() const { return m_children; }
    uint32_t GetChildCount() const { return m_children.GetCount(); }
    Object* GetChildAt(uint32_t index) const { return index < GetChildCount() ? m_children[index] : nullptr; }

    // Takes the child out of its old group and into the owner's scene. Refuses the owner and its ancestors.
    bool AddChild(Object& child, bool keepGlobal, uint32_t index = kAppend);
    // A child stays in its scene. One that has no other holder is destroyed.
    bool RemoveChild(Object& child, bool keepGlobal);
    void RemoveAllChildren(bool keepGlobal);

    [[nodiscard]] bool Load(File& file, uint8_t version) override;
    [[nodiscard]] bool Save(File& file) override;
    bool Copy(const Object& source) override;
    bool SearchReferencedResources(ResourceSearch& search) const override;
    bool SearchReferencedObjectModels(ObjectTypes types, Array<ObjectModel*>& models) const override;
    bool ComputeBoundingBox(Box& box) const override;

private:
    bool MoveIntoOwnerScene(Object& child) const;

    Array<Object*> m_children; // each is held through its link to the owner
};

} // namespace Corvane::EngineCore
