#include "EngineCore/HighLevel/Scene/SensorContacts.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSensorAttributes.h"
#include "EngineCore/HighLevel/Scene/Scene.h"

namespace Corvane::EngineCore {

uint64_t SensorContacts::Side::GetSortKey() const
{
    const uint64_t isRuntime = (objectID & kRuntimeObjectIDBit) != 0;
    return isRuntime << 40 | uint64_t{sensorID} << 32 | objectID;
}

std::span<const SensorContacts::Event> SensorContacts::Update(const Scene& scene)
{
    std::swap(m_contacts, m_previousContacts);
    SortByDistance(scene);
    FindContacts(scene);
    CompareWithPreviousFrame();
    return m_events;
}

void SensorContacts::SortByDistance(const Scene& scene)
{
    m_shells.RemoveAll();
    for (const uint32_t id : m_activeIDs) {
        const Object* object = scene.FindObject(id);
        if (!object || !object->HasType(ObjectType::Sensor))
            continue;
        const Sphere& bounds = object->GetBoundingSphere();
        const float distance = bounds.center.Length();
        const float inner = distance - bounds.radius;
        // Such bounds touch nothing, and could not be ordered.
        if (!std::isnan(inner)) {
            m_shells.Add({inner, distance + bounds.radius, object->GetBoundingBox(), object,
                          object->HasController(ObjectControllerType::AI)});
        }
    }
    // How ties fall does not matter, as the contacts are sorted in their turn.
    std::ranges::sort(m_shells, {}, &Shell::inner);
}

void SensorContacts::FindContacts(const Scene& scene)
{
    const SceneSectorManager& sectors = scene.GetSectorManager();
    m_contacts.RemoveAll();
    for (const Shell* a = m_shells.begin(); a != m_shells.end(); ++a) {
        for (const Shell* b = a + 1; b != m_shells.end() && b->inner <= a->outer; ++b) {
            if ((a->hasListener || b->hasListener) && a->box.Intersect(b->box) &&
                sectors.AreSectorsInSameBranch(a->object->GetSector(), b->object->GetSector()))
                AddContacts(*a->object, *b->object);
        }
    }

    // Sensors of one object may share an id, and then make one contact.
    std::sort(m_contacts.begin(), m_contacts.end());
    m_contacts.Resize(std::unique(m_contacts.begin(), m_contacts.end()) - m_contacts.begin());
}

void SensorContacts::AddContacts(const Object& a, const Object& b)
{
    const auto& sensorsOfA = *a.GetAttributes<ObjectSensorAttributes>();
    const auto& sensorsOfB = *b.GetAttributes<ObjectSensorAttributes>();
    for (const auto& sensorA : sensorsOfA.GetSensors()) {
        if (!sensorA.IsDetecting())
            continue;
        for (const auto& sensorB : sensorsOfB.GetSensors()) {
            if (!sensorB.IsDetecting() || !sensorsOfA.Touches(sensorA, sensorsOfB, sensorB))
                continue;
            const Side sideA = {a.GetID(), sensorA.id};
            const Side sideB = {b.GetID(), sensorB.id};
            m_contacts.Add(a.GetID() < b.GetID() ? Contact{sideA, sideB} : Contact{sideB, sideA});
        }
    }
}

void SensorContacts::CompareWithPreviousFrame()
{
    m_events.RemoveAll();
    const Contact* previous = m_previousContacts.begin();
    const Contact* const previousEnd = m_previousContacts.end();
    for (const Contact& contact : m_contacts) {
        while (previous != previousEnd && *previous < contact)
            m_events.Add({*previous++, Phase::End});
        const bool lasts = previous != previousEnd && *previous == contact;
        m_events.Add({contact, lasts ? Phase::Continue : Phase::Begin});
        if (lasts)
            ++previous;
    }
    while (previous != previousEnd)
        m_events.Add({*previous++, Phase::End});
}

} // namespace Corvane::EngineCore
