// What the tests of this folder share: records written by hand, and small meshes made from lists.
#pragma once

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "support/ByteBuilder.h"
#include "support/KernelFixture.h"

#include <gmock/gmock.h>

namespace Corvane::EngineCore {

inline void PrintTo(const Vector3& v, std::ostream* out)
{
    *out << '(' << v.x << ", " << v.y << ", " << v.z << ')';
}

} // namespace Corvane::EngineCore

namespace Corvane::Testing {

using namespace EngineCore;
using Indices = std::vector<uint32_t>;
using Points = std::vector<Vector3>;

MATCHER_P(IsNear, expected, "")
{
    return arg.IsEqualTo(expected, 1e-4f);
}

inline ByteBuilder VertexRecord(uint32_t count, int stride, int format)
{
    return ByteBuilder().U32(0xFFFFFFFF).U8(1).U32(count).U8(stride, format);
}

// Position, normal and texture coordinates, of which only the first is not zero.
inline ByteBuilder VertexRecord(const Points& points)
{
    ByteBuilder record = VertexRecord(uint32_t(points.size()), 32, 1);
    for (const Vector3& point : points)
        record.F32(point.x, point.y, point.z).Fill(20);
    return record;
}

inline ByteBuilder IndexRecord(const Indices& indices)
{
    ByteBuilder record = ByteBuilder().U32(0xFFFFFFFF).U8(1).U32(indices.size()).U8(2);
    for (const uint32_t index : indices)
        record.U16(index);
    return record;
}

inline Ref<GFXVertexBuffer> MakeVertices(const Points& points, GFXVertexFormat format = GFXVertexFormat::PNT)
{
    Ref<GFXVertexBuffer> buffer = GFXVertexBuffer::Create(format, BufferUsage::Static, uint32_t(points.size()));
    const BufferLock lock(*buffer, LockMode::Write);
    for (uint32_t i = 0; i < points.size(); ++i)
        buffer->SetPosition(i, points[i]);
    return buffer;
}

inline Ref<GFXIndexBuffer> MakeIndices(const Indices& indices, uint8_t size = 4,
                                       BufferUsage usage = BufferUsage::Static)
{
    Ref<GFXIndexBuffer> buffer = GFXIndexBuffer::Create(size, usage, uint32_t(indices.size()));
    const BufferLock lock(*buffer, LockMode::Write);
    for (uint32_t i = 0; i < indices.size(); ++i)
        buffer->SetIndex(i, indices[i]);
    return buffer;
}

inline GFXMeshSubset MakeSubset(const Points& points, const Indices& indices = {})
{
    GFXMeshSubset subset;
    subset.SetVB(MakeVertices(points));
    if (!indices.empty())
        subset.SetIB(MakeIndices(indices));
    return subset;
}

inline Indices DrawnIndices(const GFXIndexBuffer& buffer)
{
    Indices indices;
    for (uint32_t i = 0; i < buffer.GetDrawCount(); ++i)
        indices.push_back(buffer.GetIndex(i));
    return indices;
}

inline Points CornerPositions(const GFXMeshSubset& subset)
{
    Points points;
    for (uint32_t corner = 0; corner < subset.GetCornerCount(); ++corner)
        points.push_back(subset.GetVB()->GetPosition(subset.GetCornerVertex(corner)));
    return points;
}

// A view volume in the shape of a box.
inline Frustum BoxFrustum(const Box& box)
{
    Frustum frustum;
    for (size_t axis = 0; axis < 3; ++axis) {
        Vector3 normal;
        normal[axis] = 1.0f;
        frustum.planes[2 * axis] = {normal, -box.min[axis]};
        frustum.planes[2 * axis + 1] = {-normal, box.max[axis]};
    }
    return frustum;
}

class MeshFixture : public KernelFixture {
protected:
    File& Open(const Bytes& bytes)
    {
        EXPECT_TRUE(m_file.OpenBytes(bytes));
        return m_file;
    }

    Bytes Saved(auto& object)
    {
        File file;
        EXPECT_TRUE(file.OpenForSave(home / "record"));
        EXPECT_TRUE(object.Save(file));
        EXPECT_TRUE(file.Close());
        return ReadBytes(home / "record");
    }

    template <class T>
    std::string PathOf(std::string_view name) const
    {
        return kernel.GetResourceFactory()->BuildPath(T::kType, name).CStr();
    }

    // Each call uses a new name, so that nothing remembered about an earlier file is met.
    template <class T>
    Ref<T> LoadFrom(std::span<const uint8_t> bytes)
    {
        const std::string name = "File" + std::to_string(++m_fileCount);
        WriteBytes(PathOf<T>(name), bytes);
        return kernel.GetResourceFactory()->GetResource<T>(name);
    }

    template <class T>
    Bytes Resaved(T& resource)
    {
        const std::string path = PathOf<T>(resource.GetName());
        std::filesystem::remove(path);
        EXPECT_TRUE(resource.Save());
        return ReadBytes(path);
    }

    template <class T>
    void ExpectEveryCutToFail(const Bytes& whole)
    {
        ASSERT_TRUE(LoadFrom<T>(whole));
        for (size_t size = 0; size < whole.size(); ++size)
            EXPECT_FALSE(LoadFrom<T>(std::span(whole).first(size))) << size << " of " << whole.size() << " bytes";
    }

private:
    File m_file;
    int m_fileCount = 0;
};

} // namespace Corvane::Testing
