#include "EngineCore/LowLevel/Graphics/Textures/GFXPixelBuffer.h"

#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::EngineCore {

Ref<GFXPixelBuffer> GFXPixelBuffer::Create(uint32_t pixelCount, GFXPixelBufferFormat format)
{
    Ref<GFXPixelBuffer> buffer = MakeRef<GFXPixelBuffer>();
    if (!buffer) {
        Log::Error(LogCategory::None, "Not enougth memory to allocate pixel buffer");
        return nullptr;
    }

    buffer->m_pixelCount = pixelCount;
    buffer->m_format = format;
    if (buffer->GetPixelFormat() == GFXPixelFormat::None) {
        Log::Error(LogCategory::None, "Unknown pixel buffer pixel format");
        return nullptr;
    }
    if (!buffer->m_data.Resize(size_t{pixelCount} * buffer->GetBytesPerPixel())) {
        Log::Error(LogCategory::None, "Not enougth memory to allocate pixel buffer data");
        return nullptr;
    }
    return buffer;
}

bool GFXPixelBuffer::Lock(LockMode mode, uint32_t firstPixel, uint32_t count)
{
    if (m_pixelCount == 0)
        Log::Warning(LogCategory::Debug, "Locking an empty pixel buffer");

    m_locked = {};
    if (firstPixel >= m_pixelCount)
        return false;

    const size_t available = m_pixelCount - firstPixel;
    const size_t lockedCount = count == 0 ? available : std::min<size_t>(count, available);
    m_locked = GetData().subspan(size_t{firstPixel} * GetBytesPerPixel(), lockedCount * GetBytesPerPixel());
    m_lockMode = mode;
    return true;
}

void GFXPixelBuffer::Unlock()
{
    m_lockMode = LockMode::None;
    m_locked = {};
}

GFXPixelFormat GFXPixelBuffer::GetPixelFormat() const
{
    switch (m_format) {
    case GFXPixelBufferFormat::RGB: return GFXPixelFormat::RGB;
    case GFXPixelBufferFormat::RGBA: return GFXPixelFormat::RGBA;
    case GFXPixelBufferFormat::BGR: return GFXPixelFormat::BGR;
    case GFXPixelBufferFormat::BGRA: return GFXPixelFormat::BGRA;
    }
    return GFXPixelFormat::None;
}

} // namespace Corvane::EngineCore
