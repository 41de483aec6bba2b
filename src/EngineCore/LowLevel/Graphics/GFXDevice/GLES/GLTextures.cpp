#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLTextures.h"

#include "EngineCore/LowLevel/Core/Images/ImageUtils_PVR.h"

#include <bit>

namespace Corvane::EngineCore {
namespace {

struct UploadFormat {
    GFXPixelFormat format;
    GLenum glFormat;
    GLenum type = 0; // none for compressed formats
};

constexpr UploadFormat kUploadFormats[] = {
    {GFXPixelFormat::RGB, GL_RGB, GL_UNSIGNED_BYTE},
    {GFXPixelFormat::RGBA, GL_RGBA, GL_UNSIGNED_BYTE},
    {GFXPixelFormat::BGRA, GL_BGRA_EXT, GL_UNSIGNED_BYTE},
    {GFXPixelFormat::Depth16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT},
    {GFXPixelFormat::DXT1, GL_COMPRESSED_RGB_S3TC_DXT1_EXT},
    {GFXPixelFormat::DXT3, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT},
    {GFXPixelFormat::DXT5, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT},
    {GFXPixelFormat::PVRTC2_RGB, GL_COMPRESSED_RGB_PVRTC_2BPPV1_IMG},
    {GFXPixelFormat::PVRTC4_RGB, GL_COMPRESSED_RGB_PVRTC_4BPPV1_IMG},
    {GFXPixelFormat::PVRTC2_RGBA, GL_COMPRESSED_RGBA_PVRTC_2BPPV1_IMG},
    {GFXPixelFormat::PVRTC4_RGBA, GL_COMPRESSED_RGBA_PVRTC_4BPPV1_IMG},
    {GFXPixelFormat::ETC1, GL_ETC1_RGB8_OES},
};

// What a new texture is given, whatever its levels.
constexpr Sampler kInitialSampler{TextureAddress::Clamp, TextureAddress::Clamp};

const UploadFormat* FindUploadFormat(GFXPixelFormat format)
{
    const auto found = std::ranges::find(kUploadFormats, format, &UploadFormat::format);
    return found != std::end(kUploadFormats) ? found : nullptr;
}

// The driver would reject the others with nothing but a GL error to show for it.
bool CanUpload(GFXPixelFormat format, const GFXDeviceCapabilities& capabilities)
{
    switch (format) {
    case GFXPixelFormat::BGRA: return capabilities.bgraTextures;
    case GFXPixelFormat::Depth16: return capabilities.depthTextures;
    case GFXPixelFormat::ETC1: return capabilities.etc1Textures;
    default: return IsDXT(format) ? capabilities.s3tcTextures : FindUploadFormat(format) != nullptr;
    }
}

uint8_t CountFullChainLevels(uint16_t width, uint16_t height)
{
    return uint8_t(std::bit_width(std::max(width, height)));
}

GLint ToGL(TextureAddress address)
{
    static constexpr GLint kModes[] = {GL_REPEAT, GL_MIRRORED_REPEAT, GL_CLAMP_TO_EDGE};
    return kModes[size_t(address)];
}

GLint ToGL(TextureFilter filter, MipFilter mipFilter = MipFilter::None)
{
    static constexpr GLint kFilters[2][3] = {{GL_NEAREST, GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST_MIPMAP_LINEAR},
                                             {GL_LINEAR, GL_LINEAR_MIPMAP_NEAREST, GL_LINEAR_MIPMAP_LINEAR}};
    return kFilters[size_t(filter)][size_t(mipFilter)];
}

void UploadLevel(const UploadFormat& upload, GLint level, uint32_t width, uint32_t height, const uint8_t* pixels)
{
    if (upload.type != 0)
        gl.TexImage2D(GL_TEXTURE_2D, level, GLint(upload.glFormat), GLsizei(width), GLsizei(height), 0, upload.glFormat,
                      upload.type, pixels);
    else
        gl.CompressedTexImage2D(GL_TEXTURE_2D, level, upload.glFormat, GLsizei(width), GLsizei(height), 0,
                                GLsizei(GetLevelSize(upload.format, width, height)), pixels);
}

bool UploadDecodedPVRTC(GLint level, const ImageView& blocks)
{
    const GFXPixelFormat format = HasAlphaChannel(blocks.format) ? GFXPixelFormat::RGBA : GFXPixelFormat::RGB;
    std::optional<Image> image = blocks.pixels.empty()
                                     ? Image::Allocate(blocks.width, blocks.height, GFXPixelFormat::RGBA)
                                     : ImageUtils::DecompressPVRTC(blocks);
    if (!image)
        return false;
    if (format != image->format)
        ConvertPixelFormat(image->width, image->height, image->pixels, image->format, image->pixels, format);
    UploadLevel(*FindUploadFormat(format), level, image->width, image->height, image->pixels.GetData());
    return true;
}

} // namespace

GLTextures::~GLTextures()
{
    if (!m_textures.IsEmpty())
        gl.DeleteTextures(GLsizei(m_textures.GetCount()), m_textures.GetKeys().data());
}

GLuint GLTextures::Create(const TextureDescription& description)
{
    const uint8_t levelCount = CountLevelsToUpload(description);
    GLuint name = 0;
    if (levelCount != 0)
        gl.GenTextures(1, &name);
    if (name == 0)
        return 0;

    const bool hasFullMipChain = levelCount == CountFullChainLevels(description.width, description.height);
    const Texture texture{description.format, description.width, description.height,
                          levelCount,         hasFullMipChain,   kInitialSampler};
    BindForEditing(name);
    if (!UploadLevels(description, levelCount) || !m_textures.Add(name, texture)) {
        gl.DeleteTextures(1, &name);
        ForgetBindings();
        return 0;
    }

    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, ToGL(kInitialSampler.filter, kInitialSampler.mipFilter));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, ToGL(kInitialSampler.filter));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, ToGL(kInitialSampler.addressU));
    gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, ToGL(kInitialSampler.addressV));
    return name;
}

