#include "EngineCore/HighLevel/HUD/HUDElement.h"

#include "EngineCore/HighLevel/HUD/HUDAction.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Video/VIDDevice.h"
#include "EngineCore/LowLevel/Web/WEBBrowser.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

constexpr Flags<HUDElementFlag> kActiveFocusable = {HUDElementFlag::Active, HUDElementFlag::Focusable};
constexpr uint16_t kWebViewSize = 512; // pixels
constexpr std::string_view kWebViewAddress = "about:blank";

} // namespace

HUDElement::HUDElement(HUDTree& tree) : m_tree(tree) {}

HUDElement* HUDElement::FromHandle(HUDHandle handle)
{
    return handle.kind == TokenKind::HUDComponent
               ? static_cast<HUDElement*>(Token::Resolve(handle.token, TokenKind::HUDComponent))
               : nullptr;
}

HUDElement::~HUDElement()
{
    if (m_list)
        m_list->Remove(*this);
    ReleaseKind();
    while (!m_children.IsEmpty())
        GetTree().DestroyComponent(m_children.GetLast());
}

void HUDElement::ReleaseKind()
{
    switch (m_kind) {
    case HUDElementKind::VideoCapture:
        if (VIDDevice* video = Kernel::GetInstance().GetVIDDevice(); video && m_holdsCapture)
            video->RemoveCaptureTextureUser();
        m_holdsCapture = false;
        break;
    case HUDElementKind::List:
        ListRemoveAllItems();
        m_columns.RemoveAll();
        break;
    case HUDElementKind::WebView:
        if (m_webViewID != WEBBrowser::kNoView) {
            if (WEBBrowser* browser = Kernel::GetInstance().GetWEBBrowser())
                browser->DestroyView(m_webViewID);
            m_webViewID = WEBBrowser::kNoView;
        }
        break;
    default: break;
    }
}

void HUDElement::SetType(HUDElementKind kind)
{
    ReleaseKind();
    m_kind = kind;
    switch (kind) {
    case HUDElementKind::Container: m_flags.Set(HUDElementFlag::Active); break;
    case HUDElementKind::Button:
    case HUDElementKind::Edit:
    case HUDElementKind::Slider:
    case HUDElementKind::Check: m_flags.Set(kActiveFocusable); break;
    case HUDElementKind::List:
        m_flags.Set(kActiveFocusable);
        ListAddColumn();
        break;
    case HUDElementKind::VideoCapture:
        if (VIDDevice* video = Kernel::GetInstance().GetVIDDevice())
            m_holdsCapture = video->AddCaptureTextureUser();
        break;
    case HUDElementKind::WebView:
        if (WEBBrowser* browser = Kernel::GetInstance().GetWEBBrowser();
            browser && browser->CreateView(kWebViewSize, kWebViewSize, m_webViewID))
            browser->OpenURL(m_webViewID, kWebViewAddress);
        break;
    default: break;
    }
}

// Common setters

void HUDElement::LeaveFocus()
{
    if (GetTree().GetFocusedElement() == this)
        GetTree().SetFocus(nullptr);
}

void HUDElement::SetVisible(bool visible)
{
    m_flags.Set(HUDElementFlag::Visible, visible);
    if (!visible)
        LeaveFocus();
}

void HUDElement::SetActive(bool active)
{
    m_flags.Set(HUDElementFlag::Active, active);
    if (!active)
        LeaveFocus();
}

void HUDElement::SetSize(const Vector2& size)
{
    if (size == m_size)
        return;
    m_size = size;
    if (size == Vector2())
        LeaveFocus();
}

void HUDElement::SetOpacity(uint8_t opacity)
{
    m_opacity = opacity;
    if (opacity == 0)
        LeaveFocus();
}

// The component moves alone within its list; roots left out of order when a component came back from an output are
// put in order too.
void HUDElement::SetZOrder(uint8_t zOrder)
{
    if (zOrder != m_zOrder)
        GetTree().MoveToZOrder(*this, zOrder);
}

