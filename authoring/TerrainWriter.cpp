#include "authoring/TerrainWriter.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <stdexcept>

namespace Corvane::Authoring {

namespace {

constexpr uint8_t kVersion = 37;
constexpr uint32_t kNoNode = 0xFFFFFFFF;
// As the runtime keeps them once loaded: every mesh but the roots' is still to be built.
constexpr uint32_t kNodeFlags = 0x2;

class Bytes {
public:
    void U8(uint32_t value) { m_bytes.push_back(uint8_t(value)); }
    void U16(uint32_t value)
    {
        if (value > 0xFFFF)
            throw std::runtime_error("A terrain count does not fit in 16 bits");
        U8(value);
        U8(value >> 8);
    }
    void U32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            U8(value >> shift);
    }
    void F32(float value) { U32(std::bit_cast<uint32_t>(value)); }
    void Vec3(const std::array<float, 3>& v)
    {
        for (const float c : v)
            F32(c);
    }
    void Str(const std::string& text)
    {
        U32(uint32_t(text.size()));
        m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    }
    // Stored from the least to the most significant byte of 0xRRGGBBAA.
    void Color(uint32_t rgba) { U32(rgba); }
    size_t Begin()
    {
        U32(0);
        return m_bytes.size();
    }
    void End(size_t start)
    {
        const auto size = uint32_t(m_bytes.size() - start);
        for (int i = 0; i < 4; ++i)
            m_bytes[start - 4 + i] = uint8_t(size >> (8 * i));
    }
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

struct Chunk {
    std::array<float, 3> min;
    std::array<float, 3> max;
    std::array<float, 3> centre;
    std::vector<int32_t> centiHeights; // i + size * j, i along z
    std::vector<std::array<int8_t, 2>> normals;
};

struct Node {
    uint32_t parent = kNoNode;
    uint32_t chunk = kNoNode;
    std::array<uint32_t, 4> children{kNoNode, kNoNode, kNoNode, kNoNode};
    std::array<float, 3> min{};
    std::array<float, 3> max{};
    uint32_t level = 0;
};

int8_t ToNormalByte(double component)
{
    return int8_t(std::trunc(component * 127.0));
}

class TreeBuilder {
public:
    TreeBuilder(const std::vector<Chunk>& chunks, uint32_t columns) : m_chunks(chunks), m_columns(columns) {}

    std::vector<Node> nodes;

    uint32_t Add(uint32_t parent)
    {
        nodes.push_back({});
        nodes.back().parent = parent;
        return uint32_t(nodes.size() - 1);
    }

