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

// Stable, in place and without allocating: each component goes after those before it of its z-order or lower. A list
// is mostly in order already, so that little moves, and a component that already stands after its predecessor is
// passed over without a search.
void SortByZOrder(Array<HUDElement*>& list)
{
    HUDElement** const first = list.begin();
    for (HUDElement** next = first; next != list.end(); ++next) {
        if (next == first || next[-1]->GetZOrder() <= (*next)->GetZOrder())
            continue;
        HUDElement** place = std::upper_bound(first, next, *next, [](const HUDElement* a, const HUDElement* b) {
            return a->GetZOrder() < b->GetZOrder();
        });
        std::rotate(place, next, next + 1);
    }
}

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

// The z-order above a key that runs both ways from the middle of the lower bits.
uint64_t HUDTree::GetSortKey(const HUDElement& component)
{
    constexpr int kKeyBits = 56;
    constexpr uint64_t kKeyMask = (uint64_t(1) << kKeyBits) - 1;
    const uint64_t key = uint64_t(component.m_sortKey) + (uint64_t(1) << (kKeyBits - 1));
    return uint64_t(component.m_zOrder) << kKeyBits | (key & kKeyMask);
}

uint32_t HUDTree::FindInOrder(const Array<HUDElement*>& list, const HUDElement& component)
{
    const uint64_t key = GetSortKey(component);
    const auto found = std::ranges::lower_bound(list, key, {}, [](const HUDElement* c) { return GetSortKey(*c); });
    return found != list.end() && *found == &component ? uint32_t(found - list.begin()) : kNoIndex;
}

void HUDTree::InsertInOrder(Array<HUDElement*>& list, HUDElement& component)
{
    const uint64_t key = GetSortKey(component);
    const auto place = std::ranges::upper_bound(list, key, {}, [](const HUDElement* c) { return GetSortKey(*c); });
    list.InsertAt(uint32_t(place - list.begin()), &component);
}

// Every root gets its key anew, in the new order.
void HUDTree::SortRoots()
{
    m_rootsUnsorted = false;
    Array<HUDElement*>& roots = m_roots.GetItems();
    SortByZOrder(roots);
    for (uint32_t i = 0; i < roots.GetCount(); ++i) {
        roots[i]->m_sortKey = TakeBackKey();
        m_roots.SetKeyAt(i, GetSortKey(*roots[i]));
    }
}

// Where a component goes so that those of its z-order keep their order: after them.
void HUDTree::InsertRoot(HUDElement& component)
{
    if (m_rootsUnsorted)
        SortRoots();
    component.m_sortKey = TakeBackKey();
    m_roots.InsertByKey(&component, GetSortKey(component));
}

bool HUDTree::RemoveRoot(HUDElement& component)
{
    if (m_rootsUnsorted)
        return m_roots.RemoveFromBack(&component);
    const uint32_t index = m_roots.FindByKey(&component, GetSortKey(component));
    m_roots.RemoveAt(index);
    return index != kNoIndex;
}

bool HUDTree::IsRoot(const HUDElement& component) const
{
    return m_rootsUnsorted ? m_roots.Contains(&component)
                           : m_roots.FindByKey(&component, GetSortKey(component)) != kNoIndex;
}

// Those of the new z-order keep their order, and the component goes after them when it went down, before them when it
// went up, as a stable sort by z-order puts it. A list out of order is sorted whole.
void HUDTree::MoveToZOrder(HUDElement& component, uint8_t zOrder)
{
    const bool raised = zOrder > component.m_zOrder;
    Array<HUDElement*>* children = component.m_parent ? &component.m_parent->m_children : nullptr;
    const uint32_t childIndex = children ? FindInOrder(*children, component) : kNoIndex;
    const bool root = !children && !m_rootsUnsorted && RemoveRoot(component);
    if (childIndex != kNoIndex)
        children->RemoveAt(childIndex);

    component.m_zOrder = zOrder;
    component.m_sortKey = raised ? TakeFrontKey() : TakeBackKey();
    if (childIndex != kNoIndex)
        InsertInOrder(*children, component);
    if (root)
        m_roots.InsertByKey(&component, GetSortKey(component));
    if (m_rootsUnsorted)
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
        DropRoot(*component);
    }
    if (std::exchange(component->m_modal, false))
        RemoveFromBack(m_modals, component);
    ForgetComponent(*component);
    // Its destructor leaves its container and destroys its children, last first.
    m_registry.Destroy(*component);
}

void HUDTree::DropRoot(HUDElement& component)
{
    if (!m_collectingRoots || m_droppedRoots.Add(&component) == kNoIndex)
        RemoveRoot(component);
}

void HUDTree::RemoveFromContainer(HUDElement& container, const HUDElement& child)
{
    container.m_children.RemoveAt(FindInOrder(container.m_children, child));
}

// The dead are looked up by address alone, for they have been freed, and the roots that stay keep their order.
void HUDTree::DropCollectedRoots()
{
    m_collectingRoots = false;
    if (m_droppedRoots.GetCount() == 1) {
        m_roots.RemoveFromBack(m_droppedRoots[0]);
    } else if (!m_droppedRoots.IsEmpty()) {
        std::ranges::sort(m_droppedRoots);
        m_roots.RemoveIf([&](const HUDElement* root) { return std::ranges::binary_search(m_droppedRoots, root); });
    }
    m_droppedRoots.RemoveAll();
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
    m_collectingRoots = true;
    for (uint32_t i = components.GetCount(); i-- > 0;)
        DestroyComponent(HUDElement::FromHandle(components[i]));
    DropCollectedRoots();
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
    SortByZOrder(container.m_children);
    for (HUDElement* child : container.m_children) {
        child->m_sortKey = TakeBackKey();
        SortContainerChildren(*child);
    }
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
