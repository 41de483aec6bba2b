// The base of what makes an object a camera, a light, a shape and so on. The object owns at most one of each kind and
// tells it of every change. Main thread only.
//
// A kind declares `static constexpr ObjectType kType` and has a row in Object_Kinds.cpp. Its record is one section.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectTypes.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Box.h"
#include "EngineCore/LowLevel/Core/Memory/Memory.h"

namespace Corvane::EngineCore {

class File;
class Object;
class ObjectModel;
struct ResourceSearch;

class ObjectAttributes {
public:
    ObjectAttributes(const ObjectAttributes&) = delete;
    ObjectAttributes& operator=(const ObjectAttributes&) = delete;
    virtual ~ObjectAttributes() = default;

    // Made by MakeOwned and held by an OwnedSelfSized, which deletes through the destructor.
    static void* operator new(size_t) = delete;
    static void operator delete(void* block, size_t size) { Memory::RawFree(block, size); }

    Object& GetOwner() const { return m_owner; }

    // The version is that of the object record.
    [[nodiscard]] virtual bool Load(File& file, uint8_t version) = 0;
    [[nodiscard]] virtual bool Save(File& file) = 0;
    // From the source's attributes of the same kind, which it may lack.
    virtual bool Copy(const Object& /*source*/) { return true; }

    // Both answer whether they added something.
    virtual bool SearchReferencedResources(ResourceSearch&) const { return false; }
    virtual bool SearchReferencedObjectModels(ObjectTypes, Array<ObjectModel*>&) const { return false; }

    // In global space. False when there is nothing to enclose.
    virtual bool ComputeBoundingBox(Box& box) const = 0;

    virtual void OnObjectChanged() {} // once, right after creation
    virtual void OnObjectModelChanged() {}
    virtual void OnObjectParentChanged() {}
    virtual void OnObjectSceneWillChange() {}
    virtual void OnObjectSceneChanged() {}
    virtual void OnObjectUpdate() {} // the owner or one of its children moved; the bounds are still the old ones
    virtual void OnObjectReinit() {}
    virtual void OnObjectRunOneFrame(float /*dt*/) {} // sent to sfx attributes only
    virtual void OnObjectActivate() {}                // sent to collider attributes only
    virtual void OnObjectDeactivate() {}              // likewise

protected:
    explicit ObjectAttributes(Object& owner) : m_owner(owner) {}

private:
    Object& m_owner;
};

} // namespace Corvane::EngineCore
