// A mesh: subsets in the order of drawing, bounds, and perhaps a skeleton. A resource, loaded by the factory or built
// in code and shared by the mesh instances that place it. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshSubset.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXSkeleton.h"

namespace Corvane::EngineCore {

class GFXMesh final : public Resource {
public:
    static constexpr Type kType = Type::Mesh;

    static Ref<Resource> Create();
    GFXMesh();

    uint32_t GetSubsetCount() const { return m_subsets.GetCount(); }
    // Null beyond the count. A subset stays where it is while others come and go.
    GFXMeshSubset* GetSubset(uint32_t index) const
    {
        return index < GetSubsetCount() ? m_subsets[index].get() : nullptr;
    }
    // Null when memory runs out.
    GFXMeshSubset* AddSubset();
    void RemoveSubset(uint32_t index);
    void RemoveAllSubsets();

    // A file may say so and yet name no skeleton.
    bool IsSkinned() const { return m_fileFlags & kSkinned; }
    GFXSkeleton* GetSkeleton() const { return m_skeleton.Get(); }
    void SetSkeleton(GFXSkeleton* skeleton);

    const Box& GetBoundingBox() const { return m_box; }
    // The box's centre and half its size, worked out once for the update of the scene, which carries the box of every
    // moved mesh into global space in every frame.
    const Vector3& GetBoxCentre() const { return m_boxCentre; }
    const Vector3& GetBoxHalfSize() const { return m_boxHalfSize; }
    // Centred on the origin, not on the box.
    const Sphere& GetBoundingSphere() const { return m_sphere; }
    // Whoever changes the vertices calls this.
    void UpdateBoundingVolumes();

    uint32_t GetBufferMemorySize() const override;
    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override;
    [[nodiscard]] bool Save() override;

private:
    static constexpr uint32_t kSkinned = 0x1;

    void SetBox(const Box& box);
    bool ReadSubsets(File& file, uint8_t version);
    void LoadSkeleton(const String& name);

    Array<Owned<GFXMeshSubset>> m_subsets;
    Ref<GFXSkeleton> m_skeleton;
    Sphere m_sphere;
    Box m_box;
    Vector3 m_boxCentre;
    Vector3 m_boxHalfSize;
    uint32_t m_fileFlags = 0; // bits without a name are written back as they were read
};

} // namespace Corvane::EngineCore
