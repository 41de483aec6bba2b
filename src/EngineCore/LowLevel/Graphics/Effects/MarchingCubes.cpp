#include "EngineCore/LowLevel/Graphics/Effects/MarchingCubes.h"

#include <utility>

namespace Corvane::EngineCore::MarchingCubes {

namespace {

constexpr uint8_t kNoEdge = kEdgeCount;

// Counter-clockwise as seen from outside the cube.
constexpr uint8_t kFaces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {2, 3, 7, 6}, {0, 4, 7, 3}, {1, 2, 6, 5}};

constexpr uint8_t EdgeBetween(uint8_t a, uint8_t b)
{
    uint8_t edge = 0;
    while ((1 << kEdges[edge].from | 1 << kEdges[edge].to) != (1 << a | 1 << b))
        ++edge;
    return edge;
}

// For each crossed edge, the next one along the surface's outline. On a face the outline cuts off each run of inside
// corners by itself. That depends on the face alone, so the two cubes that share it agree and leave no hole.
constexpr std::array<uint8_t, kEdgeCount> TraceOutline(unsigned cubeIndex)
{
    std::array<uint8_t, kEdgeCount> next;
    next.fill(kNoEdge);
    for (const auto& face : kFaces) {
        const auto corner = [&](unsigned i) { return face[i % 4]; };
        const auto isInside = [&](unsigned i) { return (cubeIndex >> corner(i) & 1) != 0; };
        for (unsigned before = 0; before < 4; ++before) {
            if (isInside(before) || !isInside(before + 1))
                continue;
            unsigned last = before + 1;
            while (isInside(last + 1))
                ++last;
            next[EdgeBetween(corner(last), corner(last + 1))] = EdgeBetween(corner(before), corner(before + 1));
        }
    }
    return next;
}

// A fan for each loop of the outline.
constexpr Triangles Triangulate(unsigned cubeIndex)
{
    Triangles triangles;
    auto next = TraceOutline(cubeIndex);
    for (uint8_t hub = 0; hub < kEdgeCount; ++hub) {
        for (uint8_t edge = std::exchange(next[hub], kNoEdge); edge != kNoEdge;) {
            const uint8_t following = std::exchange(next[edge], kNoEdge);
            if (following == hub)
                break;
            for (const uint8_t vertex : {hub, edge, following})
                triangles.edges[triangles.edgeCount++] = vertex;
            edge = following;
        }
    }
    return triangles;
}

constexpr auto kTable = [] {
    std::array<Triangles, 256> table;
    for (unsigned cubeIndex = 0; cubeIndex < table.size(); ++cubeIndex)
        table[cubeIndex] = Triangulate(cubeIndex);
    return table;
}();

} // namespace

const Triangles& GetTriangles(uint8_t cubeIndex)
{
    return kTable[cubeIndex];
}

} // namespace Corvane::EngineCore::MarchingCubes
