// Triangles, in the object's space, behind which the renderer need draw nothing.
#pragma once

#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectAttributes.h"

#include <array>

namespace Corvane::EngineCore {

class ObjectOccluderAttributes final : public ObjectAttributes {
public:
    static constexpr ObjectType kType = ObjectType::Occluder;

    using Triangle = std::array<Vector3, 3>;

    explicit ObjectOccluderAttributes(Object& owner) : ObjectAttributes(owner) {}

    std::span<const Triangle> GetTriangles() const { return m_triangles; }
    // Call UpdateBoundingBox after the last one.
    bool AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c);
    void UpdateBoundingBox();
    const Box& GetLocalBox() const { return m_localBox; }

    // Appends.
    [[nodiscard]] bool Load(File& file, uint8_t version) override;
    [[nodiscard]] bool Save(File& file) override;
    bool Copy(const Object& source) override;
    bool ComputeBoundingBox(Box& box) const override;

private:
    Array<Triangle> m_triangles;
    Box m_localBox;
};

} // namespace Corvane::EngineCore
