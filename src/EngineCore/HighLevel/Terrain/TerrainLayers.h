// The layers of a terrain: how its ground is painted, the vegetation scattered over it and the roads laid on it. Most
// of their values are only kept and written back. Owned by the terrain's layer arrays; main thread only.
#pragma once

#include "EngineCore/HighLevel/Terrain/TerrainMaskMap.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Core/Text/String.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXEffectPasses.h"
#include "EngineCore/LowLevel/Graphics/Meshes/Curve3.h"

#include <array>

namespace Corvane::EngineCore {

class File;
class GFXTexture;
class ObjectModel;
class Resource;

class TerrainMaterialLayer {
public:
    TerrainMaterialLayer();
    ~TerrainMaterialLayer();
    TerrainMaterialLayer(TerrainMaterialLayer&&) noexcept;
    TerrainMaterialLayer& operator=(TerrainMaterialLayer&&) noexcept;

    std::array<uint8_t, 3> bytes{};
    String firstTextureName;
    String secondTextureName;
    Ref<GFXTexture> firstTexture;
    Ref<GFXTexture> secondTexture;
    GFXColor color = GFXColor::White();
    Vector2 vectorA{0, 0};
    Vector2 vectorB{1, 1};
    std::array<float, 9> values{0, -10000, 10000, 0, 0, 0, 1, 0, 0};
    uint16_t word = 0;
    TerrainChunkMasks coverage;
    String text;

    bool Save(File& file);
    bool Load(File& file, uint8_t version);

private:
    template <class Self>
    static void Transfer(Self& self, File& file, uint8_t version);
};

class TerrainVegetationLayer {
public:
    TerrainVegetationLayer();
    ~TerrainVegetationLayer();
    TerrainVegetationLayer(TerrainVegetationLayer&&) noexcept;
    TerrainVegetationLayer& operator=(TerrainVegetationLayer&&) noexcept;

    enum class Kind : uint8_t { Billboards, Models };
    static constexpr uint8_t kHidden = 0x2;
    static constexpr uint8_t kInReflections = 0x4;
    static constexpr uint8_t kInRefractions = 0x8;

    // What the drawing of the layer reads from its stored values.
    struct Style {
        float alphaReference;
        float windAmplitude;
        float windSpeed;
        uint8_t filteringMode;
    };

    uint8_t kind = 0;
    uint8_t flags = 0;
    uint8_t filteringMode = 1; // not stored
    Ref<GFXTexture> texture;   // of billboards
    Ref<ObjectModel> model;    // of models
    GFXColor color{0x808080FF};
    Vector2 size{1, 1};
    float viewDistance = 0;
    // Values 0 to 15, only kept.
    std::array<float, 16> values{0.7f, 0, 0.5f, 0, 1, 0, 0, 1, 0.2f, 1, 0, 0, -10000, 10000, 0, 0};
    TerrainChunkMasks coverage;
    uint32_t maxVisibleInstances = 1000000; // not stored
    Array<VegetationElement> instances;     // of the current frame
    String text;

    bool IsHidden() const { return (flags & kHidden) != 0; }
    Style GetStyle() const;

    bool Save(File& file);
    bool Load(File& file, uint8_t version);

private:
    template <class Self>
    static void Transfer(Self& self, File& file, uint8_t version);
};

class TerrainRoadLayer {
public:
    TerrainRoadLayer();
    ~TerrainRoadLayer();
    TerrainRoadLayer(TerrainRoadLayer&&) noexcept;
    TerrainRoadLayer& operator=(TerrainRoadLayer&&) noexcept;

    std::array<uint8_t, 2> bytes{};
    String firstTextureName;
    String secondTextureName;
    Ref<Resource> firstResource;
    Ref<Resource> secondResource;
    GFXColor color = GFXColor::White();
    std::array<float, 3> values{0, 2, 8};
    Array<Curve3, MemoryTag::Terrain> curves;
    Array<uint32_t, MemoryTag::Terrain> storedValues; // stored as 16 bits
    String text;

    // Half of the road's width.
    float GetHalfWidth() const { return values[2]; }

    // False when a count does not fit in 16 bits.
    bool Save(File& file);
    bool Load(File& file, uint8_t version);

private:
    template <class Self>
    static void Transfer(Self& self, File& file, uint8_t version);
};

} // namespace Corvane::EngineCore