// 0 when the device cannot have such a texture.
uint8_t GLTextures::CountLevelsToUpload(const TextureDescription& description) const
{
    const auto& [format, width, height, levelCount, pixels, pixelsFormat] = description;
    if (width == 0 || height == 0 || std::max(width, height) > m_capabilities.maxTextureSize)
        return 0;
    if (levelCount == 0 || (levelCount > 1 && !m_capabilities.mipmapping))
        return 0;
    if (!CanUpload(format, m_capabilities) || (pixelsFormat != format && format != GFXPixelFormat::Depth16))
        return 0;
    if (!std::has_single_bit(width) || !std::has_single_bit(height))
        return m_capabilities.SupportsNonPowerOfTwo() ? 1 : 0;
    return std::min(levelCount, CountFullChainLevels(width, height));
}

bool GLTextures::UploadLevels(const TextureDescription& description, uint8_t levelCount) const
{
    const GFXPixelFormat format = description.format;
    const bool hasPixels = !description.pixels.empty() && format != GFXPixelFormat::Depth16;
    std::span<const uint8_t> remaining = description.pixels;

    for (uint8_t level = 0; level < levelCount; ++level) {
        const uint32_t width = GetLevelSide(description.width, level);
        const uint32_t height = GetLevelSide(description.height, level);
        const uint64_t size = hasPixels ? GetLevelSize(format, width, height) : 0;
        if (size > remaining.size())
            return false;
        const std::span<const uint8_t> pixels = remaining.first(size);
        remaining = remaining.subspan(size);

        if (!IsPVRTC(format) || m_nativePVRTC)
            UploadLevel(*FindUploadFormat(format), level, width, height, hasPixels ? pixels.data() : nullptr);
        else if (!UploadDecodedPVRTC(level, {width, height, format, pixels}))
            return false;
    }
    return true;
}

bool GLTextures::Update(GLuint name, int level, const PixelRectangle& region, std::span<const uint8_t> pixels,
                        GFXPixelFormat format)
{
    level = std::max(level, 0);
    const Texture* texture = m_textures.Get(name);
    if (!texture || format != texture->format || !IsByteLayout(format) || level >= texture->levelCount)
        return false;

    const auto fits = [level](int64_t start, int64_t length, uint16_t side) {
        return start >= 0 && length >= 0 && start + length <= GetLevelSide(side, uint32_t(level));
    };
    if (!fits(region.x, region.width, texture->width) || !fits(region.y, region.height, texture->height) ||
        pixels.size() < uint64_t(region.width) * uint64_t(region.height) * GetBytesPerPixel(format))
        return false;

    BindForEditing(name);
    gl.TexSubImage2D(GL_TEXTURE_2D, level, region.x, region.y, region.width, region.height,
                     FindUploadFormat(format)->glFormat, GL_UNSIGNED_BYTE, pixels.data());
    return true;
}

