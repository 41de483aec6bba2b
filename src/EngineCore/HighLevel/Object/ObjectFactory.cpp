#include "EngineCore/HighLevel/Object/ObjectFactory.h"

#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/LowLevel/Core/Log.h"

#include <new>

namespace Corvane::EngineCore {

Object& ObjectFactory::Slot::GetObject()
{
    return *std::launder(reinterpret_cast<Object*>(storage));
}

ObjectFactory::ObjectFactory()
{
    // Without a pool every object comes from the heap.
    m_pool.Create(kPoolSize);
}

ObjectFactory::~ObjectFactory()
{
    // What is left has leaked, and these objects may hold each other. All let go before any is destroyed.
    for (Slot* slot = m_newest; slot; slot = slot->older)
        slot->GetObject().AddRef();
    for (Slot* slot = m_newest; slot; slot = slot->older) {
        Object& object = slot->GetObject();
        object.SetModel(nullptr);
        object.DestroyAttributes(kAllObjectTypes);
        for (const ObjectControllerType type : kObjectControllerTypes)
            object.DestroyController(type);
    }
    while (m_newest)
        DestroyObject(m_newest->GetObject());
}

Object* ObjectFactory::ConstructObject()
{
    Slot* slot = m_pool.New();
    if (!slot)
        return Memory::Alloc<Object>(MemoryTag::General, *this);

    slot->newer = nullptr;
    slot->older = std::exchange(m_newest, slot);
    if (slot->older)
        slot->older->newer = slot;
    return ::new (slot->storage) Object(*this);
}

void ObjectFactory::DestroyObject(Object& object)
{
    if (Object* onHeap = &object; !m_pool.Contains(onHeap)) {
        Memory::Free(onHeap);
        return;
    }
    auto* slot = reinterpret_cast<Slot*>(&object);
    (slot->newer ? slot->newer->older : m_newest) = slot->older;
    if (slot->older)
        slot->older->newer = slot->newer;
    object.~Object();
    m_pool.Delete(slot);
}

Ref<Object> ObjectFactory::CreateObject(ObjectTypes types, uint32_t id)
{
    Ref<Object> object = Ref<Object>::Adopt(ConstructObject());
    if (object) {
        object->CreateAttributes(types);
        object->SetID(id);
    }
    return object;
}

Ref<Object> ObjectFactory::CreateObjectCopy(const Object* source, uint32_t id)
{
    Ref<Object> copy = source ? CreateObject(source->GetTypes()) : nullptr;
    if (copy) {
        copy->Copy(*source, true);
        if (id != 0)
            RecursivelyAssignID(*copy, id);
    }
    return copy;
}

Ref<Object> ObjectFactory::CreateObjectFromModel(const ObjectModel* model, uint32_t id)
{
    const Object* original = model ? model->GetDefaultObject() : nullptr;
    return original ? CreateObjectCopy(original, id) : CreateObject({}, id);
}

Ref<Object> ObjectFactory::LoadObject(File& file)
{
    Ref<Object> object;
    const bool whole = TransferSection(file, [&] {
        object = CreateObject();
        if (!object || !object->Load(file))
            file.SetOverrun();
    });
    return whole ? object : nullptr;
}

uint32_t ObjectFactory::RecursivelyAssignID(Object& object, uint32_t firstID)
{
    object.SetID(firstID);
    uint32_t nextID = firstID + 1;
    for (Object* child : object.GetChildren())
        nextID = RecursivelyAssignID(*child, nextID);
    return nextID;
}

void ObjectFactory::Dump() const
{
    constexpr const char* kRule = "========================";
    Log::Message(LogCategory::Debug, kRule);
    Log::Message(LogCategory::Debug, "Dumping Object Factory :");
    Log::Message(LogCategory::Debug, kRule);
    Log::MessageF(LogCategory::Debug, "%d Objects :", int(GetPooledObjectCount()));
    for (Slot* slot = m_newest; slot; slot = slot->older) {
        const Object& object = slot->GetObject();
        Log::MessageF(LogCategory::Debug, "    -> '%s' (%d)", object.GetEditionName(), object.GetRefCount());
    }
    Log::Message(LogCategory::Debug, kRule);
}

} // namespace Corvane::EngineCore