    // Rows [a, b) along z and columns [f, e) along x. Children come right after one another, then their subtrees.
    void Fill(uint32_t node, uint32_t a, uint32_t b, uint32_t f, uint32_t e)
    {
        if (b <= a + 1 && e <= f + 1) {
            const uint32_t chunk = f + m_columns * a;
            if (chunk >= m_chunks.size())
                throw std::runtime_error("The grid is not full");
            nodes[node].chunk = chunk;
            nodes[node].min = m_chunks[chunk].min;
            nodes[node].max = m_chunks[chunk].max;
            return;
        }
        const uint32_t ma = a + (b - a) / 2;
        const uint32_t mf = f + (e - f) / 2;
        const uint32_t blocks[4][4] = {{a, ma, f, mf}, {ma, b, f, mf}, {a, ma, mf, e}, {ma, b, mf, e}};
        for (uint32_t k = 0; k < 4; ++k)
            nodes[node].children[k] = Add(node);
        for (uint32_t k = 0; k < 4; ++k) {
            const uint32_t child = nodes[node].children[k];
            Fill(child, blocks[k][0], blocks[k][1], blocks[k][2], blocks[k][3]);
            Node& n = nodes[node];
            const Node& c = nodes[child];
            for (int axis = 0; axis < 3; ++axis) {
                n.min[axis] = k == 0 ? c.min[axis] : std::min(n.min[axis], c.min[axis]);
                n.max[axis] = k == 0 ? c.max[axis] : std::max(n.max[axis], c.max[axis]);
            }
            n.level = std::max(n.level, c.level + 1);
        }
    }

private:
    const std::vector<Chunk>& m_chunks;
    uint32_t m_columns;
};

} // namespace

std::vector<uint8_t> TerrainWriter::Build() const
{
    if (columns == 0 || rows == 0 || mapSize < 2 || uint64_t(columns) * rows > 0xFFFF)
        throw std::runtime_error("The terrain grid cannot be stored");
    const uint32_t n = mapSize;
    const float step = chunkSize / float(n - 1);

    std::vector<Chunk> chunks;
    for (uint32_t row = 0; row < rows; ++row) {
        for (uint32_t column = 0; column < columns; ++column) {
            Chunk chunk;
            const float x0 = originX + float(column) * chunkSize;
            const float z0 = originZ + float(row) * chunkSize;
            int32_t lowest = INT32_MAX;
            int32_t highest = INT32_MIN;
            for (uint32_t j = 0; j < n; ++j) {
                for (uint32_t i = 0; i < n; ++i) {
                    const float x = x0 + float(j) * step;
                    const float z = z0 + float(i) * step;
                    const auto centi = int32_t(std::lround(double(ground(x, z)) * 100.0));
                    lowest = std::min(lowest, centi);
                    highest = std::max(highest, centi);
                    const double e = 0.01;
                    const double dx = (double(ground(x + float(e), z)) - double(ground(x - float(e), z))) / (2 * e);
                    const double dz = (double(ground(x, z + float(e))) - double(ground(x, z - float(e)))) / (2 * e);
                    const double length = std::sqrt(dx * dx + 1 + dz * dz);
                    chunk.centiHeights.push_back(centi);
                    chunk.normals.push_back({ToNormalByte(-dx / length), ToNormalByte(-dz / length)});
                }
            }
            // The order of the elements is i + size * j.
            std::vector<int32_t> heights(n * n);
            std::vector<std::array<int8_t, 2>> normals(n * n);
            for (uint32_t j = 0; j < n; ++j) {
                for (uint32_t i = 0; i < n; ++i) {
                    heights[i + n * j] = chunk.centiHeights[j * n + i];
                    normals[i + n * j] = chunk.normals[j * n + i];
                }
            }
            chunk.centiHeights = std::move(heights);
            chunk.normals = std::move(normals);
            chunk.min = {x0, float(lowest) / 100.0f, z0};
            chunk.max = {x0 + chunkSize, float(highest) / 100.0f, z0 + chunkSize};
            chunk.centre = {x0 + chunkSize / 2, 0, z0 + chunkSize / 2};
            chunks.push_back(std::move(chunk));
        }
    }

    Bytes out;
    out.U8(kVersion);

    // Chunks
    size_t section = out.Begin();
    std::array<float, 3> boxMin = chunks[0].min;
    std::array<float, 3> boxMax = chunks[0].max;
    for (const Chunk& chunk : chunks) {
        for (int axis = 0; axis < 3; ++axis) {
            boxMin[axis] = std::min(boxMin[axis], chunk.min[axis]);
            boxMax[axis] = std::max(boxMax[axis], chunk.max[axis]);
        }
    }
    out.Vec3(boxMin);
    out.Vec3(boxMax);
    out.U16(uint32_t(chunks.size()));
    out.U16(columns);
    out.U16(rows);
    out.U8(nodeGridResolution);
    out.U16(1024);

    std::vector<std::map<uint32_t, std::vector<Plant>>> plantsByChunk(chunks.size());
    for (uint32_t layer = 0; layer < vegetationLayers.size(); ++layer) {
        for (const Plant& plant : vegetationLayers[layer].plants) {
            const auto column = uint32_t(std::clamp((plant.x - originX) / chunkSize, 0.0f, float(columns) - 1e-3f));
            const auto row = uint32_t(std::clamp((plant.z - originZ) / chunkSize, 0.0f, float(rows) - 1e-3f));
            plantsByChunk[column + columns * row][layer].push_back(plant);
        }
    }

    for (uint32_t c = 0; c < chunks.size(); ++c) {
        const Chunk& chunk = chunks[c];
        out.U32(0);
        out.Vec3(chunk.centre);
        out.Vec3(chunk.min);
        out.Vec3(chunk.max);

        // The geometry map, with two normal components and heights in steps of 0.01 above the lowest.
        const int32_t lowest = *std::min_element(chunk.centiHeights.begin(), chunk.centiHeights.end());
        const int32_t highest = *std::max_element(chunk.centiHeights.begin(), chunk.centiHeights.end());
        const float base = float(lowest) / 100.0f;
        const auto range = uint32_t((float(highest) / 100.0f - base) * 100.0f);
        const uint8_t mapFlags = range < 255 ? 0x1 : range < 65535 ? 0x2 : 0x0;
        if (mapFlags == 0)
            throw std::runtime_error("The heights of a chunk span too much");
        out.U8(1);
        out.U8(n);
        out.U8(uint32_t(std::lround(step)));
        out.U8(mapFlags);
        out.U8(0);
        out.F32(base);
        out.U16(n * n);
        for (uint32_t e = 0; e < n * n; ++e) {
            const uint32_t q = uint32_t(chunk.centiHeights[e] - lowest);
            mapFlags == 0x1 ? out.U8(q) : out.U16(q);
            out.U8(uint8_t(chunk.normals[e][0]));
            out.U8(uint8_t(chunk.normals[e][1]));
        }

        const std::array<std::string, 3> none{};
        const std::array<std::string, 3>& textures = c < chunkTextures.size() ? chunkTextures[c] : none;
        for (const std::string& name : textures)
            out.Str(name);

        out.U32(uint32_t(plantsByChunk[c].size()));
        for (const auto& [layer, plants] : plantsByChunk[c]) {
            out.U32(layer);
            out.U32(uint32_t(plants.size()));
            for (const Plant& plant : plants) {
                out.Vec3({plant.x - chunk.centre[0], ground(plant.x, plant.z), plant.z - chunk.centre[2]});
                for (const int8_t o : plant.orientation)
                    out.U8(uint8_t(o));
                out.Color(plant.rgba);
            }
        }
    }
    out.End(section);

    // No geometry modifiers.
    section = out.Begin();
    out.U16(0);
    out.End(section);

    // Material layers
    section = out.Begin();
    for (const uint32_t color : colors)
        out.Color(color);
    out.U16(uint32_t(materialLayers.size()));
    for (const MaterialLayer& layer : materialLayers) {
        out.U8(0);
        out.U8(0);
        out.U8(0);
        out.Str(layer.firstTexture);
        out.Str(layer.secondTexture);
        for (const float v : {0.0f, 0.0f, 1.0f, 1.0f}) // the two vectors
            out.F32(v);
        for (const float v : {0.0f, 1.0f, 0.0f, 0.0f, -10000.0f, 10000.0f, 0.0f, 0.0f, 0.0f})
            out.F32(v);
        out.U16(0);
        out.U16(uint32_t(layer.chunks.size()));
        for (const uint16_t chunk : layer.chunks) {
            out.U16(chunk);
            out.U8(layer.maskSize);
            for (const uint8_t value : layer.mask)
                out.U8(value);
        }
        out.Str("");
        out.Color(0xFFFFFFFF);
    }
    out.End(section);

    // Vegetation layers
    section = out.Begin();
    out.U16(uint32_t(vegetationLayers.size()));
    for (uint32_t l = 0; l < vegetationLayers.size(); ++l) {
        const VegetationLayer& layer = vegetationLayers[l];
        out.U8(layer.kind);
        out.U8(0);
        out.Color(layer.rgba);
        out.F32(layer.width);
        out.F32(layer.height);
        out.F32(layer.viewDistance);
        // Values 1 to 7, 12 to 15, 8 to 11 and 0, at the runtime's defaults.
        for (const float v :
             {0.0f, 0.5f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, -10000.0f, 10000.0f, 0.0f, 0.0f, 0.2f, 1.0f, 0.0f, 0.0f, 0.7f})
            out.F32(v);
        out.Str(layer.resource);
        std::vector<uint32_t> covered;
        for (uint32_t c = 0; c < chunks.size(); ++c) {
            if (plantsByChunk[c].contains(l))
                covered.push_back(c);
        }
        out.U16(uint32_t(covered.size()));
        for (const uint32_t c : covered) {
            out.U16(c);
            out.U8(0);
        }
        out.Str("");
    }
    out.End(section);

    // No roads.
    section = out.Begin();
    out.U16(0);
    out.End(section);

    // The chunk tree
    section = out.Begin();
    TreeBuilder tree(chunks, columns);
    const uint32_t m = std::min(columns, rows);
    const uint32_t rootCount = std::max(std::max(columns, rows) / m, 1u);
    std::vector<uint32_t> roots;
    for (uint32_t r = 0; r < rootCount; ++r) {
        const uint32_t root = tree.Add(kNoNode);
        roots.push_back(root);
        if (rootCount > 1 && columns < rows)
            tree.Fill(root, r * m, r * m + m, 0, m);
        else if (rootCount > 1)
            tree.Fill(root, 0, m, r * m, r * m + m);
        else
            tree.Fill(root, 0, m, 0, m);
    }
    out.U16(uint32_t(roots.size()));
    for (const uint32_t root : roots)
        out.U16(root);
    out.U16(uint32_t(tree.nodes.size()));
    for (const Node& node : tree.nodes) {
        out.U32(node.parent);
        out.U32(node.chunk);
        out.U32(node.parent == kNoNode ? 0 : kNodeFlags);
        if (node.chunk != kNoNode)
            continue;
        out.Vec3(node.min);
        out.Vec3(node.max);
        const auto names = nodeTextures.find(node.level);
        for (int k = 0; k < 3; ++k)
            out.Str(names == nodeTextures.end() ? std::string() : names->second[k]);
        for (const uint32_t child : node.children)
            out.U32(child);
    }
    out.End(section);

    out.U32(flags);
    return out.Take();
}

} // namespace Corvane::Authoring
