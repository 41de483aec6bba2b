// The triangles with which a surface crosses one cube of a grid, for each of the 256 sets of corners inside it.
// The table is worked out at compile time.
#pragma once

#include <array>
#include <cstdint>

namespace Corvane::EngineCore::MarchingCubes {

struct Corner {
    uint8_t x, y, z;
};
inline constexpr Corner kCorners[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                       {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};

struct Edge {
    uint8_t from, to;
};
inline constexpr uint8_t kEdgeCount = 12;
inline constexpr Edge kEdges[kEdgeCount] = {{0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6},
                                            {6, 7}, {7, 4}, {0, 4}, {1, 5}, {2, 6}, {3, 7}};

// Three edges to a triangle, counter-clockwise as seen from the inside corners.
struct Triangles {
    std::array<uint8_t, 15> edges{};
    uint8_t edgeCount = 0;
};

// Bit i of the index is set when corner i is inside.
const Triangles& GetTriangles(uint8_t cubeIndex);

} // namespace Corvane::EngineCore::MarchingCubes
