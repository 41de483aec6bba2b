#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

namespace Corvane::EngineCore {
namespace {

using enum VertexComponent;

constexpr std::array kFloatComponents{Position, Normal, TexCoord0, TexCoord1, TexCoord2};
constexpr std::array kByteComponents{Color, Weights, JointIndices};
// For normals and texture coordinates.
constexpr float kAttributeTolerance = 0.001f;

Ref<GFXVertexBuffer> Allocate()
{
    Ref<GFXVertexBuffer> buffer = MakeRef<GFXVertexBuffer>(MemoryTag::Meshes);
    if (!buffer)
        Log::Error(LogCategory::Rendering, "Not enougth memory to allocate vertex buffer");
    return buffer;
}

// Every component that both layouts have, except tangents.
void ConvertVertex(uint8_t* to, const VertexLayout& toLayout, const uint8_t* from, const VertexLayout& fromLayout)
{
    const auto copy = [&](VertexComponent component) {
        if (toLayout.Has(component) && fromLayout.Has(component)) {
            std::memcpy(to + toLayout.GetOffset(component), from + fromLayout.GetOffset(component),
                        GetComponentSize(component));
        }
    };
    std::ranges::for_each(kFloatComponents, copy);
    std::ranges::for_each(kByteComponents, copy);
}

void ConvertWord(uint8_t* bytes, bool toFixedPoint)
{
    constexpr float kOne = GFXVertexBuffer::kFixedOne;
    fixed32 word;
    std::memcpy(&word, bytes, sizeof word);
    word = toFixedPoint ? Saturate<fixed32>(std::bit_cast<float>(word) * kOne)
                        : std::bit_cast<fixed32>(float(word) / kOne);
    std::memcpy(bytes, &word, sizeof word);
}

GFXVertexFormat GetReversedFormat(GFXVertexFormat format)
{
    switch (format) {
    case GFXVertexFormat::PNT: return GFXVertexFormat::TNP;
    case GFXVertexFormat::PCT: return GFXVertexFormat::TCP;
    default: return GFXVertexFormat::None;
    }
}

} // namespace

Ref<GFXVertexBuffer> GFXVertexBuffer::Create(GFXVertexFormat format, BufferUsage usage, uint32_t vertexCount)
{
    Ref<GFXVertexBuffer> buffer = Allocate();
    if (!buffer)
        return nullptr;
    buffer->SetFormat(format);
    return buffer->AllocateData(vertexCount, buffer->m_layout.stride, usage) ? buffer : nullptr;
}

Ref<GFXVertexBuffer> GFXVertexBuffer::CreateFromFile(File& file)
{
    Ref<GFXVertexBuffer> buffer = Allocate();
    return buffer && buffer->Load(file) ? buffer : nullptr;
}

GFXVertexBuffer::GFXVertexBuffer() : GFXBuffer(Kind::Vertex, 0)
{
    GFXContext::Get().vertexBuffers.Add(*this, m_registration);
}

void GFXVertexBuffer::SetFormat(GFXVertexFormat format)
{
    m_format = format;
    m_layout = VertexLayout::Of(format);
}

void GFXVertexBuffer::Copy(uint32_t to, uint32_t from)
{
    std::memmove(GetVertex(to), GetVertex(from), GetStride());
}

void GFXVertexBuffer::Swap(uint32_t i, uint32_t j)
{
    if (i != j)
        std::swap_ranges(GetVertex(i), GetVertex(i) + GetStride(), GetVertex(j));
}

bool GFXVertexBuffer::Compare(uint32_t i, uint32_t j) const
{
    const auto sameVector = [&](VertexComponent component, float tolerance) {
        return !Has(component) || Get<Vector3>(i, component).IsEqualTo(Get<Vector3>(j, component), tolerance);
    };
    const auto sameTexCoord = [&](uint32_t set) {
        return !Has(TexCoordComponent(set)) || GetTexCoord(i, set).IsEqualTo(GetTexCoord(j, set), kAttributeTolerance);
    };
    const auto identical = [&](VertexComponent component) {
        return !Has(component) || Get<uint32_t>(i, component) == Get<uint32_t>(j, component);
    };
    return m_layout.weldable && sameVector(Position, kPositionTolerance) && sameVector(Normal, kAttributeTolerance) &&
           sameTexCoord(0) && sameTexCoord(1) && std::ranges::all_of(kByteComponents, identical);
}

bool GFXVertexBuffer::CopyFrom(const GFXVertexBuffer* source, uint32_t firstSource, uint32_t firstDestination,
                               uint32_t count, const Matrix44* transform)
{
    if (!source || source == this || source->IsEmpty() || uint64_t(firstSource) + count > source->GetVertexCount())
        return false;
    const BufferLock lock(*this, LockMode::Write, firstDestination, count);
    if (!lock)
        return false;

    for (uint32_t i = 0; i < count; ++i) {
        const uint8_t* from = source->GetData() + size_t(firstSource + i) * source->GetStride();
        if (m_format == source->m_format)
            std::memcpy(GetVertex(i), from, m_layout.stride);
        else
            ConvertVertex(GetVertex(i), m_layout, from, source->m_layout);

        if (transform && Has(Position) && source->Has(Position))
            SetPosition(i, transform->TransformPoint(GetPosition(i)));
        if (transform && Has(Normal) && source->Has(Normal))
            SetNormal(i, transform->TransformNormal(GetNormal(i)));
    }
    return true;
}

bool GFXVertexBuffer::ConvertToReversedFormat(GFXVertexFormat target)
{
    if (target == GFXVertexFormat::None || target != GetReversedFormat(m_format))
        return false;
    const BufferLock lock(*this, LockMode::ReadWrite);
    if (!lock)
        return false;

    const VertexLayout oldLayout = m_layout;
    SetFormat(target);
    for (uint32_t i = 0; i < GetVertexCount(); ++i) {
        std::array<uint8_t, UINT8_MAX> old;
        std::memcpy(old.data(), GetVertex(i), oldLayout.stride);
        ConvertVertex(GetVertex(i), m_layout, old.data(), oldLayout);
    }
    return true;
}

void GFXVertexBuffer::SetFixedPoint(bool fixedPoint)
{
    if (fixedPoint == m_fixedPoint)
        return;
    const BufferLock lock(*this, LockMode::ReadWrite);
    if (!lock)
        return;

    m_fixedPoint = fixedPoint;
    for (const VertexComponent component : kFloatComponents) {
        if (!m_layout.hasFixedPoint || !Has(component))
            continue;
        for (uint32_t i = 0; i < GetVertexCount(); ++i) {
            for (size_t offset = 0; offset < GetComponentSize(component); offset += sizeof(fixed32))
                ConvertWord(GetComponent(i, component) + offset, fixedPoint);
        }
    }
}

void GFXVertexBuffer::AnalyzeColors(bool& hasColor, bool& hasTransparency) const
{
    hasColor = hasTransparency = false;
    if (!Has(Color))
        return;
    for (uint32_t i = 0; i < GetVertexCount() && !(hasColor && hasTransparency); ++i) {
        const GFXColor color = GetColorRGBA(i);
        hasColor |= color.GetR() || color.GetG() || color.GetB();
        hasTransparency |= color.GetA() != UINT8_MAX;
    }
}

void GFXVertexBuffer::UpdateMaxInfluenceCount()
{
    if (!Has(Weights) || IsEmpty())
        return;
    m_maxInfluenceCount = 0;
    for (uint32_t i = 0; i < GetVertexCount(); ++i) {
        const Influences weights = GetWeights(i);
        for (uint8_t slot = m_maxInfluenceCount; slot < weights.size(); ++slot) {
            if (weights[slot] != 0)
                m_maxInfluenceCount = slot + 1;
        }
    }
}

bool GFXVertexBuffer::Load(File& file)
{
    FreeData();
    m_fixedPoint = false;

    const auto [count, versioned] = ReadRecordStart(file);
    const auto stride = file.Read<uint8_t>();
    auto format = file.Read<GFXVertexFormat>();
    // In the oldest records only the stride tells a colour stream.
    if (!versioned && stride == GetComponentSize(Color))
        format = GFXVertexFormat::Color;

    // The bytes are taken before the record is judged, so that a reader can go on behind a useless one.
    const std::span<const uint8_t> bytes = file.ReadBytes(uint64_t(count) * stride);
    const uint8_t leastStride = VertexLayout::Of(format).stride;
    if (file.HasOverrun() || (count > 0 && (leastStride == 0 || stride < leastStride))) {
        Log::Warning(LogCategory::LoadSave, "Could not lock vertex buffer data while attempting to load it");
        return false;
    }
    if (!AssignElements(bytes, count, std::max(stride, leastStride)))
        return false;

    SetFormat(format);
    UpdateMaxInfluenceCount();
    AdoptDeviceVertexOrder();
    return true;
}

void GFXVertexBuffer::AdoptDeviceVertexOrder()
{
    const GFXDevice* device = GFXContext::Get().device;
    if (!device || !device->GetCapabilities().reversedVertexFormats || IsEmpty() || m_format == GFXVertexFormat::Color)
        return;
    if (!ConvertToReversedFormat(GetReversedFormat(m_format)))
        Log::Warning(LogCategory::LoadSave, "Could not find suitable reversed vertex format");
}

bool GFXVertexBuffer::Save(File& file) const
{
    if (GetVertexCount() > 0 && (IsEmpty() || m_layout.stride == 0)) {
        Log::Warning(LogCategory::Rendering, "Could not lock vertex buffer data while attempting to save it");
        return false;
    }
    WriteRecordStart(file, GetVertexCount());
    file << GetStride() << m_format;
    WriteElements(file);
    return true;
}

void GFXVertexBuffer::SaveEmptyRecord(File& file)
{
    WriteRecordStart(file, 0);
    file << uint8_t(0) << GFXVertexFormat::None;
}

} // namespace Corvane::EngineCore
