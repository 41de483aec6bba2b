#include "EngineCore/HighLevel/Terrain/TerrainGeometryMap.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"

#include <algorithm>
#include <cmath>

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kThreeNormalComponents = 0;
constexpr uint8_t kTwoNormalComponents = 1;
constexpr float kHeightStep = 0.01f;
constexpr int kSquaredNormalScale = 127 * 127;

int8_t ToNormalByte(float component)
{
    return Saturate<int8_t>(component * 127.0f);
}

// The nearest number of steps, for a difference that is known to fit.
template <class Integer>
Integer ToSteps(float difference)
{
    return Saturate<Integer>(std::floor(difference / kHeightStep + 0.5f));
}

} // namespace

struct TerrainGeometryMap::Bilinear {
    uint32_t i0, i1, j0, j1;
    float fu, fv;
};

bool TerrainGeometryMap::Create(uint8_t size, uint8_t spacing)
{
    m_elements.RemoveAll(true);
    m_size = 0;
    m_spacing = spacing;
    if (size != 0 && m_elements.AddEmpty(uint32_t(size) * size) == kNoIndex)
        return false;
    m_size = size;
    for (Element& element : m_elements)
        element.normal[1] = 127;
    return true;
}

Vector3 TerrainGeometryMap::GetNormal(uint32_t i, uint32_t j) const
{
    if (m_size == 0)
        return {};
    const int8_t* n = m_elements[i + m_size * j].normal;
    return Vector3(n[0], n[1], n[2]) * (1.0f / 127.0f);
}

void TerrainGeometryMap::SetNormal(uint32_t i, uint32_t j, const Vector3& normal)
{
    if (m_size == 0)
        return;
    int8_t* n = m_elements[i + m_size * j].normal;
    n[0] = ToNormalByte(normal.x);
    n[1] = ToNormalByte(normal.y);
    n[2] = ToNormalByte(normal.z);
}

void TerrainGeometryMap::SetHeight(uint32_t i, uint32_t j, float height)
{
    if (m_size != 0)
        m_elements[i + m_size * j].height = height;
}

TerrainGeometryMap::Bilinear TerrainGeometryMap::GetWeights(float u, float v) const
{
    const uint32_t last = m_size - 1u;
    Bilinear b{};
    b.i0 = std::min(Saturate<uint32_t>(u * float(last)), last);
    b.i1 = std::min(b.i0 + 1, last);
    b.fu = b.i0 == b.i1 ? 1.0f : u * float(last) - float(b.i0);
    b.j0 = std::min(Saturate<uint32_t>(v * float(last)), last);
    b.j1 = std::min(b.j0 + 1, last);
    b.fv = b.j0 == b.j1 ? 1.0f : v * float(last) - float(b.j0);
    return b;
}

float TerrainGeometryMap::GetInterpolatedHeight(float u, float v) const
{
    if (m_size == 0)
        return 0;
    const Bilinear b = GetWeights(u, v);
    return b.fv * (b.fu * GetHeight(b.i1, b.j1) + (1 - b.fu) * GetHeight(b.i0, b.j1)) +
           (1 - b.fv) * (b.fu * GetHeight(b.i1, b.j0) + (1 - b.fu) * GetHeight(b.i0, b.j0));
}

Vector3 TerrainGeometryMap::GetInterpolatedNormal(float u, float v) const
{
    if (m_size == 0)
        return Vector3::UnitY();
    const Bilinear b = GetWeights(u, v);
    const Vector3 blend = (GetNormal(b.i1, b.j1) * b.fu + GetNormal(b.i0, b.j1) * (1 - b.fu)) * b.fv +
                          (GetNormal(b.i1, b.j0) * b.fu + GetNormal(b.i0, b.j0) * (1 - b.fu)) * (1 - b.fv);
    return blend.Normalized();
}

void TerrainGeometryMap::ComputeNormals(bool interiorOnly)
{
    if (m_size == 0)
        return;
    // The eight neighbours in ring order, as (di, dj).
    static constexpr int kRing[8][2] = {{-1, -1}, {-1, 0}, {-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}};
    const int size = m_size;
    const int first = interiorOnly ? 1 : 0;
    const int last = interiorOnly ? size - 2 : size - 1;
    const float w = m_spacing;

    for (int j = first; j <= last; ++j) {
        for (int i = first; i <= last; ++i) {
            const float c = GetHeight(uint32_t(i), uint32_t(j));
            Vector3 around[8];
            bool inside[8];
            for (int k = 0; k < 8; ++k) {
                const int ni = i + kRing[k][0];
                const int nj = j + kRing[k][1];
                inside[k] = ni >= 0 && ni < size && nj >= 0 && nj < size;
                const float h = GetHeight(uint32_t(std::clamp(ni, 0, size - 1)), uint32_t(std::clamp(nj, 0, size - 1)));
                around[k] = Vector3(float(kRing[k][1]) * w, h - c, float(kRing[k][0]) * w).Normalized();
            }
            Vector3 sum;
            for (int k = 0; k < 8; ++k) {
                const int next = (k + 1) % 8;
                if (inside[k] && inside[next])
                    sum += around[next].CrossProduct(around[k]);
            }
            SetNormal(uint32_t(i), uint32_t(j), sum.Normalized());
        }
    }
}

