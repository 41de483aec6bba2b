// Vertices of one format. See GFXBuffer for locking; the accessors are only for components that the format has.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Registry.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXBuffer.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexFormat.h"

#include <cstring>

namespace Corvane::EngineCore {

struct Matrix44;

// 16.16 fixed point.
using fixed32 = int32_t;

class GFXVertexBuffer final : public GFXBuffer {
public:
    using Influences = std::array<uint8_t, 4>;
    static constexpr fixed32 kFixedOne = 0x10000;
    // Positions that differ by less in every coordinate are the same place.
    static constexpr float kPositionTolerance = 1e-4f;

    // Zeroed vertices; null when memory runs out.
    static Ref<GFXVertexBuffer> Create(GFXVertexFormat format, BufferUsage usage, uint32_t vertexCount);
    // A static buffer from the file's next record; null when that is broken.
    static Ref<GFXVertexBuffer> CreateFromFile(File& file);

    GFXVertexBuffer();

    uint32_t GetVertexCount() const { return GetCount(); }
    GFXVertexFormat GetFormat() const { return m_format; }
    // A loaded buffer may have a wider stride than its format needs.
    uint8_t GetStride() const { return GetElementSize(); }
    bool Has(VertexComponent component) const { return m_layout.Has(component); }
    // In bytes from the start of a vertex; -1 when the format lacks the component.
    int8_t GetOffset(VertexComponent component) const { return m_layout.GetOffset(component); }

    uint8_t* GetVertex(uint32_t i) { return GetElement(i); }
    const uint8_t* GetVertex(uint32_t i) const { return GetElement(i); }
    uint8_t* GetComponent(uint32_t i, VertexComponent component) { return GetVertex(i) + GetOffset(component); }
    const uint8_t* GetComponent(uint32_t i, VertexComponent component) const
    {
        return GetVertex(i) + GetOffset(component);
    }

    // Any component as any type of its size. A stride from a file need not keep floats aligned, hence the copying.
    template <class T>
    T Get(uint32_t i, VertexComponent component) const
    {
        T value;
        std::memcpy(&value, GetComponent(i, component), sizeof value);
        return value;
    }
    template <class T>
    void Set(uint32_t i, VertexComponent component, const T& value)
    {
        std::memcpy(GetComponent(i, component), &value, sizeof value);
    }

    Vector3 GetPosition(uint32_t i) const { return Get<Vector3>(i, VertexComponent::Position); }
    Vector3 GetNormal(uint32_t i) const { return Get<Vector3>(i, VertexComponent::Normal); }
    Vector2 GetTexCoord(uint32_t i, uint32_t set) const { return Get<Vector2>(i, TexCoordComponent(set)); }
    Vector4 GetTangent(uint32_t i) const { return Get<Vector4>(i, VertexComponent::Tangent); }
    Influences GetWeights(uint32_t i) const { return Get<Influences>(i, VertexComponent::Weights); }
    Influences GetJointIndices(uint32_t i) const { return Get<Influences>(i, VertexComponent::JointIndices); }
    GFXColor GetColorRGBA(uint32_t i) const
    {
        const uint8_t* bytes = GetComponent(i, VertexComponent::Color);
        return GFXColor::FromBytes(bytes[0], bytes[1], bytes[2], bytes[3]);
    }

    void SetPosition(uint32_t i, const Vector3& position) { Set(i, VertexComponent::Position, position); }
    void SetPosition(uint32_t i, float x, float y, float z) { SetPosition(i, {x, y, z}); }
    void SetNormal(uint32_t i, const Vector3& normal) { Set(i, VertexComponent::Normal, normal); }
    void SetNormal(uint32_t i, float x, float y, float z) { SetNormal(i, {x, y, z}); }
    void SetTexCoord(uint32_t i, uint32_t set, const Vector2& uv) { Set(i, TexCoordComponent(set), uv); }
    void SetTangent(uint32_t i, const Vector4& tangent) { Set(i, VertexComponent::Tangent, tangent); }
    void SetWeights(uint32_t i, const Influences& weights) { Set(i, VertexComponent::Weights, weights); }
    void SetJointIndices(uint32_t i, const Influences& joints) { Set(i, VertexComponent::JointIndices, joints); }
    void SetColorRGBA(uint32_t i, GFXColor color)
    {
        Set(i, VertexComponent::Color, std::array{color.GetR(), color.GetG(), color.GetB(), color.GetA()});
    }

    void SetPositionFixed(uint32_t i, fixed32 x, fixed32 y, fixed32 z)
    {
        Set(i, VertexComponent::Position, std::array{x, y, z});
    }
    void SetNormalFixed(uint32_t i, fixed32 x, fixed32 y, fixed32 z)
    {
        Set(i, VertexComponent::Normal, std::array{x, y, z});
    }
    void SetTexCoordFixed(uint32_t i, uint32_t set, fixed32 u, fixed32 v)
    {
        Set(i, TexCoordComponent(set), std::array{u, v});
    }

    void Copy(uint32_t to, uint32_t from);
    void Swap(uint32_t i, uint32_t j);
    // Whether the two are close enough to be welded. Never true for a format that is not weldable.
    bool Compare(uint32_t i, uint32_t j) const;

    // Everything below takes its own lock.

    // Copies the components that both formats have. Normals are transformed but not renormalised.
    bool CopyFrom(const GFXVertexBuffer* source, uint32_t firstSource, uint32_t firstDestination, uint32_t count,
                  const Matrix44* transform = nullptr);
    // PNT to TNP, or PCT to TCP.
    bool ConvertToReversedFormat(GFXVertexFormat target);

    bool IsFixedPoint() const { return m_fixedPoint; }
    void SetFixedPoint(bool fixedPoint);

    void AnalyzeColors(bool& hasColor, bool& hasTransparency) const;

    // How many of the four weights any vertex uses; 4 until it has been worked out.
    uint8_t GetMaxInfluenceCount() const { return m_maxInfluenceCount; }
    void UpdateMaxInfluenceCount();

    // The set that holds the light-map coordinates.
    uint8_t GetLightMapTexCoordSet() const { return m_lightMapTexCoordSet; }
    void SetLightMapTexCoordSet(uint8_t set) { m_lightMapTexCoordSet = set; }

    // A failed load leaves the buffer empty.
    [[nodiscard]] bool Load(File& file);
    [[nodiscard]] bool Save(File& file) const;
    // What stands in a file for a buffer that does not exist.
    static void SaveEmptyRecord(File& file);

private:
    void SetFormat(GFXVertexFormat format);
    void AdoptDeviceVertexOrder();

    VertexLayout m_layout;
    GFXVertexFormat m_format = GFXVertexFormat::None;
    uint8_t m_maxInfluenceCount = 4;
    uint8_t m_lightMapTexCoordSet = 0;
    bool m_fixedPoint = false;
    Registration<GFXVertexBuffer> m_registration;
};

} // namespace Corvane::EngineCore
