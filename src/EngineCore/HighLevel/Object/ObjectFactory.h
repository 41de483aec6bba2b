// Makes every object and takes it back when its last reference goes. The first 1,024 living objects come from a pool,
// the rest from the heap. The kernel owns the factory, which must outlive all holders of objects. Main thread only.
#pragma once

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/LowLevel/Core/Containers/Pool.h"

namespace Corvane::EngineCore {

class ObjectFactory {
public:
    static constexpr uint32_t kPoolSize = 1024;

    ObjectFactory();
    ~ObjectFactory();

    // Null when memory is exhausted. An identifier other than 0 numbers the new object's whole tree.
    Ref<Object> CreateObject(ObjectTypes types = {}, uint32_t id = 0);
    // Null for a null source.
    Ref<Object> CreateObjectCopy(const Object* source, uint32_t id = 0);
    // A dummy for a null model.
    Ref<Object> CreateObjectFromModel(const ObjectModel* model, uint32_t id = 0);
    // From the file's next section. Null when that is empty, and when it is broken, which the file then tells.
    Ref<Object> LoadObject(File& file);

    // Consecutive identifiers, each parent before its children. Returns the next free one.
    static uint32_t RecursivelyAssignID(Object& object, uint32_t firstID);

    uint32_t GetPooledObjectCount() const { return m_pool.GetUsedCount(); }
    // Logs the living objects of the pool, newest first.
    void Dump() const;

private:
    friend class Object;

    struct Slot {
        alignas(Object) std::byte storage[sizeof(Object)];
        Slot* newer;
        Slot* older;

        Object& GetObject();
    };

    Object* ConstructObject();
    void DestroyObject(Object& object);

    Pool<Slot> m_pool;
    Slot* m_newest = nullptr;
};

} // namespace Corvane::EngineCore
