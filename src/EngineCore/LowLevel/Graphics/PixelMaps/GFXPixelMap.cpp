#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"

#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Graphics/Textures/Screenshot.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {
namespace {

using Pixel = GFXPixelMap::Pixel;

constexpr uint8_t kVersion = 1;

std::span<const uint8_t> AsBytes(std::span<const Pixel> pixels)
{
    return {reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size_bytes()};
}

bool HasBlueBeforeRed(GFXPixelFormat format)
{
    using enum GFXPixelFormat;
    return format == BGR || format == BGRA || format == BGRX || format == ABGR || format == XBGR;
}

} // namespace

Ref<Resource> GFXPixelMap::Create()
{
    Ref<GFXPixelMap> map = MakeRef<GFXPixelMap>();
    if (!map)
        Log::Error(LogCategory::None, "Not enougth memory to allocate pixel map.");
    return map;
}

GFXPixelMap::GFXPixelMap() : Resource(kType), m_texture(GetFactory().CreateTemporaryResource<GFXTexture>())
{
    SetSavable(true);
}

GFXPixelMap::~GFXPixelMap() = default;

bool GFXPixelMap::Load()
{
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, kVersion))
        return false;

    uint16_t width = 0;
    uint16_t height = 0;
    file >> m_reserved >> width >> height;
    if (!file.HasOverrun())
        SetSize(width, height);
    return FinishLoad(file);
}

bool GFXPixelMap::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;
    file << m_reserved << m_width << m_height;
    return FinishSave(file);
}

bool GFXPixelMap::SetSize(uint16_t width, uint16_t height)
{
    Pixels pixels;
    if (!m_texture || !m_texture->CreateColor(width, height, GFXTextureUsage::Dynamic) ||
        !pixels.Resize(size_t(width) * height))
        return false;

    m_width = width;
    m_height = height;
    m_pixels = std::move(pixels);
    m_dirty = true;
    m_locked = m_locked && MatchesTexture();
    return true;
}

std::span<const uint8_t> GFXPixelMap::GetPixelBuffer() const
{
    return AsBytes(m_pixels);
}

bool GFXPixelMap::MatchesTexture() const
{
    return m_texture && m_texture->GetFormat() != GFXPixelFormat::None && !m_pixels.IsEmpty() &&
           m_texture->GetWidth() == m_width && m_texture->GetHeight() == m_height;
}

bool GFXPixelMap::Lock()
{
    if (!MatchesTexture())
        return false;
    m_locked = true;
    return true;
}

void GFXPixelMap::Unlock()
{
    if (std::exchange(m_locked, false) && m_dirty && MatchesTexture())
        Upload();
}

void GFXPixelMap::Upload()
{
    const bool swapped = HasBlueBeforeRed(m_texture->GetFormat());
    if (swapped) {
        if (!m_uploadCopy.Resize(m_pixels.GetCount()))
            return;
        std::ranges::transform(m_pixels, m_uploadCopy.begin(), [](Pixel p) { return Pixel{p.b, p.g, p.r, p.a}; });
    }
    m_dirty = !m_texture->UpdateRegion(AsBytes(swapped ? m_uploadCopy : m_pixels));
}

void GFXPixelMap::CopyPixels(std::span<const uint8_t> image, uint16_t width, uint16_t height)
{
    const ImageView source{width, height, GFXPixelFormat::RGBA, image};
    if (!m_locked || !source.IsComplete())
        return;

    // A plug-in may hand back the map's own buffer.
    for (int y = 0; y < std::min(height, m_height); ++y) {
        const std::span<Pixel> row = GetRun({0, y}, std::min(width, m_width));
        std::memmove(row.data(), source.GetRow(y).data(), row.size_bytes());
    }
    m_dirty = true;
}

bool GFXPixelMap::Encode(std::string_view extension, Buffer& output)
{
    if (!Lock())
        return false;
    Unlock();
    const std::optional<Buffer> file = ImageUtils::Encode(GetImage(), extension);
    return file && output.AddData(file->GetBytes());
}

bool GFXPixelMap::SaveToTexture(const String& name)
{
    const String extension = GetImageExtension(name);
    if (!(extension.IsEmpty() || extension == "tga" || extension == "jpg") || !Lock())
        return false;
    Unlock();
    return SaveImageToTexture(GetImage(), name);
}

} // namespace Corvane::EngineCore
