// What a walk over a large scene waits for: each shape's object, shape attributes and mesh instance, three blocks that
// lie apart. Given as the look-ahead of ObjectTable::ForEach, it asks for them in three steps, `kStep` objects apart,
// each of which reads a pointer that the step before brought in. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

namespace Corvane::EngineCore {

struct ShapeLookAhead {
    // A step lasts long enough for memory to answer, and short enough for the lines to stay in the cache.
    static constexpr uint32_t kStep = 8;
    static constexpr uint32_t kReach = 3 * kStep;

    // For a walk that updates the objects, whose transforms and bounds it writes, rather than only reads the fields
    // above the transform.
    bool updates = false;

    template <class ObjectAhead>
    [[gnu::always_inline]] void operator()(ObjectAhead objectAhead) const
    {
        if (const Object* object = objectAhead(kReach))
            object->Prefetch(updates);
        if (const ObjectShapeAttributes* shape = GetShape(objectAhead(2 * kStep)))
            Memory::Prefetch(shape, sizeof(ObjectShapeAttributes));
        if (const ObjectShapeAttributes* shape = GetShape(objectAhead(kStep)); shape && shape->GetMeshInstance())
            Memory::Prefetch(shape->GetMeshInstance(), sizeof(GFXMeshInstance));
    }

private:
    static const ObjectShapeAttributes* GetShape(const Object* object)
    {
        return object ? object->GetAttributes<ObjectShapeAttributes>() : nullptr;
    }
};

} // namespace Corvane::EngineCore
