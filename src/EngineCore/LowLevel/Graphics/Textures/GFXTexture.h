// A 2D texture: one object of the graphics device and the description of its pixels.
// Made by the resource factory, from an image file or empty for pixels from memory. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Registry.h"
#include "EngineCore/LowLevel/Core/Images/Image.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

#include <span>

namespace Corvane::EngineCore {

namespace ImageUtils {
class JPGDecompressor;
}

enum class GFXTextureUsage : uint8_t {
    Static,
    Dynamic,     // its content is replaced with UpdateRegion
    ColorTarget, // frame buffers may render into it
    DepthTarget, // the device object is a render buffer, which cannot be sampled
};

class GFXTexture final : public Resource {
public:
    static constexpr Type kType = Type::Texture;
    static constexpr uint8_t kFullMipChain = 0;

    // The factory's creator.
    static Ref<Resource> Create();
    GFXTexture();
    ~GFXTexture() override;

    // Replaces the device object. A size that the device cannot take changes nothing; any other failure leaves the
    // texture empty. Compressed pixels that the device takes as they are hold every level, one after the other; of all
    // others level 0 is enough. Without pixels the texture has one level of undefined content. `compress` allows the
    // device to store the pixels compressed.
    bool Create(GFXPixelFormat format, GFXTextureUsage usage, uint16_t width, uint16_t height,
                std::span<const uint8_t> pixels = {}, uint8_t levelCount = kFullMipChain, bool compress = false);

    // One level. A static texture takes the pixels, and is opaque white without any; dynamic textures and colour
    // targets ignore the last three arguments and get the device's preferred format.
    bool CreateColor(uint16_t width, uint16_t height, GFXTextureUsage usage, std::span<const uint8_t> pixels = {},
                     GFXPixelFormat format = GFXPixelFormat::RGBA, bool compress = false);
    bool CreateColorRGB(uint16_t width, uint16_t height, GFXTextureUsage usage, std::span<const uint8_t> pixels = {},
                        GFXPixelFormat format = GFXPixelFormat::RGB, bool compress = false);
    bool CreateDepth(uint16_t width, uint16_t height, GFXTextureUsage usage);
    bool CreateDepth16(uint16_t width, uint16_t height, GFXTextureUsage usage);

    // Replaces a rectangle of level 0 with packed pixels in the texture's format. A side of 0 is the texture's.
    bool UpdateRegion(std::span<const uint8_t> pixels, uint16_t x = 0, uint16_t y = 0, uint16_t width = 0,
                      uint16_t height = 0);

    void Reset();
    void ReleaseDeviceObjects();

    GFXPixelFormat GetFormat() const { return m_format; }
    GFXTextureUsage GetUsage() const { return m_usage; }
    uint16_t GetWidth() const { return m_width; }
    uint16_t GetHeight() const { return m_height; }
    uint8_t GetMipLevelCount() const { return m_levelCount; }
    bool IsPowerOfTwo() const { return m_isPowerOfTwo; }
    uint32_t GetDeviceHandle() const { return m_handle; }
    // Changes whenever the pixels may have: a device object made afresh can take the name of the one before it.
    uint32_t GetRevision() const { return m_revision; }
    uint32_t GetBytesPerPixel() const { return EngineCore::GetBytesPerPixel(m_format); }
    bool HasAlphaChannel() const { return EngineCore::HasAlphaChannel(m_format); }

    // Empty unless the device asks for copies of the textures that no file could restore.
    std::span<const uint8_t> GetPixelCopy() const { return m_pixelCopy; }

    // A JPEG file is decoded on a thread of its own: the texture stays empty until the factory completes it.
    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override { return Load(); }
    [[nodiscard]] bool Save() override { return false; }
    bool CanBeReleased() override;
    uint32_t GetBufferMemorySize() const override;

    // The readers among which Load chooses.
    [[nodiscard]] bool LoadDDS(const String& path);
    [[nodiscard]] bool LoadDDZ(const String& path);
    [[nodiscard]] bool LoadTGA(const String& path);
    [[nodiscard]] bool LoadJPG(const String& path);
    [[nodiscard]] bool LoadPVR(const String& path);
    [[nodiscard]] bool LoadETC(const String& path);

private:
    void WarnOfFailedLoad() const;

    GFXPixelFormat m_format = GFXPixelFormat::None;
    GFXTextureUsage m_usage = GFXTextureUsage::Static;
    uint8_t m_levelCount = 0;
    bool m_isPowerOfTwo = true;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    uint32_t m_handle = 0;
    uint32_t m_revision = 0;
    ImageBytes m_pixelCopy;
    Registration<GFXTexture> m_registration;
    Owned<ImageUtils::JPGDecompressor> m_pendingDecoder;
};

} // namespace Corvane::EngineCore
