// Walks the objects of a scene that match a type mask, in ascending order of their identifiers. Objects may be added
// and removed meanwhile. The scene must outlive the iterator.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectTypes.h"
#include "EngineCore/HighLevel/Scene/ObjectTable.h"

namespace Corvane::EngineCore {

class Scene;

class SceneObjectIterator {
public:
    explicit SceneObjectIterator(const Scene& scene);

    // The mask is read as Object::MatchesTypes does. A single type costs no more than there are objects of it.
    Object* GetFirstObject(ObjectTypes mask);
    // Null at the end.
    Object* GetNextObject();
    // Without the test, which a walk over a single type does not need.
    Object* GetNextObjectFast() { return m_cursor.Next(); }

private:
    const Scene& m_scene;
    ObjectTable::Cursor m_cursor;
    ObjectTypes m_mask = kAllObjectTypes;
};

} // namespace Corvane::EngineCore
