// How a surface looks: colours, switches and four maps. Loaded by the resource factory or built in code, shared by
// mesh instances, and read by the graphics device for every draw. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Graphics/Materials/MapSlot.h"
#include "EngineCore/LowLevel/Graphics/Materials/TextureMappingModifier.h"

#include <array>
#include <optional>

namespace Corvane::EngineCore {

// The low and high halves are the two flag words of the file. Their other bits describe the maps, the modifiers and
// the alpha mode, and exist only there.
enum class MaterialFlag : uint64_t {
    SteppedLighting = 0x10, // per-pixel lighting is quantised
    DepthWrite = 0x20,
    Additive = 0x40,
    TwoSided = 0x80,
    Fog = 0x400,
    VertexColors = 0x800,
    DynamicLighting = 0x1000, // gets lights object by object, and so is never batched
    CastsDynamicShadows = 0x2000,
    ReceivesDynamicShadows = 0x4000,
    LightMapped = 0x10000, // with VertexColors: lit by the light map instead of coloured by the vertices
    PerPixelLighting = 0x80000,
    Outline = 0x400000,
    NormalMapUsesBaseMapUV = 0x800000,
    SpecularMapUsesBaseMapUV = 0x1000000,
    FresnelOpacityRising = 0x40000000, // forces blending
    FresnelOpacityFalling = 0x80000000,
    DepthPrePass = 0x1'00000000, // when blended, depth is drawn first in a pass of its own
};

// The values of these four come from files unchecked; whoever switches over them needs a default.
enum class TextureAddressing : uint8_t { Repeat, Clamp, Mirror };
enum class TextureFiltering : uint8_t { NearestMipmapped, Bilinear, Trilinear, Nearest, Linear };
enum class VertexColorMode : uint8_t { None, Color, LightMap };

// How the effect map combines with the base map.
enum class EffectMode : uint8_t {
    None,
    Base,
    Modulate,
    VertexBlend,
    Decal,
    Distortion,
    Additive,
    Burst,
    AlphaMap,
    Overlay,
    Parallax,
};

// What the base map's alpha channel does.
enum class AlphaMode : uint8_t { Blend, Test, MaskEffectMap, Ignore };

enum class MaterialMap : uint8_t { Base, Effect, Normal, Specular };
inline constexpr size_t kMaterialMapCount = 4;

class GFXMaterial final : public Resource {
public:
    using TextureMappingModifier = EngineCore::TextureMappingModifier;
    static constexpr Type kType = Type::Material;

    // The factory's creator.
    static Ref<Resource> Create();
    GFXMaterial();

    // Counts up in the order of creation, so that draws can be grouped by material in a repeatable order.
    uint32_t GetSerialNumber() const { return m_serialNumber; }

    bool Has(MaterialFlag flag) const { return m_switches.Has(flag); }
    void Set(MaterialFlag flag, bool on) { m_switches.Set(flag, on); }

    // Despite its name this switch decides depth writes; MaterialFlag::DynamicLighting brings the lights.
    void SetLightingEnabled(bool on) { Set(MaterialFlag::DepthWrite, on); }
    void SetTwoSided(bool on) { Set(MaterialFlag::TwoSided, on); }
    void SetFogEnabled(bool on) { Set(MaterialFlag::Fog, on); }
    void SetVertexColorEnabled(bool on) { Set(MaterialFlag::VertexColors, on); }
    void SetVertexColorMode(VertexColorMode mode) { Set(MaterialFlag::LightMapped, mode == VertexColorMode::LightMap); }
    void SetCastsDynamicShadows(bool on) { Set(MaterialFlag::CastsDynamicShadows, on); }
    void SetReceivesDynamicShadows(bool on) { Set(MaterialFlag::ReceivesDynamicShadows, on); }
    void SetPerPixelLightingEnabled(bool on) { Set(MaterialFlag::PerPixelLighting, on); }
    void SetNormalMapUsesBaseMapUV(bool on) { Set(MaterialFlag::NormalMapUsesBaseMapUV, on); }

    AlphaMode GetAlphaMode() const { return m_alphaMode; }
    void SetAlphaMode(AlphaMode mode) { m_alphaMode = mode; }
    EffectMode GetEffectMode() const { return m_effectMode; }
    void SetEffectMode(EffectMode mode) { m_effectMode = mode; }
    float GetEffectIntensity() const { return m_effectIntensity; }
    void SetEffectIntensity(float intensity) { m_effectIntensity = intensity; }
    TextureAddressing GetTextureAddressingMode() const { return m_addressing; }
    void SetTextureAddressingMode(TextureAddressing mode) { m_addressing = mode; }
    TextureFiltering GetTextureFilteringMode() const { return m_filtering; }
    void SetTextureFilteringMode(TextureFiltering mode) { m_filtering = mode; }

    GFXColor GetEmissiveColor() const { return m_emissive; }
    void SetEmissiveColor(GFXColor color) { m_emissive = color; }
    GFXColor GetAmbientColor() const { return m_ambient; }
    void SetAmbientColor(GFXColor color) { m_ambient = color; }
    GFXColor GetDiffuseColor() const { return m_diffuse; }
    void SetDiffuseColor(GFXColor color) { m_diffuse = color; }
    GFXColor GetSpecularColor() const { return m_specular; }
    void SetSpecularColor(GFXColor color) { m_specular = color; }

    // The glow around the rim; an alpha of 0 switches it off.
    GFXColor GetFresnelColor() const { return m_fresnel; }
    void SetFresnelColor(GFXColor color) { m_fresnel = color; }