void HUDElement::SetContainer(HUDElement& child)
{
    if (!IsA(HUDElementKind::Container)) {
        Log::Warning(LogCategory::None, "Trying to add a child to an element that is not a container");
        return;
    }
    // Nothing may hold itself, or a component of another tree.
    for (const HUDElement* ancestor = this; ancestor; ancestor = ancestor->m_parent) {
        if (ancestor == &child)
            return;
    }
    HUDTree& tree = GetTree();
    if (!tree.Owns(&child) || child.m_parent == this)
        return;
    if (child.m_parent)
        child.m_parent->RemoveChild(child);
    tree.DetachFromOutput(child);
    tree.RemoveRoot(child);
    child.m_parent = this;
    child.m_sortKey = tree.TakeBackKey();
    m_children.Insert(child);
}

void HUDElement::RemoveChild(HUDElement& child)
{
    if (!IsA(HUDElementKind::Container)) {
        Log::Warning(LogCategory::None, "Trying to add a child to an element that is not a container");
        return;
    }
    if (!m_children.Holds(child))
        return;
    m_children.Remove(child);
    child.m_parent = nullptr;
    GetTree().InsertRoot(child);
}

// Actions and resources

HUDAction* HUDElement::GetAction(HUDElementEvent event) const
{
    HUDAction* action = HUDAction::FromHandle(m_actions[ToUnderlying(event)]);
    return action && action->GetOwner() == &m_tree ? action : nullptr;
}

void HUDElement::SetAction(HUDElementEvent event, const HUDAction* action)
{
    m_actions[ToUnderlying(event)] = action ? action->GetHandle() : HUDHandle();
}

bool HUDElement::HasLostAction(HUDElementEvent event) const
{
    return !m_actions[ToUnderlying(event)].IsEmpty() && !GetAction(event);
}

GFXTexture* HUDElement::WebGetTexture() const
{
    const WEBBrowser* browser = Kernel::GetInstance().GetWEBBrowser();
    return browser && m_webViewID != WEBBrowser::kNoView ? browser->GetViewTexture(m_webViewID) : nullptr;
}

void HUDElement::SetImage(HUDElementImage image, GFXTexture* texture)
{
    m_images[ToUnderlying(image)] = texture;
}

void HUDElement::SetFont(GFXFont* font)
{
    m_font = font;
}

void HUDElement::RenderMapSetRenderMap(GFXRenderMap* renderMap)
{
    m_renderMap = renderMap;
}

void HUDElement::PixelMapSetPixelMap(GFXPixelMap* pixelMap)
{
    m_pixelMap = pixelMap;
}

void HUDElement::MovieSetClip(MOVMovie* movie)
{
    m_movie = movie;
}

void HUDElement::SetOpacityWaveModifier(WaveType type, float base, float amplitude, float phase, float frequency)
{
    if (!m_opacityWave && !(m_opacityWave = MakeOwned<WaveFunction>()))
        return;
    *m_opacityWave = {type, base, amplitude, phase, frequency};
}

// Texts

void HUDElement::SetText(std::string_view text)
{
    if (m_text == text)
        return;
    m_text = text;
    m_caret = uint16_t(std::min<uint32_t>(m_caret, m_text.GetCharCount()));
}

uint32_t HUDElement::GetTextTotalLineCount() const
{
    if (!m_font || m_text.IsEmpty())
        return 0;
    const HUDTree& tree = GetTree();
    const HUDScreenBox box = ComputeScreenBox(tree.GetInverseAspectRatio());
    // The glyphs of a dynamic font have no widths until they are rendered.
    m_font->PrepareGlyphs(m_text.View(), IsUTF8());
    Array<uint16_t> codes;
    if (codes.AddEmpty(GFXFont::GetCodeCapacity(m_text.GetCharCount())) == kNoIndex)
        return 0;
    uint32_t count = 0;
    uint16_t caret = GFXFont::kNoCaret;
    if (!m_font->ConvertString({codes.begin(), codes.end()}, count, m_text.View(), caret, IsUTF8()))
        return 0;
    const GFXFont::Spacing spacing = {m_textStyle.textCase == 1, m_textStyle.letterSpacing};
    const GFXFont::WrapBox wrap = {box.halfSize.x * Math::InvIfNotNull(box.halfSize.y) * tree.GetAspectRatio(),
                                   m_textStyle.height, m_textStyle.lineSpacing};
    return 1 + m_font->BreakLines({codes.begin(), codes.end()}, count, spacing, wrap, caret).breakCount;
}

} // namespace Corvane::EngineCore
