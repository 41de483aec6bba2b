#include "EngineCore/HighLevel/Rendering/RendererEffectManager.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"

namespace Corvane::EngineCore {

namespace {

// Each bar covers a tenth of the screen.
constexpr float kBarEdge = 0.8f;

void DrawScreenBars(GFXOverlay& overlay, RendererEffectManager::BarsMode mode)
{
    if (!overlay.BeginOverlay())
        return;

    const auto drawBar = [&](Vector2 min, Vector2 max) {
        overlay.DrawOverlayRectangle({.min = min, .max = max, .color = GFXColor::Black()});
    };
    if (mode == RendererEffectManager::BarsMode::TopAndBottom) {
        drawBar({-1, kBarEdge}, {1, 1});
        drawBar({-1, -1}, {1, -kBarEdge});
    } else if (mode == RendererEffectManager::BarsMode::LeftAndRight) {
        drawBar({-1, -1}, {-kBarEdge, 1});
        drawBar({kBarEdge, -1}, {1, 1});
    }
    overlay.EndOverlay();
}

} // namespace

void RendererEffectManager::Draw(GFXDevice& device) const
{
    if (barsMode != BarsMode::None)
        DrawScreenBars(device.GetOverlay(), barsMode);
    if (mode == Mode::Fade)
        device.GetOverlay().DrawFade(fadeColour, fadeOpacity);
}

} // namespace Corvane::EngineCore
