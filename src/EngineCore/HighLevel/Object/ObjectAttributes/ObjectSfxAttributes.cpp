#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSfxAttributes.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemInstance.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionTrails = 25;
constexpr uint32_t kMaxStoredEffects = 255;

template <class Effect>
Effect* Attach(Array<Owned<Effect>>& effects, Owned<Effect> effect, const Object& owner)
{
    effect->SetTransform(&owner.GetTransform());
    return effects.Add(std::move(effect)) == kNoIndex ? nullptr : effects.GetLast().get();
}

template <class Effect>
void LoadEffects(File& file, Array<Owned<Effect>>& effects, const Object& owner)
{
    const uint32_t count = file.ReadCount<uint8_t>(1);
    for (uint32_t i = 0; i < count && !file.HasOverrun(); ++i) {
        if (Owned<Effect> effect = MakeOwned<Effect>(); effect && effect->Load(file))
            Attach(effects, std::move(effect), owner);
    }
}

template <class Effect>
void SaveEffects(File& file, const Array<Owned<Effect>>& effects, const char* kind)
{
    const uint32_t count = std::min(effects.GetCount(), kMaxStoredEffects);
    if (count < effects.GetCount())
        Log::WarningF(LogCategory::LoadSave, "Saving only the first %u of %u %s", count, effects.GetCount(), kind);
    file << uint8_t(count);
    for (uint32_t i = 0; i < count; ++i)
        (void)effects[i]->Save(file); // the file records a failed write, and FinishSave reports it
}

} // namespace

ObjectSfxAttributes::ObjectSfxAttributes(Object& owner) : ObjectAttributes(owner) {}

ObjectSfxAttributes::~ObjectSfxAttributes() = default;

GFXParticleSystemInstance* ObjectSfxAttributes::AddParticleSystem(GFXParticleSystem* system)
{
    auto emitter = MakeOwned<GFXParticleSystemInstance>();
    if (!emitter)
        return nullptr;
    emitter->SetParticleSystem(system);
    return Attach(m_emitters, std::move(emitter), GetOwner());
}

void ObjectSfxAttributes::RemoveParticleSystemAt(uint32_t index)
{
    m_emitters.RemoveAt(index);
}

void ObjectSfxAttributes::RemoveAllParticleSystems()
{
    m_emitters.RemoveAll();
}

GFXPolygonTrailInstance* ObjectSfxAttributes::AddTrail(GFXPolygonTrail* trail)
{
    auto instance = MakeOwned<GFXPolygonTrailInstance>();
    if (!instance)
        return nullptr;
    instance->SetTrail(trail);
    return Attach(m_trails, std::move(instance), GetOwner());
}

void ObjectSfxAttributes::RemoveTrailAt(uint32_t index)
{
    m_trails.RemoveAt(index);
}

void ObjectSfxAttributes::RemoveAllTrails()
{
    m_trails.RemoveAll();
}

bool ObjectSfxAttributes::Load(File& file, uint8_t version)
{
    return TransferSection(file, [&] {
        LoadEffects(file, m_emitters, GetOwner());
        if (version >= kVersionTrails)
            LoadEffects(file, m_trails, GetOwner());
    });
}

bool ObjectSfxAttributes::Save(File& file)
{
    return TransferSection(file, [&] {
        SaveEffects(file, m_emitters, "particle emitters");
        SaveEffects(file, m_trails, "trails");
    });
}

bool ObjectSfxAttributes::Copy(const Object& source)
{
    RemoveAllParticleSystems();
    RemoveAllTrails();
    const auto* sfx = source.GetAttributes<ObjectSfxAttributes>();
    if (!sfx)
        return true;

    for (const auto& emitter : sfx->m_emitters) {
        if (GFXParticleSystemInstance* copy = AddParticleSystem(emitter->GetParticleSystem())) {
            copy->GetSettings().translation = emitter->GetSettings().translation;
            copy->GetSettings().rotation = emitter->GetSettings().rotation;
        }
    }
    for (const auto& trail : sfx->m_trails) {
        if (GFXPolygonTrailInstance* copy = AddTrail(trail->GetTrail())) {
            copy->SetAnchor0(trail->GetAnchor0());
            copy->SetAnchor1(trail->GetAnchor1());
        }
    }
    return true;
}

bool ObjectSfxAttributes::SearchReferencedResources(ResourceSearch& search) const
{
    bool added = false;
    for (const auto& emitter : m_emitters)
        added |= emitter->SearchReferencedResources(search);
    for (const auto& trail : m_trails)
        added |= trail->SearchReferencedResources(search);
    return added;
}

bool ObjectSfxAttributes::ComputeBoundingBox(Box& box) const
{
    bool found = false;
    const auto enclose = [&](const Vector3& localPoint) {
        const Vector3 point = GetOwner().GetTransform().LocalToGlobal(localPoint);
        if (std::exchange(found, true))
            box.Extend(point);
        else
            box = {point, point};
    };

    for (const auto& emitter : m_emitters) {
        enclose(emitter->GetSettings().translation);
        if (emitter->GetParticleCount() != 0)
            box.Extend(emitter->GetBoundingBox());
    }
    for (const auto& trail : m_trails) {
        enclose(trail->GetAnchor0());
        enclose(trail->GetAnchor1());
        if (trail->GetPointCount() != 0)
            box.Extend(trail->GetBoundingBox());
    }
    return found;
}

void ObjectSfxAttributes::OnObjectReinit()
{
    for (const auto& emitter : m_emitters)
        emitter->Reset();
    for (const auto& trail : m_trails)
        trail->Reset();
}

void ObjectSfxAttributes::OnObjectRunOneFrame(float dt)
{
    const Scene* scene = GetOwner().GetScene();
    const ParticleObstacles* obstacles = scene ? &scene->GetParticleObstacles() : nullptr;
    bool changed = false;
    for (const auto& emitter : m_emitters)
        changed |= emitter->RunOneFrame(dt, obstacles);
    for (const auto& trail : m_trails)
        changed |= trail->RunOneFrame(dt);
    if (changed)
        GetOwner().InvalidateBoundingVolumes();
}

} // namespace Corvane::EngineCore
