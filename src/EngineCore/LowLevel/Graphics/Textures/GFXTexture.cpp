#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

#include "EngineCore/LowLevel/Core/Images/JPGDecompressor.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/TextureUpload.h"

#include <bit>

namespace Corvane::EngineCore {
namespace {

// Null unless it is initialised.
GFXDevice* GetDevice()
{
    return GFXContext::Get().GetInitializedDevice();
}

bool FitsDevice(const GFXDeviceCapabilities& capabilities, uint16_t width, uint16_t height, bool isPowerOfTwo)
{
    if (!isPowerOfTwo && !capabilities.SupportsNonPowerOfTwo()) {
        Log::Warning(LogCategory::None, "Graphic device does not support non power of two textures");
        return false;
    }
    const bool isRestricted = !isPowerOfTwo && !capabilities.fullNonPowerOfTwo;
    const uint32_t limit = isRestricted ? capabilities.maxNonPowerOfTwoTextureSize : capabilities.maxTextureSize;
    return width <= limit && height <= limit;
}

bool CreateWhite(GFXTexture& texture, GFXPixelFormat format, uint16_t width, uint16_t height, bool compress)
{
    std::optional<Image> white = Image::Allocate(width, height, format);
    if (!white)
        return false;
    std::ranges::fill(white->pixels, 0xFF);
    return texture.Create(format, GFXTextureUsage::Static, width, height, white->pixels, 1, compress);
}

// `blankFormat` is RGB or RGBA, and stands in wherever there are no pixels to decide the format.
bool CreateColorTexture(GFXTexture& texture, GFXPixelFormat blankFormat, uint16_t width, uint16_t height,
                        GFXTextureUsage usage, std::span<const uint8_t> pixels, GFXPixelFormat format, bool compress)
{
    if (usage == GFXTextureUsage::Static) {
        return pixels.empty() ? CreateWhite(texture, blankFormat, width, height, compress)
                              : texture.Create(format, usage, width, height, pixels, 1, compress);
    }
    if (usage != GFXTextureUsage::Dynamic && usage != GFXTextureUsage::ColorTarget)
        return false;

    const GFXDevice* device = GetDevice();
    return texture.Create(device ? GetPreferredFormat(device->GetCapabilities(), blankFormat) : blankFormat, usage,
                          width, height);
}

bool CreateDepthTexture(GFXTexture& texture, GFXPixelFormat format, uint16_t width, uint16_t height,
                        GFXTextureUsage usage)
{
    if (usage == GFXTextureUsage::Static)
        return CreateWhite(texture, format, width, height, true);
    return usage <= GFXTextureUsage::DepthTarget && texture.Create(format, usage, width, height);
}

} // namespace

Ref<Resource> GFXTexture::Create()
{
    Ref<GFXTexture> texture = MakeRef<GFXTexture>(MemoryTag::Textures);
    if (!texture)
        Log::Error(LogCategory::None, "Not enougth memory to allocate texture.");
    return texture;
}

GFXTexture::GFXTexture() : Resource(kType)
{
    GFXContext::Get().textures.Add(*this, m_registration);
}

GFXTexture::~GFXTexture()
{
    Reset();
}

bool GFXTexture::Create(GFXPixelFormat format, GFXTextureUsage usage, uint16_t width, uint16_t height,
                        std::span<const uint8_t> pixels, uint8_t levelCount, bool compress)
{
    GFXDevice* device = GetDevice();
    if (!device) {
        Log::Warning(LogCategory::None, "Graphic device not initialized");
        return false;
    }

    const GFXDeviceCapabilities& capabilities = device->GetCapabilities();
    const bool isPowerOfTwo = std::has_single_bit(width) && std::has_single_bit(height);
    if (!FitsDevice(capabilities, width, height, isPowerOfTwo))
        return false;

    // Held to the end, because the new pixels may be these.
    const ImageBytes oldPixelCopy = std::move(m_pixelCopy);
    Reset();

    TextureUpload upload;
    if (!upload.Prepare(capabilities, {width, height, format, pixels}, levelCount, compress))
        return false;

    const TextureDescription& description = upload.GetDescription();
    m_handle = usage == GFXTextureUsage::DepthTarget ? device->CreateRenderbuffer(description.format, width, height)
                                                     : device->CreateTexture(description);
    if (m_handle == 0)
        return false;

    m_format = description.format;
    m_usage = usage;
    m_levelCount = description.levelCount;
    m_isPowerOfTwo = isPowerOfTwo;
    m_width = width;
    m_height = height;

    const size_t memorySize = GetBufferMemorySize();
    if (capabilities.keepPixelCopies && !IsNamed())
        m_pixelCopy.Append(description.pixels.first(std::min(memorySize, description.pixels.size())));
    Memory::TrackExternalAlloc(MemoryTag::Textures, memorySize);
    return true;
}

bool GFXTexture::CreateColor(uint16_t width, uint16_t height, GFXTextureUsage usage, std::span<const uint8_t> pixels,
                             GFXPixelFormat format, bool compress)
{
    return CreateColorTexture(*this, GFXPixelFormat::RGBA, width, height, usage, pixels, format, compress);
}

bool GFXTexture::CreateColorRGB(uint16_t width, uint16_t height, GFXTextureUsage usage, std::span<const uint8_t> pixels,
                                GFXPixelFormat format, bool compress)
{
    return CreateColorTexture(*this, GFXPixelFormat::RGB, width, height, usage, pixels, format, compress);
}

bool GFXTexture::CreateDepth(uint16_t width, uint16_t height, GFXTextureUsage usage)
{
    return CreateDepthTexture(*this, GFXPixelFormat::Depth24, width, height, usage);
}

bool GFXTexture::CreateDepth16(uint16_t width, uint16_t height, GFXTextureUsage usage)
{
    return CreateDepthTexture(*this, GFXPixelFormat::Depth16, width, height, usage);
}

bool GFXTexture::UpdateRegion(std::span<const uint8_t> pixels, uint16_t x, uint16_t y, uint16_t width, uint16_t height)
{
    width = width != 0 ? width : m_width;
    height = height != 0 ? height : m_height;

    GFXDevice* device = GetDevice();
    if (!device || !IsByteLayout(m_format) || x + width > m_width || y + height > m_height ||
        pixels.size() < GetLevelSize(m_format, width, height))
        return false;
    ++m_revision;
    return device->UpdateTexture(m_handle, 0, {x, y, width, height}, pixels, m_format);
}

void GFXTexture::ReleaseDeviceObjects()
{
    const uint32_t handle = std::exchange(m_handle, 0);
    if (handle == 0)
        return;

    // A device that was shut down took its objects with it.
    if (GFXDevice* device = GetDevice()) {
        if (m_usage == GFXTextureUsage::DepthTarget)
            device->DestroyRenderbuffer(handle);
        else
            device->DestroyTexture(handle);
    }
    Memory::TrackExternalFree(MemoryTag::Textures, GetBufferMemorySize());
}

void GFXTexture::Reset()
{
    ++m_revision;
    m_pendingDecoder.reset();
    ReleaseDeviceObjects();
    m_format = GFXPixelFormat::None;
    m_levelCount = 0;
    m_isPowerOfTwo = true;
    m_width = 0;
    m_height = 0;
    m_pixelCopy.RemoveAll(true);
}

// An estimate, in which PVRTC and ETC1 count for nothing.
uint32_t GFXTexture::GetBufferMemorySize() const
{
    const uint64_t pixelCount = uint64_t{m_width} * m_height;
    uint64_t levelSize = pixelCount * GetBytesPerPixel();
    if (IsDXT(m_format))
        levelSize = pixelCount * 3 / (m_format == GFXPixelFormat::DXT1 ? 8 : 4);

    uint64_t total = 0;
    for (uint32_t level = 0; level < m_levelCount; ++level, levelSize /= 4)
        total += levelSize;
    return uint32_t(std::min<uint64_t>(total, UINT32_MAX));
}

} // namespace Corvane::EngineCore
