#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectOccluderAttributes.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kStoredTriangleSize = 9 * sizeof(float);

} // namespace

bool ObjectOccluderAttributes::AddTriangle(const Vector3& a, const Vector3& b, const Vector3& c)
{
    return m_triangles.Add({a, b, c}) != kNoIndex;
}

void ObjectOccluderAttributes::UpdateBoundingBox()
{
    m_localBox = m_triangles.IsEmpty() ? Box() : Box{m_triangles[0][0], m_triangles[0][0]};
    for (const Triangle& triangle : m_triangles) {
        for (const Vector3& corner : triangle)
            m_localBox.Extend(corner);
    }
}

bool ObjectOccluderAttributes::Load(File& file, uint8_t)
{
    return TransferSection(file, [&] {
        const uint32_t count = file.ReadCount(kStoredTriangleSize);
        m_triangles.Reserve(count);
        for (uint32_t i = 0; i < count; ++i)
            m_triangles.Add(file.Read<Triangle>());
        UpdateBoundingBox();
    });
}

bool ObjectOccluderAttributes::Save(File& file)
{
    return TransferSection(file, [&] { file << m_triangles; });
}

bool ObjectOccluderAttributes::Copy(const Object& source)
{
    const auto* occluder = source.GetAttributes<ObjectOccluderAttributes>();
    m_triangles.RemoveAll();
    if (occluder)
        m_triangles.Append(occluder->m_triangles);
    m_localBox = occluder ? occluder->m_localBox : Box();
    return true;
}

bool ObjectOccluderAttributes::ComputeBoundingBox(Box& box) const
{
    const bool bounded = !m_localBox.IsNull();
    box = bounded ? GetOwner().GetTransform().LocalToGlobal(m_localBox) : Box();
    return bounded;
}

} // namespace Corvane::EngineCore
