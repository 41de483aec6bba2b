// The head-up display of one user: its components, actions, timers and off-screen outputs, their drawing order, the
// focus, modal mode and cursor, and the input of each frame. Its game player owns it. The game frame hands it the
// input before the AI models run and updates it after the scene; the renderer draws its root components.
// Counted; main thread only.
//
// Objects that may have been destroyed are never followed: what outlives them holds their handles, which resolve to
// nothing once the object has died, and resolve to an object only for the tree that owns it.
#pragma once

#include "EngineCore/HighLevel/HUD/HUDActionScheduler.h"
#include "EngineCore/HighLevel/HUD/HUDInputForwarding.h"
#include "EngineCore/HighLevel/HUD/HUDInputSnapshot.h"
#include "EngineCore/HighLevel/HUD/HUDOrderedList.h"
#include "EngineCore/HighLevel/HUD/HUDRegistry.h"
#include "EngineCore/HighLevel/HUD/HUDSounds.h"

namespace Corvane::EngineCore {

class Game;
class GFXFont;
class GFXRenderMap;
class HUDTemplate;
class SNDDevice;
class SoundBank;

// kCursorShape… of the hud package.
enum class HUDCursorShape : uint8_t { Default = 0, None = 1, HandPointing = 2, IBeam = 7 };

// The part of a list or a slider that a point is over.
enum class HUDZone : uint8_t { None, ListRows, ListThumb, ListTopArrow, ListBottomArrow, SliderThumb };

// Root components drawn into a render map in place of the screen, in the order they were attached.
struct HUDOutput {
    Ref<GFXRenderMap> renderMap;
    Array<HUDElement*> components;
};

class HUDTree final : public RefCounter {
public:
    struct Hit {
        HUDElement* component = nullptr;
        HUDZone zone = HUDZone::None;
        int32_t row = -1;
    };

    HUDTree();
    ~HUDTree() override;

    // Objects. A tag may be null, for none. Creation fails, after a warning, when the tag is taken.
    HUDElement* CreateComponent(HUDElementKind kind, const char* tag = nullptr);
    HUDAction* CreateAction(const char* tag = nullptr);
    HUDTimer* CreateTimer(const char* tag = nullptr);
    // A container takes its whole subtree along.
    void DestroyComponent(HUDElement* component);
    void DestroyAction(HUDAction* action);
    void DestroyTimer(HUDTimer* timer);
    // Every object whose tag begins with the prefix and a dot.
    void DestroyTemplateInstance(std::string_view prefix);
    // One instance of the template, its tags behind the prefix and a dot, linked and with its initial action started.
    // False only for no template or no prefix; what cannot be made is left out.
    bool CreateFromTemplate(const HUDTemplate* hudTemplate, const char* prefix);
    // Everything but the aspect ratios, the cursor and the other input.
    void Clear();

    HUDElement* GetElementFromTag(const char* tag) const { return m_registry.GetComponents().Find(tag); }
    HUDAction* GetActionFromTag(const char* tag) const { return m_registry.GetActions().Find(tag); }
    HUDTimer* GetTimerFromTag(const char* tag) const { return m_registry.GetTimers().Find(tag); }
    const char* GetComponentTag(const HUDElement& component) const;
    const HUDRegistry& GetRegistry() const { return m_registry; }
    // Whether the object is one of this tree's. Only live objects may be asked about.
    bool Owns(const HUDElement* component) const { return component && &component->GetTree() == this; }
    bool Owns(const HUDAction* action) const { return action && action->GetOwner() == this; }
    bool Owns(const HUDTimer* timer) const { return timer && timer->GetOwner() == this; }
    // Reports references to destroyed objects, and gives false when there were some.
    bool CheckValidity() const;

    // Drawing order: lower z-orders first, and equal ones in the order they came.
    std::span<HUDElement* const> GetRootElements() const { return m_roots.Get(); }
    void SortRootElements();
    void SortContainerChildren(HUDElement& container);

    // Focus and modal mode. Only the last modal component and what it holds take the pointer.
    HUDElement* GetFocusedElement() const { return m_focused; }
    bool SetFocus(HUDElement* component);
    bool EnterModalMode(HUDElement* component);
    bool LeaveModalMode(HUDElement* component);
    std::span<HUDElement* const> GetModalElements() const { return {m_modals.begin(), m_modals.end()}; }
    // With a focused edit box and the automatic virtual keyboard option of the first game.
    bool HasFocusedEditComponent() const;

