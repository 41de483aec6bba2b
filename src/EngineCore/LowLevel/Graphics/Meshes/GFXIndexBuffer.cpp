#include "EngineCore/LowLevel/Graphics/Meshes/GFXIndexBuffer.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"

namespace Corvane::EngineCore {
namespace {

bool IsIndexSize(uint8_t size)
{
    return size == GFXIndexBuffer::k16Bit || size == GFXIndexBuffer::k32Bit;
}

template <class Index>
bool AreAllBelow(std::span<const uint8_t> bytes, uint32_t limit)
{
    for (size_t offset = 0; offset < bytes.size(); offset += sizeof(Index)) {
        Index index;
        std::memcpy(&index, &bytes[offset], sizeof index);
        if (index >= limit)
            return false;
    }
    return true;
}

Ref<GFXIndexBuffer> Allocate()
{
    Ref<GFXIndexBuffer> buffer = MakeRef<GFXIndexBuffer>(MemoryTag::Meshes);
    if (!buffer)
        Log::Error(LogCategory::None, "Not enougth memory to allocate index buffer");
    return buffer;
}

} // namespace

Ref<GFXIndexBuffer> GFXIndexBuffer::Create(uint8_t indexSize, BufferUsage usage, uint32_t indexCount)
{
    Ref<GFXIndexBuffer> buffer = IsIndexSize(indexSize) ? Allocate() : nullptr;
    return buffer && buffer->AllocateData(indexCount, indexSize, usage) ? buffer : nullptr;
}

Ref<GFXIndexBuffer> GFXIndexBuffer::CreateFromFile(File& file)
{
    Ref<GFXIndexBuffer> buffer = Allocate();
    return buffer && buffer->Load(file) ? buffer : nullptr;
}

GFXIndexBuffer::GFXIndexBuffer() : GFXBuffer(Kind::Index, k32Bit)
{
    GFXContext::Get().indexBuffers.Add(*this, m_registration);
}

void GFXIndexBuffer::OnWritten()
{
    if (GetUsage() != BufferUsage::Static)
        return;
    m_minIndex = UINT32_MAX;
    m_maxIndex = 0;
    for (uint32_t position = 0; position < GetIndexCount(); ++position) {
        const uint32_t index = GetIndex(position);
        m_minIndex = std::min(m_minIndex, index);
        m_maxIndex = std::max(m_maxIndex, index);
    }
}

bool GFXIndexBuffer::FitsVertexCount(uint32_t vertexCount) const
{
    const std::span bytes(GetData(), GetByteSize());
    return GetIndexSize() == k16Bit ? AreAllBelow<uint16_t>(bytes, vertexCount)
                                    : AreAllBelow<uint32_t>(bytes, vertexCount);
}

bool GFXIndexBuffer::IsDrawableWith(uint32_t vertexCount) const
{
    // A buffer that has turned dynamic keeps its last range, and a write shows in it only once the lock ends.
    const bool rangeIsCurrent = GetUsage() == BufferUsage::Static && !IsLocked();
    return (rangeIsCurrent && m_maxIndex < vertexCount) || FitsVertexCount(vertexCount);
}

void GFXIndexBuffer::Swap(uint32_t i, uint32_t j)
{
    const uint32_t first = GetIndex(i);
    SetIndex(i, GetIndex(j));
    SetIndex(j, first);
}

bool GFXIndexBuffer::CopyFrom(const GFXIndexBuffer* source, uint32_t firstSource, uint32_t firstDestination,
                              uint32_t count, uint32_t offset)
{
    if (!source || source == this || source->IsEmpty() || uint64_t(firstSource) + count > source->GetIndexCount())
        return false;
    const BufferLock lock(*this, LockMode::Write, firstDestination, count);
    if (!lock)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        SetIndex(i, source->GetIndex(firstSource + i) + offset);
    return true;
}

void GFXIndexBuffer::ConvertTo16Bit()
{
    Array<uint16_t> narrow;
    if (IsEmpty() || GetIndexSize() == k16Bit || !FitsVertexCount(UINT16_MAX + 1) || !narrow.Reserve(GetIndexCount()))
        return;
    for (uint32_t position = 0; position < GetIndexCount(); ++position)
        narrow.Add(uint16_t(GetIndex(position)));

    const uint32_t drawCount = GetDrawCount();
    const uint32_t usedCount = m_usedIndexCount;
    const auto* bytes = reinterpret_cast<const uint8_t*>(narrow.GetData());
    AssignElements({bytes, size_t(narrow.GetCount()) * k16Bit}, narrow.GetCount(), k16Bit);
    SetDrawCount(drawCount);
    m_usedIndexCount = usedCount;
}

bool GFXIndexBuffer::Load(File& file)
{
    FreeData();
    const uint32_t count = ReadRecordStart(file).count;
    const auto indexSize = file.Read<uint8_t>();
    const std::span<const uint8_t> bytes = file.ReadBytes(uint64_t(count) * indexSize);
    if (file.HasOverrun() || (count > 0 && !IsIndexSize(indexSize))) {
        Log::Warning(LogCategory::LoadSave, "Could not lock index buffer data while attempting to load it");
        return false;
    }
    return AssignElements(bytes, count, IsIndexSize(indexSize) ? indexSize : k32Bit);
}

bool GFXIndexBuffer::Save(File& file) const
{
    WriteRecordStart(file, GetIndexCount());
    file << GetIndexSize();
    WriteElements(file);
    return true;
}

} // namespace Corvane::EngineCore
