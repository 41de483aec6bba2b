#include "EngineCore/HighLevel/HUD/HUDCommandText.h"
#include "EngineCore/HighLevel/HUD/HUDTemplate.h"
#include "EngineCore/HighLevel/HUD/HUDTree.h"

#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

using Desc = HUDTemplate::ElementDesc;
using Kind = HUDTemplate::Kind;

// The template's flag bits.
constexpr uint32_t kVisible = 0x1;
constexpr uint32_t kActive = 0x2;
constexpr uint32_t kAspectInvariant = 0x8;
constexpr uint8_t kSecureEdit = 0x1;
enum ListFlag : uint8_t {
    kSingleSelection = 0x1,
    kSmoothScrolling = 0x2,
    kSelectionDisabled = 0x4,
    kMouseWheel = 0x8,
    kTogglingDisabled = 0x10,
    kFingerScrolling = 0x20,
};

// The names of one instance: the prefix, a dot, and the tag inside the template.
class InstanceTags {
public:
    explicit InstanceTags(std::string_view prefix) : m_head(String(prefix) + ".") {}
    const char* operator()(std::string_view tag)
    {
        m_tag = m_head + tag;
        return m_tag.CStr();
    }
    // What the tree keeps of the last tag: its text in the object's entry and in the tag table. The prefix is the
    // script's, so that the tags count against the scripts' memory bound.
    size_t GetLastBytes() const { return 2 * size_t(m_tag.GetLength()); }

private:
    String m_head;
    String m_tag;
};

void ApplyTextStyle(HUDElement& component, const Desc& desc)
{
    HUDElement::TextStyle& style = component.GetTextStyle();
    style.height = desc.textHeight;
    style.letterSpacing = desc.textLetterSpacing;
    style.lineSpacing = desc.textLineSpacing;
    style.alignH = desc.textAlignmentHorizontal;
    style.alignV = desc.textAlignmentVertical;
    style.textCase = desc.textCase;
    style.encoding = desc.textEncoding;
    style.direction = desc.textDirection;
}

// A list's record has no alignments, which stay as a new description has them.
void ApplyList(HUDElement& list, const Desc& desc)
{
    ApplyTextStyle(list, desc);
    list.GetTextStyle().listLeftMargin = desc.listTextLeftMargin;
    list.GetTextStyle().listRightMargin = desc.listTextRightMargin;
    list.SetFont(desc.font.Get());
    list.ListEnableMouseWheelHandling(desc.listFlags & kMouseWheel);
    list.ListEnableSingleSelection(desc.listFlags & kSingleSelection);
    list.ListEnableSmoothScrolling(desc.listFlags & kSmoothScrolling);
    list.ListEnableFingerScrolling(desc.listFlags & kFingerScrolling);
    list.ListEnableSelection(!(desc.listFlags & kSelectionDisabled));
    list.ListEnableSingleSelectionToggling(!(desc.listFlags & kTogglingDisabled));

    HUDElement::ListStyle& style = list.GetListStyle();
    style.rowHeight = desc.listRowHeight;
    style.scrollBarWidth = desc.listScrollBarWidth;
    style.scrollBarArrowHeight = desc.listScrollBarArrowHeight;
    list.SetImage(HUDElementImage::ListRows, desc.listRowsBackgroundImage.Get());
    list.SetImage(HUDElementImage::ListSelectedRow, desc.listSelectedRowBackgroundImage.Get());
    style.evenRowsColor = desc.listEvenRowsBackgroundColor;
    style.oddRowsColor = desc.listOddRowsBackgroundColor;
    style.selectedRowColor = desc.listSelectedRowBackgroundColor;
    style.selectedTextColor = desc.listSelectedRowTextColor;
    style.scrollBarBackgroundColor = desc.scrollBarBackgroundColor;
    style.scrollBarForegroundColor = desc.scrollBarForegroundColor;
    style.scrollBarArrowColor = desc.scrollBarArrowColor;
    const std::pair<HUDElementImage, const Ref<GFXTexture>&> images[] = {
        {HUDElementImage::ScrollArrowTop, desc.scrollBarTopArrowImage},
        {HUDElementImage::ScrollArrowBottom, desc.scrollBarBottomArrowImage},
        {HUDElementImage::ScrollTrackTop, desc.scrollBarBackgroundTopImage},
        {HUDElementImage::ScrollTrackMiddle, desc.scrollBarBackgroundMiddleImage},
        {HUDElementImage::ScrollTrackBottom, desc.scrollBarBackgroundBottomImage},
        {HUDElementImage::ScrollThumbTop, desc.scrollBarThumbTopImage},
        {HUDElementImage::ScrollThumbMiddle, desc.scrollBarThumbMiddleImage},
        {HUDElementImage::ScrollThumbBottom, desc.scrollBarThumbBottomImage},
    };
    for (const auto& [image, texture] : images)
        list.SetImage(image, texture.Get());
}