    uint8_t GetSpecularPower() const { return m_specularPower; }
    void SetSpecularPower(uint8_t power) { m_specularPower = power; }
    uint8_t GetOpacity() const { return m_opacity; }
    void SetOpacity(uint8_t opacity) { m_opacity = opacity; }
    uint8_t GetOpacityThreshold() const { return m_opacityThreshold; }
    void SetOpacityThreshold(uint8_t threshold) { m_opacityThreshold = threshold; }
    uint8_t GetRenderPriority() const { return m_renderPriority; }
    void SetRenderPriority(uint8_t priority) { m_renderPriority = priority; }
    uint8_t GetDepthBias() const { return m_depthBias; }
    void SetDepthBias(uint8_t bias) { m_depthBias = bias; }

    // What ray casts report of a surface, and filter by.
    uint8_t GetSurfaceID() const { return m_surfaceID; }

    bool UseColorOrAlphaBlending() const;

    // Null empties a slot. The normal and specular slots take only textures and clips; other kinds empty them too.
    const MapSlot& GetMap(MaterialMap map) const { return m_maps[size_t(map)]; }
    void SetMap(MaterialMap map, MapSlot source);
    void SetBaseMap(const MapSlot& source) { SetMap(MaterialMap::Base, source); }
    void SetEffectMap(const MapSlot& source) { SetMap(MaterialMap::Effect, source); }
    void SetNormalMap(const MapSlot& source) { SetMap(MaterialMap::Normal, source); }
    void SetSpecularMap(const MapSlot& source) { SetMap(MaterialMap::Specular, source); }

    bool HasBaseMap() const { return bool(GetMap(MaterialMap::Base)); }
    bool HasEffectMap() const { return bool(GetMap(MaterialMap::Effect)); }
    bool HasNormalMap() const { return bool(GetMap(MaterialMap::Normal)); }
    bool HasSpecularMap() const { return bool(GetMap(MaterialMap::Specular)); }

    // An empty slot answers Texture.
    MapKind GetBaseMapType() const { return GetMapType(MaterialMap::Base); }
    MapKind GetEffectMapType() const { return GetMapType(MaterialMap::Effect); }

    GFXTexture* GetBaseMap(float time) const { return GetMap(MaterialMap::Base).GetTexture(time); }
    GFXTexture* GetEffectMap(float time) const { return GetMap(MaterialMap::Effect).GetTexture(time); }
    GFXTexture* GetNormalMap() const { return GetMap(MaterialMap::Normal).GetTexture(0.0f); }
    GFXTexture* GetSpecularMap() const { return GetMap(MaterialMap::Specular).GetTexture(0.0f); }

    // Null without a modifier. Creating one that exists gives it unchanged.
    const TextureMappingModifier* GetBaseMapTextureMappingModifier() const { return Find(m_baseModifier); }
    const TextureMappingModifier* GetEffectMapTextureMappingModifier() const { return Find(m_effectModifier); }
    TextureMappingModifier& CreateBaseMapTextureMappingModifier() { return Ensure(m_baseModifier); }
    TextureMappingModifier& CreateEffectMapTextureMappingModifier() { return Ensure(m_effectModifier); }
    void DestroyBaseMapTextureMappingModifier() { m_baseModifier.reset(); }
    void DestroyEffectMapTextureMappingModifier() { m_effectModifier.reset(); }

    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override;
    [[nodiscard]] bool Save() override;
    bool GetReferencedResources(ResourceSearch& search) const override;

private:
    using OptionalModifier = std::optional<TextureMappingModifier>;

    static const TextureMappingModifier* Find(const OptionalModifier& slot) { return slot ? &*slot : nullptr; }
    static TextureMappingModifier& Ensure(OptionalModifier& slot) { return slot ? *slot : slot.emplace(); }
    MapKind GetMapType(MaterialMap map) const { return GetMap(map) ? GetMap(map).GetKind() : MapKind::Texture; }

    void TransferParameters(File& file, uint8_t version, uint64_t& storedFlags);

    static inline uint32_t s_createdCount = 0;

    uint32_t m_serialNumber = s_createdCount++;
    Flags<MaterialFlag> m_switches{MaterialFlag::DepthWrite, MaterialFlag::DepthPrePass};
    AlphaMode m_alphaMode = AlphaMode::Blend;
    TextureAddressing m_addressing = TextureAddressing::Repeat;
    TextureFiltering m_filtering = TextureFiltering::Bilinear;
    EffectMode m_effectMode = EffectMode::Base;
    uint8_t m_renderPriority = 127;
    uint8_t m_depthBias = 0;
    uint8_t m_specularPower = 128;
    uint8_t m_opacity = 255;
    uint8_t m_opacityThreshold = 0;
    uint8_t m_surfaceID = 0;
    GFXColor m_emissive{0x000000FFu};
    GFXColor m_ambient{0x3F3F3FFFu};
    GFXColor m_diffuse{0x7F7F7FFFu};
    GFXColor m_specular{0x000000FFu};
    GFXColor m_fresnel{0u};
    float m_effectIntensity = 1.0f;
    std::array<float, 4> m_extraFactors{1.0f, 1.0f, 1.0f, 1.0f}; // only loaded and saved
    std::array<MapSlot, kMaterialMapCount> m_maps;
    OptionalModifier m_baseModifier;
    OptionalModifier m_effectModifier;
};

} // namespace Corvane::EngineCore
