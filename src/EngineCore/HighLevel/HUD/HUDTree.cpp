#include "EngineCore/HighLevel/HUD/HUDTree.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/HighLevel/Sound/SoundBank.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

// The slots that a component of that kind runs. Its key actions are not among them, nor the other slots of its kind.
std::span<const HUDElementEvent> GetCheckedEvents(HUDElementKind kind)
{
    using enum HUDElementEvent;
    static constexpr HUDElementEvent kEvents[] = {GainFocus, LoseFocus, MouseEnter, MouseLeave, A, B};
    const std::span<const HUDElementEvent> events = kEvents;
    switch (kind) {
    case HUDElementKind::Button:
    case HUDElementKind::Check: return events;
    case HUDElementKind::List: return events.first(5);
    case HUDElementKind::Edit:
    case HUDElementKind::Slider: {
        static constexpr HUDElementEvent kChanged[] = {GainFocus, LoseFocus, MouseEnter, MouseLeave, B};
        return kChanged;
    }
    default: return events.first(4);
    }
}

} // namespace

HUDTree::HUDTree()
{
    UpdateAspectRatio();
}

HUDTree::~HUDTree()
{
    Clear();
}

// Objects

HUDElement* HUDTree::CreateComponent(HUDElementKind kind, const char* tag)
{
    HUDElement* component = m_registry.CreateComponent(*this, kind, tag);
    if (component)
        InsertRoot(*component);
    return component;
}

HUDAction* HUDTree::CreateAction(const char* tag)
{
    return m_registry.CreateAction(*this, tag);
}

HUDTimer* HUDTree::CreateTimer(const char* tag)
{
    return m_registry.CreateTimer(*this, tag);
}

// Every root gets its key anew, in the new order.
void HUDTree::SortRoots()
{
    m_lastBackKey = m_roots.Sort(m_lastBackKey);
}

// Where a component goes so that those of its z-order keep their order: after them.
void HUDTree::InsertRoot(HUDElement& component)
{
    if (!m_roots.IsInOrder())
        SortRoots();
    component.m_sortKey = TakeBackKey();
    m_roots.Insert(component);
}

bool HUDTree::RemoveRoot(HUDElement& component)
{
    if (!m_roots.Holds(component))
        return false;
    m_roots.Remove(component);
    return true;
}

bool HUDTree::IsRoot(const HUDElement& component) const
{
    return m_roots.Holds(component);
}

// Those of the new z-order keep their order, and the component goes after them when it went down, before them when it
// went up, as a stable sort by z-order puts it. Roots out of order are sorted whole, with the component where it
// stands among them.
void HUDTree::MoveToZOrder(HUDElement& component, uint8_t zOrder)
{
    const bool raised = zOrder > component.m_zOrder;
    HUDOrderedList* list = component.m_list;
    if (list == &m_roots && !m_roots.IsInOrder())
        list = nullptr;
    if (list)
        list->Remove(component);
    component.m_zOrder = zOrder;
    component.m_sortKey = raised ? TakeFrontKey() : TakeBackKey();
    if (list)
        list->Insert(component);
    if (!m_roots.IsInOrder())
        SortRoots();
}

bool HUDTree::RemoveFromBack(Array<HUDElement*>& list, const HUDElement* component)
{
    for (uint32_t i = list.GetCount(); i-- > 0;) {
        if (list[i] == component) {
            list.RemoveAt(i);
            return true;
        }
    }
    return false;
}

void HUDTree::DestroyComponent(HUDElement* component)
{
    if (!Owns(component))
        return;
    // One in a container is neither a root nor in an output.
    if (!component->GetParent()) {
        DetachFromOutput(*component);
        RemoveRoot(*component);
    }
    if (std::exchange(component->m_modal, false))
        RemoveFromBack(m_modals, component);
    ForgetComponent(*component);
    // Its destructor leaves its list and destroys its children, last first.
    m_registry.Destroy(*component);
}