void ApplyKind(HUDElement& component, const Desc& desc)
{
    switch (desc.kind) {
    case Kind::Label:
    case Kind::Button:
        component.SetText(desc.text);
        ApplyTextStyle(component, desc);
        component.SetFont(desc.font.Get());
        break;
    case Kind::Edit:
        component.EditSetSecure(desc.editFlags & kSecureEdit);
        component.EditSetText(desc.text);
        ApplyTextStyle(component, desc);
        component.EditSetFont(desc.font.Get());
        break;
    case Kind::Check:
        // Its flags are kept in the template, and applied nowhere.
        component.CheckSetText(desc.text);
        ApplyTextStyle(component, desc);
        component.CheckSetIconChecked(desc.checkedIcon.Get());
        component.CheckSetIconUnchecked(desc.uncheckedIcon.Get());
        component.SetFont(desc.font.Get());
        break;
    case Kind::List: ApplyList(component, desc); break;
    case Kind::Progress:
        component.GetLook().progressValue = desc.progressValue;
        component.GetLook().progressType = desc.progressType;
        break;
    case Kind::Slider: {
        component.GetLook().progressType = desc.sliderType;
        const int16_t lowered = std::min(desc.sliderValue, desc.sliderMaximum);
        component.SliderSetRange(desc.sliderMinimum, desc.sliderMaximum);
        component.SliderSetValue(std::max(lowered, desc.sliderMinimum));
        component.SliderSetThumbImage(desc.sliderThumbImage.Get());
        break;
    }
    case Kind::Movie: component.MovieSetClip(static_cast<MOVMovie*>(desc.movie.Get())); break;
    case Kind::RenderMap: component.RenderMapSetRenderMap(desc.renderMap.Get()); break;
    case Kind::PixelMap: component.PixelMapSetPixelMap(desc.pixelMap.Get()); break;
    case Kind::None:
    case Kind::Container:
    case Kind::Picture:
    case Kind::VideoCapture:
    case Kind::WebView: break;
    }
}

void Apply(HUDElement& component, const Desc& desc)
{
    HUDElement::Look& look = component.GetLook();
    look.origin = HUDOrigin(desc.origin);
    look.position = desc.position;
    look.rotation = desc.rotation;
    component.SetSize(desc.size);
    component.SetVisible(desc.flags & kVisible);
    component.SetActive(desc.flags & kActive);
    component.SetAspectInvariant(desc.flags & kAspectInvariant);
    for (const HUDElementFlag flag :
         {HUDElementFlag::TextAntialiasing, HUDElementFlag::IgnoredByMouse, HUDElementFlag::AdjustedToNearestPixels})
        component.SetFlag(flag, desc.flags & ToUnderlying(flag));
    component.SetOpacity(desc.opacity);
    look.imageUVOffset = desc.backgroundImageUVOffset;
    look.imageUVScale = desc.backgroundImageUVScale;
    look.addressingU = desc.backgroundImageAddressingU;
    look.addressingV = desc.backgroundImageAddressingV;
    component.SetBackgroundImage(desc.backgroundImage.Get());
    look.backgroundColor = desc.backgroundColor;
    look.foregroundColor = desc.foregroundColor;
    look.borderColor = desc.borderColor;
    look.fillMode = desc.fillMode;
    look.blendMode = desc.blendMode;
    look.shapeType = desc.shapeType;
    look.cornerRadius = desc.cornerRadius;
    component.SetZOrder(desc.zOrder);
    ApplyKind(component, desc);
}

// What the command texts name, by the tags of the instance.
struct Resolver {
    HUDTree& tree;
    InstanceTags& tags;

    static HUDHandle Resolve(HUDTextArgumentKind kind, std::string_view tag, void* userData)
    {
        auto& [tree, tags] = *static_cast<Resolver*>(userData);
        const char* name = tags(tag);
        switch (kind) {
        case HUDTextArgumentKind::Component:
            if (const HUDElement* component = tree.GetElementFromTag(name))
                return component->GetHandle();
            break;
        case HUDTextArgumentKind::Timer:
            if (const HUDTimer* timer = tree.GetTimerFromTag(name))
                return timer->GetHandle();
            break;
        default:
            if (const HUDAction* action = tree.GetActionFromTag(name))
                return action->GetHandle();
            break;
        }
        return {};
    }
};

} // namespace