    // Width over height of the main render target as the user sees it.
    void UpdateAspectRatio();
    float GetAspectRatio() const { return m_aspectRatio; }
    float GetInverseAspectRatio() const { return m_inverseAspectRatio; }
    // The time at which opacity waves are drawn.
    float GetWaveTime() const { return m_waveTime; }
    void AdvanceWaveTime(float seconds) { m_waveTime += seconds; }

    void SetDefaultFont(GFXFont* font);
    GFXFont* GetDefaultFont() const { return m_defaultFont; }
    void SetDefaultTextShadowColor(GFXColor color) { m_defaultTextShadowColor = color; }
    GFXColor GetDefaultTextShadowColor() const { return m_defaultTextShadowColor; }
    // Started by presses and releases that no component takes.
    void SetDefaultOnClickAction(const HUDAction* action);
    void SetDefaultOnClickedAction(const HUDAction* action);
    HUDAction* GetDefaultOnClickAction() const;
    HUDAction* GetDefaultOnClickedAction() const;

    // Actions and timers

    // The game frame's last HUD step: the aspect ratio and the wave time, then the timers fire and the running
    // actions run. Always true.
    bool Update(float frameTime);
    // False for a null action, one of another tree, or one that runs already.
    bool CallAction(HUDAction* action) { return m_actions.CallAction(action); }
    bool CallActionByTag(const char* tag) { return CallAction(GetActionFromTag(tag)); }
    bool SetInitialAction(HUDAction* action) { return CallAction(action); }
    // A deferred stop lets the action leave at the next update without running again.
    void StopAction(HUDAction* action, bool deferred) { m_actions.StopAction(action, deferred); }
    void StopAllActions(bool deferred) { m_actions.StopAllActions(deferred); }
    void PauseAllActions() { m_actions.PauseAllActions(); }
    void ResumeAllActions() { m_actions.ResumeAllActions(); }
    bool IsActionRunning(const HUDAction* action) const { return m_actions.IsActionRunning(action); }

    // Sounds of the tree's sound bank, by index. A new bank stops every sound of the old one. Indices beyond the bank
    // do nothing, and are neither playing nor paused.
    void SetSoundBank(SoundBank* bank);
    SoundBank* GetSoundBank() const { return m_soundBank; }
    void PlaySound(uint32_t index, float volume, bool loop);
    void PauseSound(uint32_t index);
    void ResumeSound(uint32_t index);
    void StopSound(uint32_t index);
    void StopAllSounds();
    void SetSoundVolume(uint32_t index, float volume);
    float GetSoundPlaybackProgress(uint32_t index) const; // 0..1
    bool IsSoundPlaying(uint32_t index) const;
    bool IsSoundPaused(uint32_t index) const;
    // Those whose sounds have ended, once a frame.
    void ForgetEndedSounds();

    // Off-screen outputs, by render-map name. Only root components are attached; the empty name detaches.
    bool SetComponentOffscreenOutput(HUDElement& component, std::string_view renderMapName);
    const StringHashTable<Owned<HUDOutput>>& GetOutputs() const { return m_outputs; }

    // The game frame's input step: the snapshot, the HUD's own handling, then the events for the AI models.
    void UpdateFromInput();
    const HUDInputSnapshot& GetInput() const { return m_input; }
    // What the last input step gave to start, in order: the actions of the components that it touched, the default
    // click actions, then the focus's lose and gain actions.
    std::span<HUDAction* const> GetActionsToStart() const { return {m_actionsToStart.begin(), m_actionsToStart.end()}; }
    // The component under the point, which is in the screen's frame, with the part of it there.
    Hit GetComponentAtPointEx(const Vector2& point) const;
    HUDElement* GetComponentAtPoint(const Vector2& point) const { return GetComponentAtPointEx(point).component; }
    HUDElement* GetHoveredElement() const { return m_pointer.hovered; }
    // What the last input step found under the cursor.
    const Hit& GetUnderCursor() const { return m_pointer.underCursor; }

