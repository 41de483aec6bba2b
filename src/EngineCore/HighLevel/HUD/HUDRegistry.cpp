#include "EngineCore/HighLevel/HUD/HUDRegistry.h"

#include "EngineCore/HighLevel/AI/AIStack.h"

#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

namespace {

constexpr HUDRegistry::Names kComponentNames = {"Could not create component : tag '%s' already in use",
                                                "Could not create component : no memory left",
                                                "Could not tag component : tag '%s' already in use"};
constexpr HUDRegistry::Names kActionNames = {"Could not create action : tag '%s' already in use",
                                             "Could not create action : no memory left",
                                             "Could not tag action : tag '%s' already in use"};
constexpr HUDRegistry::Names kTimerNames = {"Could not create timer : tag '%s' already in use",
                                            "Could not create timer : no memory left",
                                            "Could not tag timer : tag '%s' already in use"};

} // namespace

template <class T>
T* HUDRegistry::Register<T>::Find(const char* tag) const
{
    T* const* found = tag ? m_tags.Get(tag) : nullptr;
    return found ? *found : nullptr;
}

template <class T>
uint32_t HUDRegistry::Register<T>::IndexOf(const T& object) const
{
    const uint32_t* serial = m_serials.Get(object.GetHandle().token);
    return serial ? m_bySerial.SearchIndex(*serial) : kNoIndex;
}

template <class T>
const String* HUDRegistry::Register<T>::GetTag(const T& object) const
{
    const uint32_t index = IndexOf(object);
    return index != kNoIndex && m_bySerial.GetAt(index).tagged ? &m_bySerial.GetAt(index).tag : nullptr;
}

template <class T>
T* HUDRegistry::Create(Register<T>& objects, const Names& names, const char* tag, Owned<T> object)
{
    if (tag && objects.m_tags.Contains(tag)) {
        Log::WarningF(LogCategory::None, names.tagInUse, tag);
        return nullptr;
    }
    T* created = object.get();
    const uint32_t serial = m_nextSerial;
    if (!created || !objects.m_serials.Add(created->GetHandle().token, serial)) {
        Log::Warning(LogCategory::None, names.noMemory);
        return nullptr;
    }
    if (!objects.m_bySerial.Add(serial, {std::move(object), {}, false})) {
        objects.m_serials.Remove(created->GetHandle().token);
        Log::Warning(LogCategory::None, names.noMemory);
        return nullptr;
    }
    ++m_nextSerial;
    if (tag && !objects.m_tags.Add(tag, created)) {
        Log::WarningF(LogCategory::None, names.cannotTag, tag);
    } else if (tag) {
        typename Register<T>::Entry& entry = *objects.m_bySerial.Get(serial);
        entry.tag = tag;
        entry.tagged = true;
    }
    return created;
}

HUDElement* HUDRegistry::CreateComponent(HUDTree& tree, HUDElementKind kind, const char* tag)
{
    HUDElement* component = Create(m_components, kComponentNames, tag, MakeOwned<HUDElement>({}, tree));
    if (component)
        component->SetType(kind);
    return component;
}

HUDAction* HUDRegistry::CreateAction(HUDTree& tree, const char* tag)
{
    HUDAction* action = Create(m_actions, kActionNames, tag, MakeOwned<HUDAction>());
    if (action)
        action->SetOwner(&tree);
    return action;
}

HUDTimer* HUDRegistry::CreateTimer(HUDTree& tree, const char* tag)
{
    HUDTimer* timer = Create(m_timers, kTimerNames, tag, MakeOwned<HUDTimer>());
    if (timer)
        timer->SetOwner(&tree);
    return timer;
}

template <class T>
void HUDRegistry::Destroy(Register<T>& objects, T& object)
{
    const uint32_t index = objects.IndexOf(object);
    if (index == kNoIndex)
        return;
    // A script that holds a handle to it finds nothing from here on.
    AIStack::InvalidateHandles(&object);
    const typename Register<T>::Entry& entry = objects.m_bySerial.GetAt(index);
    if (entry.tagged)
        objects.m_tags.Remove(entry.tag.View());
    objects.m_serials.Remove(object.GetHandle().token);
    objects.m_bySerial.RemoveAt(index);
}

template <class T>
void HUDRegistry::DestroyAll(Register<T>& objects)
{
    while (objects.GetCount() != 0)
        Destroy(objects, *objects.GetAt(objects.GetCount() - 1));
}

void HUDRegistry::Destroy(HUDElement& component)
{
    Destroy(m_components, component);
}

void HUDRegistry::Destroy(HUDAction& action)
{
    Destroy(m_actions, action);
}

void HUDRegistry::Destroy(HUDTimer& timer)
{
    Destroy(m_timers, timer);
}

void HUDRegistry::DestroyAllActions()
{
    DestroyAll(m_actions);
}

void HUDRegistry::DestroyAllTimers()
{
    DestroyAll(m_timers);
}

template class HUDRegistry::Register<HUDElement>;
template class HUDRegistry::Register<HUDAction>;
template class HUDRegistry::Register<HUDTimer>;

} // namespace Corvane::EngineCore
