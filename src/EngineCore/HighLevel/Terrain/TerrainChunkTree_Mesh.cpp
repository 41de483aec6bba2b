// The mesh of a chosen node: a grid of (r + 1) x (r + 1) vertices on the ground, and a skirt hanging below each edge to
// hide the cracks between neighbours of different detail.
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXIndexBuffer.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <cmath>

namespace Corvane::EngineCore {

namespace {

// Above this the vertices would not fit 16-bit indices.
constexpr uint32_t kMaxGridResolution = 253;
constexpr float kSkirtDepth = 10;

// The four skirts, each a row of g + 1 vertices below one edge. A vertex k of skirt s lies at grid point
// (row, column) = (rowFromK * k + rowAt * g, columnFromK * k + columnAt * g), and its two triangles per quad take their
// grid vertices from that edge.
struct Skirt {
    uint32_t rowFromK, rowAt, columnFromK, columnAt;
    bool flipped; // the winding that keeps the skirt facing outwards
};
constexpr Skirt kSkirts[4] = {
    {0, 0, 1, 0, false}, // minimum z: row 0
    {0, 1, 1, 0, true},  // maximum z: row g
    {1, 0, 0, 0, true},  // minimum x: column 0
    {1, 0, 0, 1, false}, // maximum x: column g
};

} // namespace

bool TerrainChunkTree::BuildNodeMesh(uint32_t node)
{
    Node& n = m_nodes[node];
    const uint32_t g = m_terrain.GetNodeGridResolution();
    Ref<GFXMesh> mesh;
    if (g != 0 && g <= kMaxGridResolution)
        mesh = Resource::GetFactory().CreateTemporaryResource<GFXMesh>();
    GFXMeshSubset* subset = mesh ? mesh->AddSubset() : nullptr;

    if (subset) {
        const Vector3 t = n.object ? n.object->GetTransform().GetTranslation(Space::Global) : n.box.GetCenter();
        const float w = std::floor(std::abs(n.box.max.x - n.box.min.x) / float(g));
        const float d = -(w * float(g / 2));
        const uint32_t a = g + 1;
        const float floor = m_box.min.y;
        const Ref<GFXVertexBuffer> vertices =
            GFXVertexBuffer::Create(GFXVertexFormat::PNT, BufferUsage::Static, a * a + 4 * a);
        const Ref<GFXIndexBuffer> indices = GFXIndexBuffer::Create(2, BufferUsage::Static, 6 * g * g + 24 * g);
        if (vertices && indices && vertices->Lock(LockMode::Write) && indices->Lock(LockMode::Write)) {
            const auto ground = [&](float x, float z) {
                return std::pair{GetHeightAt(t.x + x, t.z + z, false), GetNormalAt(t.x + x, t.z + z, false)};
            };
            for (uint32_t c = 0; c <= g; ++c) {
                for (uint32_t r = 0; r <= g; ++r) {
                    const float x = d + float(c) * w;
                    const float z = d + float(r) * w;
                    const auto [height, normal] = ground(x, z);
                    const uint32_t v = r + c * a;
                    vertices->SetPosition(v, x, height, z);
                    vertices->SetNormal(v, normal);
                    vertices->SetTexCoord(v, 0, {float(r) / float(g), float(c) / float(g)});
                }
            }
            for (uint32_t s = 0; s < 4; ++s) {
                const Skirt& skirt = kSkirts[s];
                for (uint32_t k = 0; k <= g; ++k) {
                    const uint32_t r = skirt.rowFromK * k + skirt.rowAt * g;
                    const uint32_t c = skirt.columnFromK * k + skirt.columnAt * g;
                    const float x = d + float(c) * w;
                    const float z = d + float(r) * w;
                    const auto [height, normal] = ground(x, z);
                    const uint32_t v = a * a + s * a + k;
                    vertices->SetPosition(v, x, std::max(height - kSkirtDepth, floor), z);
                    vertices->SetNormal(v, normal);
                    vertices->SetTexCoord(v, 0, {float(r) / float(g), float(c) / float(g)});
                }
            }

            uint32_t at = 0;
            const auto triangle = [&](uint32_t i0, uint32_t i1, uint32_t i2) {
                indices->SetIndex(at++, i0);
                indices->SetIndex(at++, i1);
                indices->SetIndex(at++, i2);
            };
            const auto grid = [a](uint32_t r, uint32_t c) { return r + c * a; };
            for (uint32_t r = 0; r < g; ++r) {
                for (uint32_t c = 0; c < g; ++c) {
                    triangle(grid(r, c), grid(r + 1, c), grid(r + 1, c + 1));
                    triangle(grid(r + 1, c + 1), grid(r, c + 1), grid(r, c));
                }
            }
            for (uint32_t s = 0; s < 4; ++s) {
                const Skirt& skirt = kSkirts[s];
                const uint32_t first = a * a + s * a;
                for (uint32_t k = 0; k < g; ++k) {
                    const uint32_t edge0 =
                        grid(skirt.rowFromK * k + skirt.rowAt * g, skirt.columnFromK * k + skirt.columnAt * g);
                    const uint32_t edge1 = grid(skirt.rowFromK * (k + 1) + skirt.rowAt * g,
                                                skirt.columnFromK * (k + 1) + skirt.columnAt * g);
                    if (skirt.flipped) {
                        triangle(edge0, first + k, first + k + 1);
                        triangle(first + k + 1, edge1, edge0);
                    } else {
                        triangle(edge0, first + k + 1, first + k);
                        triangle(edge1, first + k + 1, edge0);
                    }
                }
            }
            indices->Unlock();
            vertices->Unlock();
            indices->SetUsedIndexCount(std::min(indices->GetIndexCount(), 6 * g * g));
            subset->SetVB(vertices);
            subset->SetIB(indices);
            mesh->UpdateBoundingVolumes();
        }
    }

    if (n.object && mesh) {
        auto* shape = n.object->GetAttributes<ObjectShapeAttributes>();
        GFXMeshInstance* instance = shape ? shape->GetMeshInstance() : nullptr;
        if (instance)
            instance->SetMesh(mesh);
        else if (shape && shape->SetMesh(mesh))
            instance = shape->GetMeshInstance();
        if (instance) {
            instance->SetMaterial(0, m_material);
            instance->SetRenderFlag(MeshRenderFlag::Occluder, true);
        }
        n.object->Update(true);
        MarkHolding(node);
    }
    m_nodes[node].flags &= ~kMeshOutOfDate;
    return true;
}

} // namespace Corvane::EngineCore
