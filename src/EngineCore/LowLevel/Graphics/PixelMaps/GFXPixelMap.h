// A canvas in main memory with a texture that shows it. Drawing happens between Lock and Unlock, which uploads the
// result; outside them it does nothing. Made by the resource factory. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Images/Image.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class Buffer;
class GFXTexture;

class GFXPixelMap final : public Resource {
public:
    static constexpr Type kType = Type::PixelMap;

    // Scripts see the values of both, and may set any other, with which nothing is drawn.
    enum class PaintMode : uint8_t { None, Solid, Brush };
    enum class BlendMode : uint8_t {
        Decal, // mixes the colours by the incoming alpha, and keeps the map's alpha
        Replace,
        Modulate,
        Add,
        DecalGatherAlpha,
        DecalEraseAlpha,
    };

    // In the byte order of an RGBA image, which is not that of a GFXColor.
    struct Pixel {
        uint8_t r = 0;
        uint8_t g = 0;
        uint8_t b = 0;
        uint8_t a = 0;

        static constexpr Pixel From(GFXColor color) { return {color.GetR(), color.GetG(), color.GetB(), color.GetA()}; }
        constexpr GFXColor ToColor() const { return GFXColor::FromBytes(r, g, b, a); }
    };
    using Pixels = Array<Pixel, MemoryTag::Textures>;

    struct Brush {
        uint16_t width = 0;
        uint16_t height = 0;
        // The pixel that is put on the drawing point.
        uint16_t originX = 0;
        uint16_t originY = 0;
        Pixels pixels;
    };

    // The factory's creator.
    static Ref<Resource> Create();
    GFXPixelMap();
    ~GFXPixelMap() override;

    // The file holds the size, not the pixels.
    [[nodiscard]] bool Load() override;
    [[nodiscard]] bool Reload() override { return Load(); }
    [[nodiscard]] bool Save() override;

    // Clears the map to transparent black. A size that the device cannot take changes nothing.
    bool SetSize(uint16_t width, uint16_t height);
    uint16_t GetWidth() const { return m_width; }
    uint16_t GetHeight() const { return m_height; }
    GFXTexture* GetTexture() const { return m_texture.Get(); }
    // RGBA, row by row from y = 0.
    std::span<const uint8_t> GetPixelBuffer() const;

    // Fails unless the texture has the map's size.
    bool Lock();
    void Unlock();
    bool IsLocked() const { return m_locked; }

    // Whole images, in RGBA. One that is shorter than its size says is ignored.
    void SetPixels(std::span<const uint8_t> image) { CopyPixels(image, m_width, m_height); }
    // To the corner at (0, 0), as far as it fits.
    void CopyPixels(std::span<const uint8_t> image, uint16_t width, uint16_t height);

    // Image files, with y = 0 as their bottom row. Each of these uploads the map and leaves it unlocked.
    bool EncodeTGA(Buffer& output) { return Encode("tga", output); }
    bool EncodeJPG(Buffer& output) { return Encode("jpg", output); }
    // A TGA or JPEG file for the download cache; see SaveImageToTexture.
    [[nodiscard]] bool SaveToTexture(const String& name);

    // Brushes. A pointer to one lasts until another is created or destroyed.

    // Replaces any brush of that name with a transparent one.
    Brush* CreateBrush(std::string_view name, uint16_t width, uint16_t height);
    bool CreateBrushFromRectangle(std::string_view name, uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
    // Reads the texture's file. Its rows are in the order in which a texture would have them.
    bool CreateBrushFromTexture(std::string_view name, std::string_view textureName);
    bool DestroyBrush(std::string_view name) { return m_brushes.Remove(name); }
    const Brush* GetBrush(std::string_view name) const { return m_brushes.Get(name); }
    uint32_t GetBrushCount() const { return m_brushes.GetCount(); }
    Brush* SetBrushOrigin(std::string_view name, uint16_t x, uint16_t y);

    // Drawing. A colour also tints its brush.

    void SetPenMode(PaintMode mode) { m_pen.mode = mode; }
    void SetPenColor(GFXColor color) { m_pen.color = color; }
    void SetPenBrush(std::string_view name) { m_pen.brush = name; }
    void SetFillMode(PaintMode mode) { m_fill.mode = mode; }
    void SetFillColor(GFXColor color) { m_fill.color = color; }
    void SetFillBrush(std::string_view name) { m_fill.brush = name; }
    void SetBlendMode(BlendMode mode) { m_blendMode = mode; }

    // Outside the map nothing is stored, and transparent black is read. Reading needs no lock.
    void SetPixel(uint16_t x, uint16_t y, GFXColor color);
    GFXColor GetPixel(uint16_t x, uint16_t y) const;

    // Points outside the map land on its edge. A solid point is stored without blending.
    void DrawPoint(uint16_t x, uint16_t y);
    void DrawLine(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);
    // The fill, edges included, then the outline.
    void DrawRectangle(uint16_t x1, uint16_t y1, uint16_t x2, uint16_t y2);

private:
    struct Paint {
        PaintMode mode;
        GFXColor color = GFXColor::White();
        String brush = {};
    };

    struct Point {
        int x;
        int y;
    };

    // All four sides belong to it.
    struct Rectangle {
        int left;
        int top;
        int right;
        int bottom;

        int GetWidth() const { return right - left + 1; }
    };

    bool MatchesTexture() const;
    void Upload();
    ImageView GetImage() const { return {m_width, m_height, GFXPixelFormat::RGBA, GetPixelBuffer()}; }
    bool Encode(std::string_view extension, Buffer& output);

    Point Clamp(int x, int y) const { return {std::clamp(x, 0, m_width - 1), std::clamp(y, 0, m_height - 1)}; }
    Rectangle ClampRectangle(int x1, int y1, int x2, int y2) const;
    std::span<Pixel> GetRun(Point start, int length);
    const Brush* FindBrush(const Paint& paint) const;

    void WritePixel(Point point, GFXColor color);
    void DrawSolidPoint(Point point);
    void DrawSolidLine(Point from, Point to);
    void DrawBrushPoint(Point point);
    void DrawBrushLine(Point from, Point to);
    void DrawBrush(Point point, const Brush& brush);
    void FillSolid(const Rectangle& area, GFXColor color);
    void FillWithBrush(const Rectangle& area);
    void DrawOutline(const Rectangle& area);

    uint32_t m_reserved = 0;
    uint16_t m_width = 0;
    uint16_t m_height = 0;
    Ref<GFXTexture> m_texture;
    Pixels m_pixels;
    Pixels m_uploadCopy; // for textures that store blue first
    bool m_locked = false;
    bool m_dirty = false; // an upload always sends the whole map

    Paint m_pen{PaintMode::Solid};
    Paint m_fill{PaintMode::None};
    BlendMode m_blendMode = BlendMode::Decal;
    StringHashTable<Brush> m_brushes;
};

} // namespace Corvane::EngineCore
