#include "EngineCore/HighLevel/HUD/HUDTemplate.h"

#include "EngineCore/HighLevel/HUD/HUDElement.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

namespace Corvane::EngineCore {

namespace {

template <class Desc>
Desc* AddTo(HUDTemplate::Table<Desc>& table, std::string_view tag)
{
    if (tag.empty() || table.Contains(tag))
        return nullptr;
    Owned<Desc> desc = MakeOwned<Desc>();
    Desc* added = desc.get();
    return desc && table.Add(tag, std::move(desc)) ? added : nullptr;
}

} // namespace

HUDTemplate::ElementDesc::ElementDesc() = default;
HUDTemplate::ElementDesc::~ElementDesc() = default;

Ref<Resource> HUDTemplate::Create()
{
    Ref<HUDTemplate> hud = MakeRef<HUDTemplate>();
    if (!hud)
        Log::Error(LogCategory::None, "Not enougth memory to allocate hud template");
    return hud;
}

HUDTemplate::HUDTemplate() : Resource(kType)
{
    SetSavable(true);
}

HUDTemplate::~HUDTemplate() = default;

HUDTemplate::ElementDesc* HUDTemplate::AddElementDesc(std::string_view tag, Kind kind)
{
    ElementDesc* desc = AddTo(m_elements, tag);
    if (desc) {
        desc->kind = kind;
        SetModified(true);
    }
    return desc;
}

HUDTemplate::ActionDesc* HUDTemplate::AddActionDesc(std::string_view tag)
{
    ActionDesc* desc = AddTo(m_actions, tag);
    if (desc)
        SetModified(true);
    return desc;
}

HUDTemplate::TimerDesc* HUDTemplate::AddTimerDesc(std::string_view tag)
{
    TimerDesc* desc = AddTo(m_timers, tag);
    if (desc)
        SetModified(true);
    return desc;
}

// Each entry leaves the table before its children are looked for, so parents that form a cycle end the walk.
void HUDTemplate::RemoveElementDesc(std::string_view tag)
{
    Array<String> parents{String(tag)};
    if (m_elements.Remove(tag))
        SetModified(true);
    while (!parents.IsEmpty()) {
        const String parent = parents.GetLast();
        parents.RemoveLast();
        for (uint32_t index = 0; index < m_elements.GetCount();) {
            if (m_elements.GetAt(index)->parentTag != parent) {
                ++index;
                continue;
            }
            parents.Add(m_elements.GetKeyAt(index));
            m_elements.RemoveAt(index);
            SetModified(true);
        }
    }
}

void HUDTemplate::RemoveActionDesc(std::string_view tag)
{
    if (m_actions.Remove(tag))
        SetModified(true);
}

void HUDTemplate::RemoveTimerDesc(std::string_view tag)
{
    if (m_timers.Remove(tag))
        SetModified(true);
}

void HUDTemplate::RemoveAllElementDescs()
{
    if (!m_elements.IsEmpty())
        SetModified(true);
    m_elements.RemoveAll();
}

void HUDTemplate::RemoveAllActionDescs()
{
    if (!m_actions.IsEmpty())
        SetModified(true);
    m_actions.RemoveAll();
}

void HUDTemplate::RemoveAllTimerDescs()
{
    if (!m_timers.IsEmpty())
        SetModified(true);
    m_timers.RemoveAll();
}

void HUDTemplate::SetInitialActionTag(std::string_view tag)
{
    m_initialActionTag = tag;
    SetModified(true);
}

bool HUDTemplate::GetReferencedResources(ResourceSearch& search) const
{
    bool added = false;
    for (const Owned<ElementDesc>& desc : m_elements.GetValues()) {
        const Resource* references[] = {
            desc->backgroundImage.Get(),
            desc->font.Get(),
            desc->checkedIcon.Get(),
            desc->uncheckedIcon.Get(),
            desc->movie.Get(),
            desc->renderMap.Get(),
            desc->pixelMap.Get(),
            desc->listRowsBackgroundImage.Get(),
            desc->listSelectedRowBackgroundImage.Get(),
            desc->scrollBarBottomArrowImage.Get(),
            desc->scrollBarTopArrowImage.Get(),
            desc->scrollBarBackgroundBottomImage.Get(),
            desc->scrollBarBackgroundMiddleImage.Get(),
            desc->scrollBarBackgroundTopImage.Get(),
            desc->scrollBarThumbBottomImage.Get(),
            desc->scrollBarThumbMiddleImage.Get(),
            desc->scrollBarThumbTopImage.Get(),
            desc->sliderThumbImage.Get(),
        };
        for (const Resource* reference : references)
            added |= search.Visit(reference);
    }
    return added;
}

} // namespace Corvane::EngineCore
