// Pixels in main memory, into which a render target reads its frame. Rows have no gaps, and the buffer does not
// know their length.
#pragma once

#include "EngineCore/LowLevel/Core/Images/Image.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

namespace Corvane::EngineCore {

enum class GFXPixelBufferFormat : uint32_t { RGB = 1, RGBA, BGR, BGRA };

class GFXPixelBuffer final : public RefCounter {
public:
    // Records the caller's intent; the buffer does not act on it.
    enum class LockMode : uint32_t { None, Read, Write, ReadWrite };

    // Null for an unknown format and when memory runs out.
    static Ref<GFXPixelBuffer> Create(uint32_t pixelCount, GFXPixelBufferFormat format);

    // A count of 0 locks everything from the first pixel on. An empty range is refused.
    bool Lock(LockMode mode, uint32_t firstPixel = 0, uint32_t count = 0);
    void Unlock();
    LockMode GetLockMode() const { return m_lockMode; }
    std::span<uint8_t> GetLockedData() { return m_locked; }

    std::span<uint8_t> GetData() { return m_data; }
    uint32_t GetPixelCount() const { return m_pixelCount; }
    uint32_t GetBytesPerPixel() const { return EngineCore::GetBytesPerPixel(GetPixelFormat()); }
    GFXPixelBufferFormat GetFormat() const { return m_format; }

    // The same layout in the numbering of textures and images.
    GFXPixelFormat GetPixelFormat() const;

private:
    uint32_t m_pixelCount = 0;
    GFXPixelBufferFormat m_format = GFXPixelBufferFormat::RGB;
    LockMode m_lockMode = LockMode::None;
    ImageBytes m_data;
    std::span<uint8_t> m_locked;
};

} // namespace Corvane::EngineCore
