#include "EngineCore/HighLevel/Scene/SceneObjectIterator.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"

namespace Corvane::EngineCore {

SceneObjectIterator::SceneObjectIterator(const Scene& scene) : m_scene(scene), m_cursor(scene.GetObjects()) {}

Object* SceneObjectIterator::GetFirstObject(ObjectTypes mask)
{
    const auto type = ObjectType(mask.GetBits());
    const bool isOneType = std::has_single_bit(mask.GetBits()) && IndexOf(type) < kObjectTypeCount;
    m_cursor = ObjectTable::Cursor(isOneType ? m_scene.GetObjects(type) : m_scene.GetObjects());
    m_mask = mask;
    return GetNextObject();
}

Object* SceneObjectIterator::GetNextObject()
{
    Object* object = m_cursor.Next();
    while (object && !object->MatchesTypes(m_mask))
        object = m_cursor.Next();
    return object;
}

} // namespace Corvane::EngineCore
