// The base of what drives an object over time: AI, animation, navigation, dynamics and sound. The object owns at most
// one of each kind. Main thread only.
//
// A kind declares `static constexpr ObjectControllerType kType` and has a row in Object_Kinds.cpp. Its record is one
// section.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectTypes.h"
#include "EngineCore/LowLevel/Core/Memory/Memory.h"

namespace Corvane::EngineCore {

class File;
class Object;
struct ResourceSearch;

class ObjectController {
public:
    ObjectController(const ObjectController&) = delete;
    ObjectController& operator=(const ObjectController&) = delete;
    virtual ~ObjectController() = default;

    // Made by MakeOwned and held by an OwnedSelfSized, which deletes through the destructor.
    static void* operator new(size_t) = delete;
    static void operator delete(void* block, size_t size) { Memory::RawFree(block, size); }

    Object& GetObject() const { return m_object; }

    // The version is that of the object record.
    [[nodiscard]] virtual bool Load(File& file, uint8_t version) = 0;
    [[nodiscard]] virtual bool Save(File& file) = 0;
    // The source is of the same kind.
    virtual bool Copy(const ObjectController& source) = 0;
    // A controller that has nothing to play after loading is dropped.
    virtual bool IsEmpty() const { return false; }
    virtual bool SearchReferencedResources(ResourceSearch&) const { return false; }

    // Back to the starting state: the scene was reset, or the object entered or left one.
    virtual void Reinit() {}
    // The camera is null in a scene without one, and for the camera's own step.
    virtual void RunOneFrame(float /*dt*/, Object* /*camera*/) {}

    virtual void OnObjectActivate() {}   // sent to the AI controller only
    virtual void OnObjectDeactivate() {} // likewise
    virtual void OnObjectUpdate() {}     // the object moved; sent to the sound controller only

protected:
    explicit ObjectController(Object& object) : m_object(object) {}

private:
    Object& m_object;
};

} // namespace Corvane::EngineCore