bool HUDTree::CreateFromTemplate(const HUDTemplate* hudTemplate, const char* prefix)
{
    if (!hudTemplate || !prefix)
        return false;
    InstanceTags tags(prefix);
    const auto& elements = hudTemplate->GetElementDescs();
    const auto& actions = hudTemplate->GetActionDescs();
    const auto& timers = hudTemplate->GetTimerDescs();

    for (uint32_t i = 0; i < elements.GetCount(); ++i) {
        const Desc& desc = *elements.GetAt(i);
        if (HUDElement* component = CreateComponent(HUDElementKind(desc.kind), tags(elements.GetKeyAt(i)))) {
            component->CountTag(tags.GetLastBytes());
            Apply(*component, desc);
        }
    }
    for (uint32_t i = 0; i < elements.GetCount(); ++i) {
        if (const String& parentTag = elements.GetAt(i)->parentTag; !parentTag.IsEmpty()) {
            HUDElement* parent = GetElementFromTag(tags(parentTag));
            HUDElement* child = GetElementFromTag(tags(elements.GetKeyAt(i)));
            if (parent && child)
                parent->SetContainer(*child);
        }
    }
    for (uint32_t i = 0; i < timers.GetCount(); ++i) {
        if (HUDTimer* timer = CreateTimer(tags(timers.GetKeyAt(i)))) {
            timer->CountTag(tags.GetLastBytes());
            timer->SetTickTime(float(timers.GetAt(i)->tickTimeMs) * 0.001f);
        }
    }
    // Only the actions made here are given programs: those that held the tags already keep theirs.
    // Without the room to list them, they are made without programs.
    Array<HUDAction*> created;
    const bool listed = created.Reserve(actions.GetCount());
    for (uint32_t i = 0; i < actions.GetCount(); ++i) {
        HUDAction* action = CreateAction(tags(actions.GetKeyAt(i)));
        if (action)
            action->CountTag(tags.GetLastBytes());
        if (listed)
            created.Add(action);
    }

    Resolver resolver{*this, tags};
    const HUDTagResolver resolve(Resolver::Resolve, &resolver);
    for (uint32_t i = 0; i < created.GetCount(); ++i) {
        if (HUDAction* action = created[i]) {
            for (const String& text : actions.GetAt(i)->commands)
                CompileHUDCommandText(text, *action, resolve);
        }
    }

    const auto link = [&](HUDElement& component, HUDElementEvent event, const String& tag) {
        if (!tag.IsEmpty())
            component.SetAction(event, GetActionFromTag(tags(tag)));
    };
    for (uint32_t i = 0; i < elements.GetCount(); ++i) {
        const Desc& desc = *elements.GetAt(i);
        HUDElement* component = GetElementFromTag(tags(elements.GetKeyAt(i)));
        if (!component)
            continue;
        link(*component, HUDElementEvent::GainFocus, desc.onGainFocusAction);
        link(*component, HUDElementEvent::LoseFocus, desc.onLoseFocusAction);
        link(*component, HUDElementEvent::MouseEnter, desc.onMouseEnterAction);
        link(*component, HUDElementEvent::MouseLeave, desc.onMouseLeaveAction);
        // By the kind of the component, which may have held the tag before, with a kind of its own.
        const auto is = [&](std::initializer_list<HUDElementKind> kinds) {
            return std::ranges::find(kinds, component->GetType()) != kinds.end();
        };
        const bool hasA = is({HUDElementKind::Button, HUDElementKind::Check, HUDElementKind::List});
        const bool hasB =
            is({HUDElementKind::Button, HUDElementKind::Check, HUDElementKind::Edit, HUDElementKind::Slider});
        if (hasA)
            link(*component, HUDElementEvent::A, desc.kindActionA);
        if (hasB)
            link(*component, HUDElementEvent::B, desc.kindActionB);
    }
    for (uint32_t i = 0; i < timers.GetCount(); ++i) {
        if (HUDTimer* timer = GetTimerFromTag(tags(timers.GetKeyAt(i)))) {
            const String& action = timers.GetAt(i)->onTickAction;
            timer->SetAction(action.IsEmpty() ? nullptr : GetActionFromTag(tags(action)));
        }
    }
    if (!hudTemplate->GetInitialActionTag().IsEmpty())
        CallActionByTag(tags(hudTemplate->GetInitialActionTag()));
    return true;
}

} // namespace Corvane::EngineCore