void HUDTree::ForgetComponent(const HUDElement& component)
{
    for (HUDElement** reference : {&m_pointer.hovered, &m_pointer.pressed, &m_pointer.captured,
                                   &m_pointer.underCursor.component, &m_focused, &m_notifiedFocus}) {
        if (*reference == &component)
            *reference = nullptr;
    }
}

void HUDTree::DestroyAction(HUDAction* action)
{
    if (!Owns(action))
        return;
    m_actions.Forget(*action);
    m_actionsToStart.Remove(action);
    m_registry.Destroy(*action);
}

void HUDTree::DestroyTimer(HUDTimer* timer)
{
    if (Owns(timer))
        m_registry.Destroy(*timer);
}

void HUDTree::DestroyTemplateInstance(std::string_view prefix)
{
    const auto collect = [&](const auto& objects, auto& list) {
        list.RemoveAll();
        const auto& tags = objects.GetTags();
        for (uint32_t i = 0; i < tags.GetCount(); ++i) {
            const std::string_view tag = tags.GetKeyAt(i);
            if (tag.size() > prefix.size() && tag.starts_with(prefix) && tag[prefix.size()] == '.')
                list.Add(tags.GetAt(i));
        }
    };
    // Handles, for a component may go with its container before its turn comes.
    Array<HUDHandle> components;
    Array<HUDAction*> actions;
    Array<HUDTimer*> timers;
    Array<HUDElement*> found;
    collect(m_registry.GetComponents(), found);
    for (const HUDElement* component : found)
        components.Add(component->GetHandle());
    collect(m_registry.GetActions(), actions);
    collect(m_registry.GetTimers(), timers);
    const HUDRegistry::Batch batch(m_registry);
    for (uint32_t i = components.GetCount(); i-- > 0;)
        DestroyComponent(HUDElement::FromHandle(components[i]));
    for (uint32_t i = actions.GetCount(); i-- > 0;)
        DestroyAction(actions[i]);
    for (uint32_t i = timers.GetCount(); i-- > 0;)
        DestroyTimer(timers[i]);
}

void HUDTree::Clear()
{
    DestroyAllOutputs();
    for (HUDElement* modal : m_modals)
        modal->m_modal = false;
    m_modals.RemoveAll();
    {
        const HUDRegistry::Batch batch(m_registry);
        while (!m_roots.IsEmpty())
            DestroyComponent(m_roots.GetLast());
    }
    m_actions.Clear();
    m_actionsToStart.RemoveAll();
    m_registry.DestroyAllActions();
    m_registry.DestroyAllTimers();
    m_forwarding.Clear();

    m_pointer = {};
    m_focused = m_notifiedFocus = nullptr;
    m_input.buttonsDown = 0;
    m_waveTime = 0.0f;
    m_defaultOnClickAction = m_defaultOnClickedAction = {};
    SetDefaultFont(nullptr);
    SetSoundBank(nullptr);
}

const char* HUDTree::GetComponentTag(const HUDElement& component) const
{
    const String* tag = Owns(&component) ? m_registry.GetComponents().GetTag(component) : nullptr;
    return tag ? tag->CStr() : nullptr;
}

bool HUDTree::CheckValidity() const
{
    bool valid = true;
    const HUDRegistry::Register<HUDTimer>& timers = m_registry.GetTimers();
    for (uint32_t i = 0; i < timers.GetCount(); ++i) {
        if (const HUDTimer& timer = *timers.GetAt(i); timer.HasAction() && !Owns(timer.GetAction())) {
            Log::WarningF(LogCategory::Debug, "Timer %d is referencing an action that has been destroyed", i);
            valid = false;
        }
    }
    const HUDRegistry::Register<HUDElement>& components = m_registry.GetComponents();
    for (uint32_t i = 0; i < components.GetCount(); ++i) {
        const HUDElement& component = *components.GetAt(i);
        for (const HUDElementEvent event : GetCheckedEvents(component.GetType())) {
            if (component.HasLostAction(event)) {
                Log::WarningF(LogCategory::Debug, "Component %d is referencing an action that has been destroyed", i);
                valid = false;
            }
        }
    }
    return valid;
}

