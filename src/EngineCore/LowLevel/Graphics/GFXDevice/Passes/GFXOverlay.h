// The device's 2D mode: shapes and text over the scene, drawn in call order between BeginOverlay and EndOverlay.
// Owned by the device; rendering thread only.
//
// Coordinates run from -1 to 1 across the render area, with y up. In a colour 0x7F is full intensity, so 0x7F7F7FFF
// draws a texture as it is.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/TextLayout.h"

#include <string_view>

namespace Corvane::EngineCore {

class GFXDevice;
class GFXFont;
class GFXTexture;
struct Matrix44;

// Scripts and files see the values of these three.
enum class OverlayBlend : uint8_t { Alpha, Multiply, Add };
enum class TextAlignment : uint8_t { Center, Left, Right, Justify };
enum class TextVerticalAlignment : uint8_t { Center, Top };

inline constexpr GFXColor kOverlayWhite{0x7F7F7FFFu};

struct OverlayShape {
    // Fractions of the width and height that are cut away, together with that part of the texture.
    struct Insets {
        float left = 0;
        float right = 0;
        float top = 0;
        float bottom = 0;
    };

    Vector2 min{-1, -1};
    Vector2 max{1, 1};
    float angle = 0; // radians, about the centre
    bool filled = true;
    GFXColor color = kOverlayWhite;
    OverlayBlend blend = OverlayBlend::Alpha;
    const GFXTexture* texture = nullptr;
    Insets insets{}; // not of an ellipse
    Vector2 uvOffset{};
    Vector2 uvScale{1, 1};
    bool clampU = true;
    bool clampV = true;
    bool linearFiltering = true;
};

struct OverlayText {
    static constexpr uint16_t kNoCursor = 0xFFFF;

    Vector2 min{-1, -1};
    Vector2 max{1, 1};
    float angle = 0; // radians, about the centre
    std::string_view text{};
    bool utf8 = false;
    bool rightToLeft = false;
    GFXFont* font = nullptr; // null for the default font
    GFXColor color = kOverlayWhite;
    OverlayBlend blend = OverlayBlend::Alpha;
    float height = 1; // of a line, as a fraction of the box's
    TextAlignment alignment = TextAlignment::Left;
    TextVerticalAlignment verticalAlignment = TextVerticalAlignment::Top;
    bool fixedWidth = false;
    float characterSpacing = 0;  // in glyph cells
    float lineSpacing = 0;       // a fraction of the box's height
    uint16_t cursor = kNoCursor; // a byte offset in the text
    GFXColor cursorColor = kOverlayWhite;
    float topClip = 0; // fractions of the box's height
    float bottomClip = 0;
    bool mipmapped = false;
};

class GFXOverlay {
public:
    explicit GFXOverlay(GFXDevice& device);
    ~GFXOverlay();

    // Replaces the device's matrices. Unless told not to, the overlay turns with the screen. After a failure nothing
    // may be drawn, and there is nothing to end.
    bool BeginOverlay(bool noRotation = false, float viewportScale = 1);
    void EndOverlay();

    // False when the programs cannot be bound.
    bool DrawOverlayLine(const Vector2& from, const Vector2& to, GFXColor color,
                         OverlayBlend blend = OverlayBlend::Alpha);
    bool DrawOverlayRectangle(const OverlayShape& shape);
    bool DrawOverlayRoundRectangle(const OverlayShape& shape, float cornerRadius);
    bool DrawOverlayEllipse(const OverlayShape& shape);
    // Also false without a usable font.
    bool DrawOverlayText(const OverlayText& text);

    // An overlay of its own that covers the screen. The colour is an ordinary one, with 0xFF for full intensity.
    bool DrawFade(GFXColor color, float opacity);

    void SetDefaultFont(GFXFont* font);
    GFXFont* GetDefaultFont() const { return m_defaultFont.Get(); }

private:
    Matrix44 RotationAboutCenter(const Vector2& min, const Vector2& max, float angle) const;
    void SetModel(const Matrix44& model);
    bool SetColor(GFXColor color);
    void SetBlending(OverlayBlend blend);
    void ApplyOverlayBlendMode(OverlayBlend blend);
    bool SetupShape(const OverlayShape& shape);
    void DrawUnitSquare(const OverlayShape& shape);
    Vector2 GetPixelsPerUnit(const Matrix44& model) const;
    void DrawCursor(const OverlayText& text, const Matrix44& model);

    GFXDevice& m_device;
    Ref<GFXFont> m_defaultFont;
    TextLayout m_textLayout;
    bool m_multiplying = false; // by the blending of the shape being drawn
};

} // namespace Corvane::EngineCore