    // Which input events go to which AI model, from the first binding on.
    void BindEvent(uint32_t type, uint32_t filter, uint32_t destination, std::string_view model);
    std::span<const HUDInputForwarding::Binding> GetBindings() const { return m_forwarding.GetBindings(); }

    // The cursor, in the screen's frame. Moving it is not reported to scripts as a move.
    void SetCursorPosition(const Vector2& position);
    Vector2 GetCursorPosition() const { return m_input.cursor; }
    HUDCursorShape GetCursorShape() const { return m_cursorShape; }
    void SetCursorShape(HUDCursorShape shape) { m_cursorShape = shape; }
    // None lets each frame choose.
    void ForceCursorShape(HUDCursorShape shape) { m_forcedCursorShape = shape; }
    bool IsCursorVisible() const { return m_cursorVisible; }
    void SetCursorVisible(bool visible) { m_cursorVisible = visible; }

private:
    friend class HUDElement;

    // Where the pointer's button 0 stands with the components.
    struct Pointer {
        HUDElement* hovered = nullptr;
        HUDElement* pressed = nullptr;
        HUDElement* captured = nullptr;
        HUDZone capturedZone = HUDZone::None;
        float dragAnchor = 0.0f;
        Hit underCursor;
    };

    // A list holds a component once. The search runs from the end, where the newest lie and a teardown begins.
    static bool RemoveFromBack(Array<HUDElement*>& list, const HUDElement* component);
    // Ordered lists hold each component by its z-order and then by a key of the tree's, which says where it came among
    // those of its z-order: a component that comes behind, or before, all of its z-order in its list.
    int64_t TakeBackKey() { return ++m_lastBackKey; }
    int64_t TakeFrontKey() { return --m_lastFrontKey; }
    void SortRoots();
    void InsertRoot(HUDElement& component);
    bool RemoveRoot(HUDElement& component);
    bool IsRoot(const HUDElement& component) const;
    void MoveToZOrder(HUDElement& component, uint8_t zOrder);
    void ForgetComponent(const HUDElement& component);
    void DestroyOutputAt(uint32_t index);
    void DestroyAllOutputs();
    void DetachFromOutput(HUDElement& component);

    SNDDevice* GetSoundDevice(uint32_t index) const;
    bool IsInteractive(const HUDElement& component) const;
    bool IsFocusValid(const HUDElement* component) const;
    void ProcessInput(Game* game);
    void ProcessKeyboard();
    void ProcessTextEntry(HUDElement& edit);
    void ProcessPointer(Game& game);
    void ProcessPointerOnComponents();
    void PressOn(HUDElement& component, HUDZone zone, int32_t row);
    void DragWith(HUDElement& component);
    void ReleaseOn(HUDElement& component, int32_t row);
    void ProcessNonInteractive(HUDElement* under);
    void DragListThumb(HUDElement& list);
    void ScrollListWithFinger(HUDElement& list);
    void DragSlider(HUDElement& slider, bool press);
    void Collect(const HUDElement* component, HUDElementEvent event);
    void Collect(HUDAction* action);

    HUDRegistry m_registry;
    HUDActionScheduler m_actions{*this};
    HUDOrderedList m_roots; // not in a container nor an output; out of order once one came back from an output
    int64_t m_lastBackKey = 0;
    int64_t m_lastFrontKey = 0;
    Array<HUDElement*> m_modals;
    StringHashTable<Owned<HUDOutput>> m_outputs;

    HUDInputSnapshot m_input;
    HUDInputForwarding m_forwarding;
    Pointer m_pointer;
    HUDElement* m_focused = nullptr;
    HUDElement* m_notifiedFocus = nullptr; // whose gain of the focus has been announced
    Array<HUDAction*> m_actionsToStart;
    HUDCursorShape m_cursorShape = HUDCursorShape::Default;
    HUDCursorShape m_forcedCursorShape = HUDCursorShape::None;
    bool m_cursorVisible = true;
    HUDHandle m_defaultOnClickAction;
    HUDHandle m_defaultOnClickedAction;

    float m_aspectRatio = 1.0f;
    float m_inverseAspectRatio = 1.0f;
    float m_waveTime = 0.0f;
    Ref<GFXFont> m_defaultFont;
    GFXColor m_defaultTextShadowColor;
    Ref<SoundBank> m_soundBank;
    HUDSounds m_sounds;
};

} // namespace Corvane::EngineCore