// Drawing order

void HUDTree::SortRootElements()
{
    SortRoots();
    for (HUDElement* component : m_roots.Get())
        SortContainerChildren(*component);
}

void HUDTree::SortContainerChildren(HUDElement& container)
{
    if (!container.IsA(HUDElementKind::Container))
        return;
    m_lastBackKey = container.m_children.Sort(m_lastBackKey);
    for (HUDElement* child : container.GetChildren())
        SortContainerChildren(*child);
}

// Focus and modal mode

bool HUDTree::SetFocus(HUDElement* component)
{
    if (!Owns(component)) {
        m_focused = nullptr;
        return true;
    }
    const Flags<HUDElementFlag> needed = {HUDElementFlag::Visible, HUDElementFlag::Active, HUDElementFlag::Focusable};
    if (!component->GetFlags().HasAll(needed))
        return false;
    m_focused = component;
    return true;
}

bool HUDTree::EnterModalMode(HUDElement* component)
{
    if (!Owns(component) || component->m_modal || m_modals.Add(component) == kNoIndex)
        return false;
    component->m_modal = true;
    return true;
}

bool HUDTree::LeaveModalMode(HUDElement* component)
{
    // Only a component found there is looked at: this one may be of another tree.
    if (m_modals.Remove(component))
        component->m_modal = false;
    return true;
}

bool HUDTree::HasFocusedEditComponent() const
{
    const GameFactory* factory = Kernel::GetInstance().GetGameFactory();
    return m_focused && m_focused->IsA(HUDElementKind::Edit) && factory && !factory->GetGames().empty() &&
           factory->GetGames().front()->GetOption(GameOption::AutomaticVirtualKeyboard) != 0;
}

// Settings

void HUDTree::UpdateAspectRatio()
{
    const Kernel& kernel = Kernel::GetInstance();
    const GFXRenderTarget* target = kernel.GetMainRenderTarget();
    if (!target)
        return;
    const float width = target->GetWidth();
    const float height = target->GetHeight();
    const GFXDevice* device = kernel.GetGFXDevice();
    const int16_t rotation = device ? device->GetOptions().screenRotation : 0;
    const bool sideways = rotation == 90 || rotation == -90;
    m_aspectRatio = sideways ? height * Math::InvIfNotNull(width) : width * Math::InvIfNotNull(height);
    m_inverseAspectRatio = Math::InvIfNotNull(m_aspectRatio);
}

void HUDTree::SetDefaultFont(GFXFont* font)
{
    m_defaultFont = font;
}

void HUDTree::SetDefaultOnClickAction(const HUDAction* action)
{
    m_defaultOnClickAction = action ? action->GetHandle() : HUDHandle();
}

void HUDTree::SetDefaultOnClickedAction(const HUDAction* action)
{
    m_defaultOnClickedAction = action ? action->GetHandle() : HUDHandle();
}

HUDAction* HUDTree::GetDefaultOnClickAction() const
{
    HUDAction* action = HUDAction::FromHandle(m_defaultOnClickAction);
    return Owns(action) ? action : nullptr;
}

HUDAction* HUDTree::GetDefaultOnClickedAction() const
{
    HUDAction* action = HUDAction::FromHandle(m_defaultOnClickedAction);
    return Owns(action) ? action : nullptr;
}

void HUDTree::BindEvent(uint32_t type, uint32_t filter, uint32_t destination, std::string_view model)
{
    m_forwarding.Bind(type, filter, destination, model);
}

void HUDTree::SetCursorPosition(const Vector2& position)
{
    INPDevice* device = Kernel::GetInstance().GetINPDevice();
    if (!device || !device->IsInitialized())
        return;
    device->SetMousePosition(position);
    m_input.cursorSetByScript = true;
}

} // namespace Corvane::EngineCore
