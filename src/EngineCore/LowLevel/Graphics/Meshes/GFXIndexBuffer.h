// Vertex indices of 16 or 32 bits; OpenGL ES draws only the former. See GFXBuffer for locking.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Registry.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXBuffer.h"

#include <cstring>

namespace Corvane::EngineCore {

class GFXIndexBuffer final : public GFXBuffer {
public:
    static constexpr uint8_t k16Bit = 2;
    static constexpr uint8_t k32Bit = 4;

    // Zeroed indices; null for a size other than those two, or when memory runs out.
    static Ref<GFXIndexBuffer> Create(uint8_t indexSize, BufferUsage usage, uint32_t indexCount);
    // A static buffer from the file's next record; null when that is broken.
    static Ref<GFXIndexBuffer> CreateFromFile(File& file);

    GFXIndexBuffer();

    uint32_t GetIndexCount() const { return GetCount(); }
    uint8_t GetIndexSize() const { return GetElementSize(); }

    // A second limit beside the draw count, which only projected-map passes obey.
    uint32_t GetUsedIndexCount() const { return m_usedIndexCount; }
    void SetUsedIndexCount(uint32_t count) { m_usedIndexCount = count; }

    // Worked out whenever a static buffer is written; otherwise the widest range there is.
    uint32_t GetMinIndex() const { return m_minIndex; }
    uint32_t GetMaxIndex() const { return m_maxIndex; }
    // Looks at every index, so it holds for dynamic buffers too.
    bool FitsVertexCount(uint32_t vertexCount) const;
    // The same answer, at once for a static buffer that fits.
    bool IsDrawableWith(uint32_t vertexCount) const;

    uint32_t GetIndex(uint32_t position) const
    {
        return GetIndexSize() == k16Bit ? Get<uint16_t>(position) : Get<uint32_t>(position);
    }
    // A 16-bit buffer keeps the low half.
    void SetIndex(uint32_t position, uint32_t value)
    {
        if (GetIndexSize() == k16Bit)
            Set(position, uint16_t(value));
        else
            Set(position, value);
    }
    void Swap(uint32_t i, uint32_t j);

    // Everything below takes its own lock.

    // The offset is added to every index.
    bool CopyFrom(const GFXIndexBuffer* source, uint32_t firstSource, uint32_t firstDestination, uint32_t count,
                  uint32_t offset = 0);
    // Does nothing unless every index fits.
    void ConvertTo16Bit();

    // A failed load leaves the buffer empty.
    [[nodiscard]] bool Load(File& file);
    [[nodiscard]] bool Save(File& file) const;

private:
    template <class T>
    T Get(uint32_t position) const
    {
        T value;
        std::memcpy(&value, GetElement(position), sizeof value);
        return value;
    }
    template <class T>
    void Set(uint32_t position, T value)
    {
        std::memcpy(GetElement(position), &value, sizeof value);
    }

    void OnCountChanged() override { m_usedIndexCount = GetIndexCount(); }
    void OnWritten() override;

    uint32_t m_usedIndexCount = 0;
    uint32_t m_minIndex = 0;
    uint32_t m_maxIndex = UINT32_MAX;
    Registration<GFXIndexBuffer> m_registration;
};

} // namespace Corvane::EngineCore
