#include "EngineCore/HighLevel/HUD/HUDRegistry.h"

#include "EngineCore/HighLevel/AI/AIStack.h"

#include "EngineCore/LowLevel/Core/Log.h"

#include <algorithm>
#include <utility>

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
    const uint32_t index = serial && *serial != kDeadSerial ? m_bySerial.SearchIndex(*serial) : kNoIndex;
    return index != kNoIndex && m_bySerial.GetAt(index).object.get() == &object ? index : kNoIndex;
}

template <class T>
void HUDRegistry::Register<T>::DropDead() const
{
    m_deadLeft = false;
    const uint32_t dead = std::exchange(m_deadCount, 0);
    const uint32_t first = std::exchange(m_firstDead, kNoIndex);
    uint32_t firstSerial = std::exchange(m_firstDeadSerial, kNoIndex);
    const uint32_t firstTag = std::exchange(m_firstDeadTag, kNoIndex);
    if (dead == 1) {
        // Serials only grow, so that the place of the entry is where it died; a new object may have taken its tag.
        const Entry& entry = m_bySerial.GetAt(first);
        if (entry.tagged) {
            const uint32_t tag = m_tags.SearchIndex(entry.tag.View());
            if (tag != kNoIndex && !m_tags.GetAt(tag))
                m_tags.RemoveAt(tag);
        }
        while (m_serials.GetAt(firstSerial) != kDeadSerial)
            ++firstSerial;
        m_serials.RemoveAt(firstSerial);
        m_bySerial.RemoveAt(first);
    } else if (dead > 1) {
        m_bySerial.RemoveIf([](uint32_t, const Entry& entry) { return !entry.object; }, first);
        m_serials.RemoveIf([](uint32_t, uint32_t serial) { return serial == kDeadSerial; }, firstSerial);
        if (firstTag != kNoIndex)
            m_tags.RemoveIf([](const String&, const T* object) { return !object; }, firstTag);
    }
}

template <class T>
void HUDRegistry::Register<T>::EndBatch()
{
    if (m_deadCount * uint64_t(2) > m_bySerial.GetCount())
        DropDead();
    else
        m_deadLeft = m_deadCount != 0;
}

HUDRegistry::Batch::~Batch()
{
    if (--m_registry.m_batchDepth != 0)
        return;
    m_registry.m_components.EndBatch();
    m_registry.m_actions.EndBatch();
    m_registry.m_timers.EndBatch();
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
    if (tag && objects.Find(tag)) {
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
    // A dead object's tag may still hold its place while a batch runs.
    T** deadTag = tag ? objects.m_tags.Get(tag) : nullptr;
    if (deadTag)
        *deadTag = created;
    if (tag && !deadTag && !objects.m_tags.Add(tag, created)) {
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
    const Batch batch(*this);
    // A script that holds a handle to it finds nothing from here on.
    AIStack::InvalidateHandles(&object);
    typename Register<T>::Entry& entry = objects.m_bySerial.GetAt(index);
    ++objects.m_deadCount;
    objects.m_firstDead = std::min(objects.m_firstDead, index);
    const uint32_t serial = objects.m_serials.SearchIndex(object.GetHandle().token);
    objects.m_serials.GetAt(serial) = Register<T>::kDeadSerial;
    objects.m_firstDeadSerial = std::min(objects.m_firstDeadSerial, serial);
    if (const uint32_t tag = entry.tagged ? objects.m_tags.SearchIndex(entry.tag.View()) : kNoIndex; tag != kNoIndex) {
        objects.m_tags.GetAt(tag) = nullptr;
        objects.m_firstDeadTag = std::min(objects.m_firstDeadTag, tag);
    }
    // Dies before the batch ends: what its destructor destroys belongs to the same batch.
    [[maybe_unused]] const Owned<T> dying = std::move(entry.object);
}

template <class T>
void HUDRegistry::DestroyAll(Register<T>& objects)
{
    const Batch batch(*this);
    for (uint32_t i = objects.GetCount(); i-- > 0;) {
        if (T* object = objects.GetAt(i))
            Destroy(objects, *object);
    }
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
