// What every pass that draws meshes asks of an object, and sets in the device for it.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore {

class GFXDevice;
class GFXMeshInstance;
class GFXMeshSubset;
class Object;
class Transform;
struct Frustum;
struct Matrix44;
enum class MaterialFlag : uint64_t;

// What distance clipping leaves of an object: the opacity of the nearest clipped one among itself and its ancestors,
// or 0 when any of them has faded out.
float GetClippingFade(const Object& object);

// Null unless the object is a shape with a mesh.
GFXMeshInstance* FindMeshInstance(const Object& object);

// Whether the subset has a material with that switch, and is not wholly transparent.
bool ShowsWith(const GFXMeshInstance& instance, uint32_t subset, MaterialFlag flag);

bool IsSubsetInFrustum(const GFXMeshSubset& subset, const Transform& transform, const Frustum& frustum);

// The object's own matrix, unless the instance is a billboard.
Matrix44 ComputeModelMatrix(const Object& camera, const Object& object, const GFXMeshInstance& instance);

void SetModelMatrix(GFXDevice& device, const Object& object);
void SetupSkinning(GFXDevice& device, GFXMeshInstance& instance, const GFXMeshSubset& subset);

// The subset's own vertices and the indices for that size on screen, without colours, tangents or light map.
void BindPlainGeometry(GFXDevice& device, const GFXMeshSubset& subset, float screenSize);

} // namespace Corvane::EngineCore
