// The renderer's HUD stage. Each frame the kernel hands it the trees to draw; before the scene it draws their
// off-screen outputs into their render maps, it tells whether an opaque component hides the whole scene, and after the
// scene it draws the queued texts and then every tree over the frame, in the device's overlay.
//
// Part of the renderer. A tree is held from AddTree to the Draw of a mono frame or to Clear, so that a tree that the
// game lets go of during the frame stays whole until it has been drawn. Main thread only.
#pragma once

#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Core/Text/String.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXOverlay.h"

namespace Corvane::EngineCore {

class GFXDevice;

class RendererHUDManager {
public:
    // A line of text over the whole HUD, drawn once with a shadow.
    struct DrawTextQuery {
        Ref<GFXFont> font;
        String text;
        Vector2 min;
        Vector2 max;
        uint8_t alignment = 0; // 0 centre, 1 left, 2 right, 3 justify
    };

    explicit RendererHUDManager(GFXDevice& device);
    ~RendererHUDManager();
    RendererHUDManager(const RendererHUDManager&) = delete;
    RendererHUDManager& operator=(const RendererHUDManager&) = delete;

    // Once per tree and frame; a null tree is ignored.
    void AddTree(HUDTree* tree);
    std::span<const Ref<HUDTree>> GetTrees() const { return {m_trees.begin(), m_trees.end()}; }
    // For the next Draw. False when memory is exhausted.
    bool AddTextQuery(DrawTextQuery query);

    // A root component that is opaque and covers the whole screen: the scene need not be drawn.
    bool IsScreenCoveredByOpaqueElement() const;
    // Every output of every tree into its render map, cleared to transparent black first. Always true.
    bool RenderOutputs();
    void RenderTreeOutputs(HUDTree& tree);
    // The texts, then the trees, over what the device's frame holds. Releasing ends the HUD's frame; one eye of two
    // keeps everything for the other. Always true.
    bool Draw(bool release);
    // Ends the HUD's frame: lets go of the trees and the texts.
    void Clear();

    // Width over height of the main render target as the user sees it, as of the last Draw.
    float GetAspectRatio() const { return m_aspectRatio; }
    float GetInverseAspectRatio() const { return m_inverseAspectRatio; }
    // The overlay's scale for a frame that a stereo mode squeezes into half of the target.
    float& GetAspectFactor() { return m_aspectFactor; }

private:
    // Where a component is drawn, and what its children inherit.
    struct Placement {
        HUDScreenBox box;
        float aspectScale = 1.0f; // HUDElement::ComputeAspectScale
        float opacity = 1.0f;
    };

    // The colours of one component, their alphas weighted by its opacity.
    struct Colors {
        GFXColor background;
        GFXColor foreground;
        GFXColor border;
        GFXColor shadow;
        bool hasBackground = false;
        bool hasForeground = false;
        bool hasBorder = false;
        bool hasShadow = false;
    };

    void UpdateAspectRatio();
    void DrawTextQueries();
    void DrawElements(std::span<HUDElement* const> elements, const Placement& parent);
    void DrawElement(HUDElement& element, const Placement& parent);
    void DrawContent(HUDElement& element, const Placement& placement, const Vector2& min, const Vector2& max,
                     const Colors& colors);
    // With the component's font and text style.
    static OverlayText MakeText(const HUDElement& element, const Vector2& min, const Vector2& max,
                                std::string_view text);
    void DrawText(OverlayText text, const Colors& colors);
    void DrawShape(const HUDElement& element, const OverlayShape& shape);
    void DrawBorder(const HUDElement& element, const Vector2& min, const Vector2& max, const Colors& colors);
    void DrawSliderThumb(const HUDElement& element, const HUDScreenBox& box, const Colors& colors);
    void DrawCheck(const HUDElement& element, const HUDScreenBox& box, const Vector2& min, const Vector2& max,
                   const Colors& colors, float opacity);
    void DrawList(HUDElement& list, const HUDScreenBox& box, float opacity);

    GFXDevice& m_device;
    Array<DrawTextQuery> m_textQueries;
    Array<Ref<HUDTree>> m_trees;
    float m_aspectRatio = 1.0f;
    float m_inverseAspectRatio = 1.0f;
    float m_aspectFactor = 1.0f;
    Array<char> m_maskedText; // the stars of a secure edit box
};

} // namespace Corvane::EngineCore
