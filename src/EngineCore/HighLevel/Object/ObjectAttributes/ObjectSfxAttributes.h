// Gives an object particle emitters and polygon trails. It owns them, ties them to the object's transform and steps
// them with the object.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"

namespace Corvane::EngineCore {

class GFXParticleSystem;
class GFXParticleSystemInstance;
class GFXPolygonTrail;
class GFXPolygonTrailInstance;

class ObjectSfxAttributes final : public ObjectAttributes {
public:
    static constexpr ObjectType kType = ObjectType::Sfx;

    explicit ObjectSfxAttributes(Object& owner);
    ~ObjectSfxAttributes() override;

    // The additions answer null when memory is exhausted, and the getters for an index beyond the count.
    GFXParticleSystemInstance* AddParticleSystem(GFXParticleSystem* system);
    void RemoveParticleSystemAt(uint32_t index);
    void RemoveAllParticleSystems();
    std::span<const Owned<GFXParticleSystemInstance>> GetParticleSystems() const { return m_emitters; }
    uint32_t GetParticleSystemCount() const { return m_emitters.GetCount(); }
    GFXParticleSystemInstance* GetParticleSystemAt(uint32_t index) const
    {
        return index < m_emitters.GetCount() ? m_emitters[index].get() : nullptr;
    }

    GFXPolygonTrailInstance* AddTrail(GFXPolygonTrail* trail);
    void RemoveTrailAt(uint32_t index);
    void RemoveAllTrails();
    std::span<const Owned<GFXPolygonTrailInstance>> GetTrails() const { return m_trails; }
    uint32_t GetTrailCount() const { return m_trails.GetCount(); }
    GFXPolygonTrailInstance* GetTrailAt(uint32_t index) const
    {
        return index < m_trails.GetCount() ? m_trails[index].get() : nullptr;
    }

    // Appends. An effect whose resource is missing is left out.
    [[nodiscard]] bool Load(File& file, uint8_t version) override;
    // A record holds 255 of each kind.
    [[nodiscard]] bool Save(File& file) override;
    // Takes the resources and their places on the object, but not the settings or the running state.
    bool Copy(const Object& source) override;
    bool SearchReferencedResources(ResourceSearch& search) const override;
    bool ComputeBoundingBox(Box& box) const override;
    void OnObjectReinit() override;
    void OnObjectRunOneFrame(float dt) override;

private:
    Array<Owned<GFXParticleSystemInstance>> m_emitters;
    Array<Owned<GFXPolygonTrailInstance>> m_trails;
};

} // namespace Corvane::EngineCore
