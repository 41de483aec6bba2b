// Makes an object a light. A point light reaches as far as the object is scaled.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"

namespace Corvane::EngineCore {

class ObjectLightAttributes final : public ObjectAttributes {
public:
    static constexpr ObjectType kType = ObjectType::Light;
    static constexpr float kBaseRange = 1.0f;

    // Files and scripts see these values.
    enum class Type : uint32_t { None, Point, Directional };
    enum class Flag : uint32_t {
        Dynamic = 0x01,
        CastsDynamicShadows = 0x02, // dynamic lights only
        Active = 0x04,
        LightsOnlyParent = 0x08,
        LightsOnlyBelowParent = 0x10,
        HasStaticFactors = 0x20, // static lights only
        SparesShapes = 0x40,
        SparesTerrain = 0x80,
    };

    // Only loaded, saved and copied.
    struct StaticFactors {
        float first = 1.0f;
        float second = 0.3f;
    };

    explicit ObjectLightAttributes(Object& owner) : ObjectAttributes(owner) {}

    Type GetType() const { return m_type; }
    void SetType(Type type) { m_type = type; }
    bool HasFlag(Flag flag) const { return m_flags.Has(flag); }
    void SetFlag(Flag flag, bool on = true) { m_flags.Set(flag, on); }
    bool IsDynamic() const { return HasFlag(Flag::Dynamic); }
    bool IsActive() const { return HasFlag(Flag::Active); }
    GFXColor GetColor() const { return m_color; }
    void SetColor(GFXColor color) { m_color = color; }
    const StaticFactors& GetStaticFactors() const { return m_staticFactors; }

    // The base range times the mean scale of the object and of each of its ancestors.
    float GetScaledRange() const;

    [[nodiscard]] bool Load(File& file, uint8_t version) override;
    // Drops the flag that does not apply to this kind of light.
    [[nodiscard]] bool Save(File& file) override;
    bool Copy(const Object& source) override;
    bool ComputeBoundingBox(Box& box) const override;

private:
    Type m_type = Type::None;
    Flags<Flag> m_flags;
    GFXColor m_color = GFXColor::White();
    StaticFactors m_staticFactors;
};

} // namespace Corvane::EngineCore