bool GLTextures::CopyFromFramebuffer(GLuint name, SurfaceSize surface)
{
    Texture* texture = m_textures.Get(name);
    if (!texture || texture->format == GFXPixelFormat::Depth16)
        return false;

    // Only a whole new image can replace compressed blocks.
    const bool whole = texture->width == surface.width && texture->height == surface.height;
    if (!whole && IsCompressed(texture->format))
        return false;

    BindForEditing(name);
    if (whole) {
        // A framebuffer without alpha, such as a window's, cannot be copied into an image with it.
        GLint framebufferAlpha = 0;
        gl.GetIntegerv(GL_ALPHA_BITS, &framebufferAlpha);
        const bool alpha = HasAlphaChannel(texture->format) && framebufferAlpha > 0;
        gl.CopyTexImage2D(GL_TEXTURE_2D, 0, alpha ? GL_RGBA : GL_RGB, 0, 0, surface.width, surface.height, 0);
        const GFXPixelFormat copied = alpha ? GFXPixelFormat::RGBA : GFXPixelFormat::RGB;
        if (std::exchange(texture->format, copied) != copied) {
            texture->hasFullMipChain = false; // the smaller levels keep the old format
            SendSampler(name, *texture, texture->sampler);
        }
    } else {
        gl.CopyTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 0, 0, std::min(texture->width, surface.width),
                             std::min(texture->height, surface.height));
    }
    return true;
}

void GLTextures::Destroy(GLuint name)
{
    if (!m_textures.Remove(name))
        return;
    gl.DeleteTextures(1, &name);
    ForgetBindings();
}

void GLTextures::Activate(uint32_t unit)
{
    if (m_activeUnit.Update(unit) && m_capabilities.multiTextureCombine)
        gl.ActiveTexture(GL_TEXTURE0 + unit);
}

void GLTextures::ForgetBindings()
{
    m_activeUnit.Forget();
    m_boundNames = {};
    m_units = {};
}

// Textures are edited between frames too, when the host may have bound its own: nothing remembered is trusted.
void GLTextures::BindForEditing(GLuint name)
{
    m_activeUnit.Forget();
    Activate(0);
    gl.BindTexture(GL_TEXTURE_2D, name);
    m_boundNames[0].Update(name);
    m_units[0].Forget();
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
}

void GLTextures::Rebind(uint32_t unit, const Binding& binding)
{
    // Binding a name that is no texture of ours, such as a render buffer's, would make GL create one.
    Texture* texture = m_textures.Get(binding.name);
    const GLuint name = texture ? binding.name : 0;

    Activate(unit);
    if (m_boundNames[unit].Update(name))
        gl.BindTexture(GL_TEXTURE_2D, name);
    if (texture)
        SendSampler(name, *texture, binding.sampler);
    if (name == binding.name)
        m_units[unit].Update(binding);
    else
        m_units[unit].Forget();
}

// The texture is bound to the active unit.
void GLTextures::SendSampler(GLuint name, Texture& texture, Sampler sampler)
{
    if (!texture.hasFullMipChain || !m_capabilities.mipmapping)
        sampler.mipFilter = MipFilter::None;
    for (TextureAddress* address : {&sampler.addressU, &sampler.addressV})
        if (*address == TextureAddress::Mirror && !m_capabilities.mirroredRepeat)
            *address = TextureAddress::Repeat;
    // Without smaller levels nothing bounds a pixel's footprint. At the horizon, Mesa then takes minutes over a frame.
    const bool anisotropic = m_capabilities.anisotropicFiltering && sampler.mipFilter != MipFilter::None;
    sampler.maxAnisotropy = anisotropic ? std::max(sampler.maxAnisotropy, 1u) : 1;

    const Sampler old = std::exchange(texture.sampler, sampler);
    if (old == sampler)
        return;

    const auto send = [](GLenum parameter, GLint from, GLint to) {
        if (from != to)
            gl.TexParameteri(GL_TEXTURE_2D, parameter, to);
    };
    send(GL_TEXTURE_WRAP_S, ToGL(old.addressU), ToGL(sampler.addressU));
    send(GL_TEXTURE_WRAP_T, ToGL(old.addressV), ToGL(sampler.addressV));
    send(GL_TEXTURE_MAG_FILTER, ToGL(old.filter), ToGL(sampler.filter));
    send(GL_TEXTURE_MIN_FILTER, ToGL(old.filter, old.mipFilter), ToGL(sampler.filter, sampler.mipFilter));
    send(GL_TEXTURE_MAX_ANISOTROPY_EXT, GLint(old.maxAnisotropy), GLint(sampler.maxAnisotropy));

    for (size_t unit = 0; unit < m_units.size(); ++unit)
        if (m_boundNames[unit].Is(name))
            m_units[unit].Forget();
}

} // namespace Corvane::EngineCore
