// Gives an object its visible geometry: one mesh instance, and curves that exist only while the game runs.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXCurve.h"

#include <optional>

namespace Corvane::EngineCore {

class GFXMesh;
class GFXMeshInstance;

class ObjectShapeAttributes final : public ObjectAttributes {
public:
    static constexpr ObjectType kType = ObjectType::Shape;

    explicit ObjectShapeAttributes(Object& owner);
    ~ObjectShapeAttributes() override;

    // Either may be null.
    GFXMeshInstance* GetMeshInstance() const { return m_meshInstance.get(); }
    GFXMesh* GetMesh() const;
    // Replaces the instance by a new one, without materials. The mesh may be null.
    bool SetMesh(GFXMesh* mesh);

    std::span<GFXCurve> GetCurves() { return m_curves; }
    std::span<const GFXCurve> GetCurves() const { return m_curves; }
    // The pointer lasts until the curves next change. Null when memory is exhausted.
    GFXCurve* AddCurve();
    void RemoveCurveAt(uint32_t index) { m_curves.RemoveAt(index); }
    // Stays true after the last curve is removed, until the shape is saved.
    bool IsMarkedAsHavingCurves() const { return m_flags.Has(Flag::HasCurves); }

    [[nodiscard]] bool Load(File& file, uint8_t version) override;
    [[nodiscard]] bool Save(File& file) override;
    // Without the curves.
    bool Copy(const Object& source) override;
    bool SearchReferencedResources(ResourceSearch& search) const override;
    bool ComputeBoundingBox(Box& box) const override;
    // The same, inline for the scene's update, which bounds every moved shape in every frame. In
    // ObjectShapeAttributes_Bounds.h.
    inline bool ComputeBoundingBoxInline(Box& box) const;
    void OnObjectReinit() override;

private:
    enum class Flag : uint8_t { HasMeshInstance = 0x02, HasCurves = 0x04 };

    [[nodiscard]] bool LoadMeshInstance(File& file, uint8_t version);
    std::optional<Box> ComputeLocalBox() const;
    bool ComputeGatheredBoundingBox(Box& box) const;

    // The passes over the scene read these two, then the instance.
    Array<GFXCurve> m_curves;
    Owned<GFXMeshInstance> m_meshInstance;
    Flags<Flag> m_flags;
};

} // namespace Corvane::EngineCore
