// Makes an object a mirror or a sheet of water, facing along its -Z axis. Each frame the renderer draws what the plane
// reflects, and what lies behind it, into the two render maps.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Plane.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

namespace Corvane::EngineCore {

class GFXRenderMap;

class ObjectReflectorAttributes final : public ObjectAttributes {
public:
    static constexpr ObjectType kType = ObjectType::Reflector;

    enum class Option : uint32_t { ReflectionHeightFog = 0x1, RefractionHeightFog = 0x2 };

    // How the scene is drawn into one of the maps.
    struct View {
        float farDistance = 1000.0f;
        GFXColor clearColor = GFXColor::Black();
        GFXColor fogColor = GFXColor::Black();
        float fogDensity = 0.0f;
        float fogHeight = 0.0f;
    };

    explicit ObjectReflectorAttributes(Object& owner);
    ~ObjectReflectorAttributes() override;

    bool HasOption(Option option) const { return m_options.Has(option); }
    void SetOption(Option option, bool on = true) { m_options.Set(option, on); }
    View& GetReflection() { return m_reflection; }
    const View& GetReflection() const { return m_reflection; }
    View& GetRefraction() { return m_refraction; }
    const View& GetRefraction() const { return m_refraction; }

    GFXRenderMap* GetReflectionMap() const { return m_reflectionMap; }
    GFXRenderMap* GetRefractionMap() const { return m_refractionMap; }
    void SetReflectionMap(GFXRenderMap* map);
    void SetRefractionMap(GFXRenderMap* map);

    // In global space.
    Plane ComputePlane() const;

    [[nodiscard]] bool Load(File& file, uint8_t version) override;
    [[nodiscard]] bool Save(File& file) override;
    // Leaves out the height fog.
    bool Copy(const Object& source) override;
    bool SearchReferencedResources(ResourceSearch& search) const override;
    bool ComputeBoundingBox(Box& box) const override;

private:
    bool Transfer(File& file, uint8_t version);

    Flags<Option> m_options;
    Ref<GFXRenderMap> m_reflectionMap;
    Ref<GFXRenderMap> m_refractionMap;
    View m_reflection;
    View m_refraction;
};

} // namespace Corvane::EngineCore
