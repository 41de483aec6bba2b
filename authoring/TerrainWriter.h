// Writes the terrain section of a scene file, in the newest version, for a regular grid of square chunks. It shares no
// code with the runtime's reader: its quad tree, heights and normals are worked out here. A grid or height that the
// format cannot hold throws std::runtime_error.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Corvane::Authoring {

struct TerrainWriter {
    // A vegetation instance, placed in world units; its size factor is the colour's alpha.
    struct Plant {
        float x = 0;
        float z = 0;
        uint32_t rgba = 0xFFFFFFFF;
        std::array<int8_t, 9> orientation{127, 0, 0, 0, 127, 0, 0, 0, 127};
    };

    struct MaterialLayer {
        std::string firstTexture = {};
        std::string secondTexture = {};
        std::vector<uint16_t> chunks = {};
        uint8_t maskSize = 0; // and maskSize² values, the same for every chunk
        std::vector<uint8_t> mask = {};
    };

    struct VegetationLayer {
        uint8_t kind = 0; // 0 billboards of a texture, 1 an object model
        std::string resource = {};
        float width = 1;
        float height = 1;
        float viewDistance = 100;
        uint32_t rgba = 0x808080FF;
        std::vector<Plant> plants = {}; // each lands in the chunk under it, on the ground
    };

    // The section's payload: what a scene file holds inside the terrain's section.
    std::vector<uint8_t> Build() const;

    uint32_t columns = 1; // chunks along x
    uint32_t rows = 1;    // and along z
    float chunkSize = 32;
    uint8_t mapSize = 33; // elements per side of a chunk
    float originX = 0;    // the grid's minimum corner
    float originZ = 0;
    std::function<float(float x, float z)> ground = [](float, float) { return 0.0f; };
    uint8_t nodeGridResolution = 32;
    uint32_t flags = 0;
    // The colour, normal and light map of each chunk, by index; chunks beyond have none.
    std::vector<std::array<std::string, 3>> chunkTextures = {};
    // Of the inner nodes, by level above the chunks (1 is the first level of inner nodes).
    std::map<uint32_t, std::array<std::string, 3>> nodeTextures = {};
    std::array<uint32_t, 4> colors{0x000000FF, 0x404040FF, 0x808080FF,
                                   0x000000FF}; // emissive, ambient, diffuse, specular
    std::vector<MaterialLayer> materialLayers = {};
    std::vector<VegetationLayer> vegetationLayers = {};
};

} // namespace Corvane::Authoring
