// Fills subsets with simple shapes: the renderer's sky box and occlusion box, and the editor's gizmos. Each gets a new
// static buffer of positions, normals and texture coordinates. Solids face outwards, and the sky box inwards.
// False when memory runs out or a count is 0. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/Vector3.h"
#include "EngineCore/LowLevel/Core/ProgressData.h"

namespace Corvane::EngineCore {

class GFXMesh;
class GFXMeshSubset;

class GFXMeshGenerator : public ProgressData {
public:
    static GFXMeshGenerator& GetInstance();

    // From the origin to (1, 1, 1), so that a scale can aim it anywhere.
    bool GenerateLine(GFXMeshSubset& subset);
    // Both lie around the origin in the XY plane.
    bool GenerateDisc(GFXMeshSubset& subset, float radius);
    bool GenerateCircle(GFXMeshSubset& subset, float radius);

    bool GenerateBox(GFXMeshSubset& subset, const Vector3& size, const Vector3& center);
    // Three short lines at each corner.
    bool GenerateBoxCorners(GFXMeshSubset& subset, const Vector3& size, const Vector3& center);
    // Adds a subset for each side, so that each can have its own material: -Z, +X, +Z, -X, +Y, -Y.
    bool GenerateSkyBox(GFXMesh& mesh, const Vector3& size);

    // The poles lie on the Y axis.
    bool GenerateSphere(GFXMeshSubset& subset, const Vector3& center, float radius, uint8_t segments);
    // Both rise from the centre of their base along the axis, which may have any length.
    bool GenerateCone(GFXMeshSubset& subset, float radius, float height, const Vector3& axis, const Vector3& base,
                      uint8_t segments, uint8_t stacks, bool cap);
    bool GenerateCylinder(GFXMeshSubset& subset, float radius, float length, const Vector3& axis, const Vector3& base,
                          uint8_t segments, uint8_t stacks, bool startCap, bool endCap);

    // Adds a subset with the shape that stands for a camera in the editor. It looks down -Z.
    bool GenerateEmbeddedModel(GFXMesh& mesh);
};

} // namespace Corvane::EngineCore