bool TerrainGeometryMap::IsInterior(uint32_t number) const
{
    if (m_size < 3)
        return false;
    const uint32_t i = number % m_size;
    const uint32_t j = number / m_size;
    return i > 0 && i + 1 < m_size && j > 0 && j + 1 < m_size;
}

bool TerrainGeometryMap::Save(File& file)
{
    file << kTwoNormalComponents;
    float lowest = 0;
    float highest = 0;
    for (uint32_t n = 0; n < m_elements.GetCount(); ++n) {
        float& height = m_elements[n].height;
        height = Math::Round(height, 2);
        lowest = n == 0 ? height : std::min(lowest, height);
        highest = n == 0 ? height : std::max(highest, height);
    }

    m_flags &= ~(kHeightsAsBytes | kHeightsAsWords);
    const auto range = Saturate<uint32_t>((highest - lowest) * 100.0f);
    if (range < 255)
        m_flags |= kHeightsAsBytes;
    else if (range < 65535)
        m_flags |= kHeightsAsWords;

    file << m_size << m_spacing << m_flags << m_reserved;
    const bool stepped = (m_flags & (kHeightsAsBytes | kHeightsAsWords)) != 0;
    if (stepped)
        file << lowest;
    file << uint16_t(m_elements.GetCount());

    for (uint32_t n = 0; n < m_elements.GetCount(); ++n) {
        const Element& element = m_elements[n];
        if (m_flags & kHeightsAsBytes)
            file << ToSteps<uint8_t>(element.height - lowest);
        else if (m_flags & kHeightsAsWords)
            file << ToSteps<uint16_t>(element.height - lowest);
        else
            file << element.height;
        if (!(m_flags & kOnlyBorderNormals) || !IsInterior(n))
            file << element.normal[0] << element.normal[2];
    }
    return true;
}

bool TerrainGeometryMap::Load(File& file)
{
    const auto normalForm = file.Read<uint8_t>();
    file >> m_size >> m_spacing >> m_flags >> m_reserved;
    const bool bytes = (m_flags & kHeightsAsBytes) != 0;
    const bool words = !bytes && (m_flags & kHeightsAsWords) != 0;
    const float base = bytes || words ? file.Read<float>() : 0.0f;
    const uint32_t heightSize = bytes ? 1 : words ? 2 : 4;
    const uint32_t count = file.ReadCount<uint16_t>(heightSize);

    // The count is not believed beside the size: lookups index by the size.
    m_elements.RemoveAll(true);
    const bool fits = count == uint32_t(m_size) * m_size;
    if (fits && !m_elements.Reserve(count)) {
        m_size = 0;
        return false;
    }
    for (uint32_t n = 0; n < count && !file.HasOverrun(); ++n) {
        Element element;
        if (bytes)
            element.height = base + float(file.Read<uint8_t>()) * kHeightStep;
        else if (words)
            element.height = base + float(file.Read<uint16_t>()) * kHeightStep;
        else
            element.height = file.Read<float>();
        if (!(m_flags & kOnlyBorderNormals) || !IsInterior(n)) {
            file >> element.normal[0];
            if (normalForm == kThreeNormalComponents)
                file >> element.normal[1];
            file >> element.normal[2];
            if (normalForm != kThreeNormalComponents) {
                const int x = element.normal[0];
                const int z = element.normal[2];
                element.normal[1] =
                    Saturate<int8_t>(std::sqrt(float(std::max(0, kSquaredNormalScale - x * x - z * z))));
            }
        }
        if (fits)
            m_elements.Add(element);
    }
    if (!fits || m_elements.GetCount() != count) {
        m_elements.RemoveAll(true);
        m_size = 0;
        return true;
    }
    if (m_flags & kOnlyBorderNormals)
        ComputeNormals(true);
    return true;
}

} // namespace Corvane::EngineCore
