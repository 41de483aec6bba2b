#include "Ground.h"

#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/HighLevel/Terrain/TerrainHeightMap.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "Landscape.h"
#include "authoring/TerrainWriter.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Corvane::Lagoon {

namespace {

constexpr uint32_t kChunksPerSide = 2;
constexpr float kChunkSize = 32;
constexpr float kGroundSide = kChunksPerSide * kChunkSize;
constexpr uint32_t kTextureSide = 256;
constexpr uint32_t kTufts = 140;
constexpr uint16_t kHeightSamples = 65; // a side's, one a metre

void Put(std::string& file, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file += char(value >> (8 * i) & 0xFF);
}

// The ground's heights on a grid, one a metre, rows along z: the height map that an editor's geometry modifier of the
// island starts from. The runtime only keeps it.
Ref<Resource> SaveHeightMap(std::string_view name, float x0, float z0)
{
    std::string file;
    Put(file, 3, 4);
    file += "VhX";
    Put(file, TerrainHeightMap::kFileVersion, 1);
    for (const uint16_t value : {kHeightSamples, kHeightSamples, uint16_t(1)})
        Put(file, value, 2);
    Put(file, 0, 2);
    Put(file, uint32_t(kHeightSamples) * kHeightSamples, 4);
    for (uint32_t row = 0; row < kHeightSamples; ++row) {
        for (uint32_t column = 0; column < kHeightSamples; ++column) {
            const float height = GroundAt(x0 + float(column), z0 + float(row)).y;
            uint32_t bits;
            std::memcpy(&bits, &height, sizeof(bits));
            Put(file, bits, 4);
        }
    }
    const std::filesystem::path path = Resource::GetFactory().BuildSavePath(TerrainHeightMap::kType, name).CStr();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << file;
    return Resource::GetFactory().GetResource(TerrainHeightMap::kType, name);
}

GFXColor ColorAt(float x, float z)
{
    return IslandColor(x / kIslandSide + 0.5f, 0.5f - z / kIslandSide);
}

// A node's texture runs along z with u and along x with v.
Ref<GFXTexture> PaintSquare(Workshop& workshop, const std::string& name, float x0, float z0, float side)
{
    return workshop.MakeTexture(name, kTextureSide,
                                [=](float u, float v) { return ColorAt(x0 + v * side, z0 + u * side); });
}

// Green blades that thin out towards their tips, on a clear background.
GFXColor Tuft(float u, float v)
{
    const float blades = std::fabs(std::sin(u * 5 * kTurn));
    const float shown = blades > 0.25f + 0.75f * v ? 1.0f : 0.0f;
    return ToColor(Mix({0.22f, 0.40f, 0.12f}, {0.62f, 0.74f, 0.30f}, v), shown);
}

} // namespace

void LayGround(Workshop& workshop, Scene& scene)
{
    const float start = -kGroundSide / 2;
    TerrainWriter writer{.columns = kChunksPerSide,
                         .rows = kChunksPerSide,
                         .chunkSize = kChunkSize,
                         .originX = start,
                         .originZ = start,
                         .ground = [](float x, float z) { return GroundAt(x, z).y; }};
    writer.flags = Terrain::kReceivesShadows | Terrain::kDynamicLights | Terrain::kCollisionGeometry;
    // Lit like the other props: half intensity is full brightness.
    writer.colors = {0x000000FF, 0x808080FF, 0x808080FF, 0x000000FF};
    for (uint32_t row = 0; row < kChunksPerSide; ++row) {
        for (uint32_t column = 0; column < kChunksPerSide; ++column) {
            const std::string name = "Ground" + std::to_string(column + kChunksPerSide * row);
            PaintSquare(workshop, name, start + float(column) * kChunkSize, start + float(row) * kChunkSize,
                        kChunkSize);
            writer.chunkTextures.push_back({name, "", ""});
        }
    }
    PaintSquare(workshop, "Ground", start, start, kGroundSide);
    writer.nodeTextures[1] = {"Ground", "", ""};

    TerrainWriter::VegetationLayer grass{.resource = "Tuft", .width = 0.8f, .height = 0.6f, .viewDistance = 45};
    workshop.MakeTexture("Tuft", 64, Tuft);
    for (uint32_t i = 0; i < kTufts; ++i) {
        const float x = 26 * (Noise(i * 0.37f, 1.3f) - 0.5f) * 2;
        const float z = 26 * (Noise(2.1f, i * 0.41f) - 0.5f) * 2;
        // Only where the grass grows, away from the knoll's lighthouse.
        if (GroundAt(x, z).y < 1.3f || std::hypot(x - 3, z + 2) < 2.5f)
            continue;
        const auto size = uint8_t(160 + 95 * Noise(x, z));
        grass.plants.push_back({.x = x, .z = z, .rgba = 0xFFFFFF00u | size});
    }
    writer.vegetationLayers.push_back(std::move(grass));

    Terrain* terrain = scene.CreateTerrain();
    File file;
    if (!terrain || !file.OpenBytes(writer.Build()) || !terrain->Load(file))
        throw std::runtime_error("The island's ground could not be laid");

    uint32_t modifier;
    Ref<Resource> heights = SaveHeightMap("Island", start, start);
    if (!heights || !terrain->AddGeometryModifier(modifier))
        throw std::runtime_error("The island's height map could not be made");
    terrain->GetGeometryModifierAt(modifier).heightMaps[0] = std::move(heights);
}

} // namespace Corvane::Lagoon
