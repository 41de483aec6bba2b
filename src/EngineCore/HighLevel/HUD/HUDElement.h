// One component of a HUD tree: a rectangle in its parent's frame, with colours, images, a shape and an opacity, and,
// by kind, a text, a list, an edit box, a check, a slider or a map. The tree makes, owns, sorts and destroys it;
// scripts, actions, templates and input change it; the renderer draws it. Main thread only.
//
// A frame runs from -1 to 1 across the parent (the screen for a root component), y up. A position is where the
// component's origin point lies in that frame, and a size is its extent there (2 = the whole parent).
#pragma once

#include "EngineCore/HighLevel/HUD/HUDActionTypes.h"
#include "EngineCore/HighLevel/HUD/HUDOrderedList.h"
#include "EngineCore/HighLevel/HUD/HUDText.h"
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Flags.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Math/WaveFunction.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Core/Text/String.h"
#include "EngineCore/LowLevel/Core/Timer.h"

#include <array>
#include <optional>

namespace Corvane::EngineCore {

class GFXFont;
class GFXPixelMap;
class MOVMovie;
class GFXRenderMap;
class GFXTexture;
class HUDAction;
class HUDTree;

// kComponentType… of the hud package; 10 and 13 have no name there.
enum class HUDElementKind : uint8_t {
    None = 0,
    Container = 1,
    Button = 2,
    List = 3,
    Label = 4,
    Picture = 5,
    Edit = 6,
    Movie = 7,
    Progress = 8,
    VideoCapture = 10,
    Slider = 11,
    RenderMap = 12,
    WebView = 13,
    PixelMap = 14,
    Check = 15,
};

enum class HUDElementFlag : uint32_t {
    Visible = 0x1,
    Active = 0x2,
    Focusable = 0x4,
    AspectInvariant = 0x8, // the width is measured in the height's pixels
    TextAntialiasing = 0x10,
    IgnoredByMouse = 0x20,
    AdjustedToNearestPixels = 0x40,
};

// The kind's own switches. The second bit means one thing for each of three kinds.
enum class HUDKindFlag : uint8_t {
    Checked = 0x2,
    Secure = 0x2,
    SingleSelection = 0x2,
    SmoothScrolling = 0x4,
    SelectionDisabled = 0x8,
    MouseWheel = 0x10,
    SingleSelectionTogglingDisabled = 0x20,
    FingerScrolling = 0x40,
};

// kOrigin… of the hud package.
enum class HUDOrigin : uint8_t { Center, Left, Right, Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

// The actions that a component starts. A: a button's press, a check's checking, a list's change of selection.
// B: a button's release, a check's unchecking, a slider's or an edit box's change.
enum class HUDElementEvent : uint8_t {
    A,
    B,
    KeyUp,
    KeyDown,
    KeyRight,
    KeyLeft,
    GainFocus,
    LoseFocus,
    MouseEnter,
    MouseLeave,
};
inline constexpr uint32_t kHUDElementEventCount = 10;

enum class HUDElementImage : uint8_t {
    Background,
    Second, // a check's checked icon, a slider's thumb, a label's icon (not drawn)
    Third,  // a check's unchecked icon
    ListRows,
    ListSelectedRow,
    ScrollArrowTop,
    ScrollArrowBottom,
    ScrollTrackTop,
    ScrollTrackMiddle,
    ScrollTrackBottom,
    ScrollThumbTop,
    ScrollThumbMiddle,
    ScrollThumbBottom,
};
inline constexpr uint32_t kHUDElementImageCount = 13;

// Where a component lies on the screen: screen = center + halfSize * local, for its own -1..1 frame.
struct HUDScreenBox {
    Vector2 center;
    Vector2 halfSize = {1.0f, 1.0f};

    Vector2 ToScreen(const Vector2& local) const { return center + halfSize * local; }
    Vector2 ToLocal(const Vector2& screen) const { return (screen - center) / halfSize; }
    Vector2 GetMin() const { return center - halfSize; }
    Vector2 GetMax() const { return center + halfSize; }
};

class HUDElement {
public:
    // What scripts and actions write freely.
    struct Look {
        Vector2 position;
        float rotation = 0.0f; // radians; only drawing turns the component
        HUDOrigin origin = HUDOrigin::Center;
        uint8_t fillMode = 0;
        uint8_t blendMode = 0;
        uint8_t shapeType = 0; // 0 rectangle, 1 round rectangle, 2 ellipse
        float cornerRadius = 0.05f;
        GFXColor backgroundColor = GFXColor(0x444444CC);
        GFXColor foregroundColor = GFXColor(0xFFFFFFFF);
        GFXColor borderColor = GFXColor(0x000000FF);
        Vector2 imageUVOffset;
        Vector2 imageUVScale = {1.0f, 1.0f};
        uint8_t addressingU = 1; // 0 repeat, 1 clamp
        uint8_t addressingV = 1;
        uint8_t progressValue = 0;
        uint8_t progressType = 0; // also a slider's: 0 left to right, 1 right to left, 2 bottom to top, 3 top to bottom
    };

    // Heights, spacings and margins are fractions of the rectangle that the text is drawn in.
    struct TextStyle {
        float height = 0.5f;
        float letterSpacing = 0.05f;
        float lineSpacing = 0.05f;
        uint8_t alignH = 0; // 0 centre, 1 left, 2 right, 3 justify
        uint8_t alignV = 0;
        uint8_t textCase = 0;        // 1: every character as wide as the others
        uint8_t encoding = 0;        // 0 ASCII, 1 UTF-8
        uint8_t direction = 0;       // 1 right to left
        float listLeftMargin = 0.0f; // of a list's cell width
        float listRightMargin = 0.0f;
        float listIconsHeight = 1.0f;
    };

    struct ListStyle {
        GFXColor oddRowsColor = GFXColor(0x444444CC);
        GFXColor evenRowsColor = GFXColor(0x444444CC);
        GFXColor selectedRowColor = GFXColor(0x444444FF);
        GFXColor selectedTextColor = GFXColor(0xFFFF00FF);
        float rowHeight = 0.125f; // of the list's height
        float scrollBarWidth = 0.05f;
        float scrollBarArrowHeight = 0.05f;
        GFXColor scrollBarBackgroundColor = GFXColor(0x000000FF);
        GFXColor scrollBarForegroundColor = GFXColor(0x666666FF);
        GFXColor scrollBarArrowColor = GFXColor(0x555555FF);
    };

    // Rows and columns, with their cells, count against the scripts' memory bound, as their texts do.
    struct ListItem {
        static constexpr uint32_t kSelected = 0x2;

        uint32_t flags = 0;
        Array<HUDText, MemoryTag::ScriptValues> texts;
        Array<Ref<GFXTexture>, MemoryTag::ScriptValues> icons;
    };

    struct ListColumn {
        float width = 1.0f; // of the rows' width
        uint8_t alignH = 0;
        uint8_t alignV = 0;
    };

    explicit HUDElement(HUDTree& tree);
    HUDElement(const HUDElement&) = delete;
    HUDElement& operator=(const HUDElement&) = delete;
    ~HUDElement();

    HUDTree& GetTree() const { return m_tree; }
    // What a tag that a script gives the component makes its tree hold, for as long as the component lives.
    void CountTag(size_t bytes) { m_tagBytes.Set(bytes); }
    HUDHandle GetHandle() const
    {
        return {TokenKind::HUDComponent, m_token.Issue(TokenKind::HUDComponent, const_cast<HUDElement*>(this))};
    }
    // Null unless the handle names a living component.
    static HUDElement* FromHandle(HUDHandle handle);

    // Tears the old kind down and sets the new one up. Flags that an earlier kind set stay.
    void SetType(HUDElementKind kind);
    HUDElementKind GetType() const { return m_kind; }
    bool IsA(HUDElementKind kind) const { return m_kind == kind; }

    Flags<HUDElementFlag> GetFlags() const { return m_flags; }
    bool HasFlag(HUDElementFlag flag) const { return m_flags.Has(flag); }
    // For the flags without side effects: antialiasing, mouse and pixel snapping.
    void SetFlag(HUDElementFlag flag, bool on) { m_flags.Set(flag, on); }
    Flags<HUDKindFlag> GetKindFlags() const { return m_kindFlags; }
    bool HasKindFlag(HUDKindFlag flag) const { return m_kindFlags.Has(flag); }

    Look& GetLook() { return m_look; }
    const Look& GetLook() const { return m_look; }
    TextStyle& GetTextStyle() { return m_textStyle; }
    const TextStyle& GetTextStyle() const { return m_textStyle; }
    ListStyle& GetListStyle() { return m_listStyle; }
    const ListStyle& GetListStyle() const { return m_listStyle; }

    // Hiding, deactivating, shrinking to nothing or fading out the focus takes the focus away.
    void SetVisible(bool visible);
    void SetActive(bool active);
    void SetAspectInvariant(bool invariant) { m_flags.Set(HUDElementFlag::AspectInvariant, invariant); }
    const Vector2& GetSize() const { return m_size; }
    void SetSize(const Vector2& size);
    uint8_t GetOpacity() const { return m_opacity; }
    void SetOpacity(uint8_t opacity);
    uint8_t GetZOrder() const { return m_zOrder; }
    void SetZOrder(uint8_t zOrder);

    // Containers. A child joins or leaves through its container.
    HUDElement* GetParent() const { return m_parent; }
    std::span<HUDElement* const> GetChildren() const { return m_children.Get(); }
    void SetContainer(HUDElement& child);
    void RemoveChild(HUDElement& child);

    // The actions, which the tree owns. A slot whose action was destroyed gives null.
    HUDAction* GetAction(HUDElementEvent event) const;
    void SetAction(HUDElementEvent event, const HUDAction* action);
    bool HasLostAction(HUDElementEvent event) const;

    GFXTexture* GetImage(HUDElementImage image) const { return m_images[ToUnderlying(image)]; }
    void SetImage(HUDElementImage image, GFXTexture* texture);
    void SetBackgroundImage(GFXTexture* texture) { SetImage(HUDElementImage::Background, texture); }
    void LabelSetIcon(GFXTexture* texture) { SetImage(HUDElementImage::Second, texture); }
    void SliderSetThumbImage(GFXTexture* texture) { SetImage(HUDElementImage::Second, texture); }
    void CheckSetIconChecked(GFXTexture* texture) { SetImage(HUDElementImage::Second, texture); }
    void CheckSetIconUnchecked(GFXTexture* texture) { SetImage(HUDElementImage::Third, texture); }

    // Texts. Each change keeps the caret within the text.
    const String& GetText() const { return m_text.Get(); }
    // What setting the text adds to what the scripts hold.
    size_t GetTextGrowthFor(std::string_view text) const { return m_text.GetGrowthFor(text); }
    void SetText(std::string_view text);
    void LabelSetText(std::string_view text) { SetText(text); }
    void ButtonSetText(std::string_view text) { SetText(text); }
    void CheckSetText(std::string_view text) { SetText(text); }
    // Null: the tree's default font.
    GFXFont* GetFont() const { return m_font; }
    void SetFont(GFXFont* font);
    // The lines that the text wraps into in its own font; 0 without one.
    uint32_t GetTextTotalLineCount() const;

    GFXRenderMap* GetRenderMap() const { return m_renderMap; }
    void RenderMapSetRenderMap(GFXRenderMap* renderMap);
    GFXPixelMap* GetPixelMap() const { return m_pixelMap; }
    void PixelMapSetPixelMap(GFXPixelMap* pixelMap);
    MOVMovie* GetMovie() const { return m_movie; }
    void MovieSetClip(MOVMovie* movie);
    // The web device's view of a web component, 0xFFFF for none, and its texture.
    uint16_t GetWebViewID() const { return m_webViewID; }
    GFXTexture* WebGetTexture() const;

    // Multiplies the opacity where the component is drawn. Null until it is set.
    const WaveFunction* GetOpacityWave() const { return m_opacityWave.get(); }
    void SetOpacityWaveModifier(WaveType type, float base, float amplitude, float phase, float frequency);

    // Geometry, which placing, hit testing, sliders and drawing all go through. The inverse aspect is the tree's.
    Vector2 GetOriginOffset() const;
    HUDScreenBox ComputeScreenBox(float inverseAspect) const;
    // The same, one step down from the parent's box and aspect scale, for walks that go down a whole tree.
    HUDScreenBox ComputeScreenBox(const HUDScreenBox& parent, float parentAspectScale, float inverseAspect) const;
    Vector2 ComputeScreenSpacePoint(const Vector2& local, float inverseAspect) const
    {
        return ComputeScreenBox(inverseAspect).ToScreen(local);
    }
    Vector2 ComputeLocalSpacePoint(const Vector2& screen, float inverseAspect) const
    {
        return ComputeScreenBox(inverseAspect).ToLocal(screen);
    }
    // The height over the width of the component's frame in pixels, over that of the screen.
    float ComputeAspectScale(float inverseAspect) const;
    float ComputeAspectScale(float parentAspectScale, float inverseAspect) const;

    // Puts this component's point on the other's, which must be of the same tree.
    void MatchScreenSpaceCenter(const HUDElement& other);
    void MatchScreenSpaceTopLeftCorner(const HUDElement& other);
    void MatchScreenSpaceTopRightCorner(const HUDElement& other);
    void MatchScreenSpaceBottomLeftCorner(const HUDElement& other);
    void MatchScreenSpaceBottomRightCorner(const HUDElement& other);
    void MatchScreenSpaceWidth(const HUDElement& other);
    void MatchScreenSpaceHeight(const HUDElement& other);

    // Lists. Rows and columns are kept on lists only; the operations are safe on any kind.
    uint32_t ListGetItemCount() const { return m_rows.GetCount(); }
    const ListItem& ListGetItemAt(uint32_t row) const { return m_rows[row]; }
    uint32_t ListAddItem(std::string_view text, GFXTexture* icon); // kNoIndex when it cannot
    void ListRemoveItemAt(uint32_t row);
    void ListRemoveAllItems();
    void ListSetItemTextAt(uint32_t row, uint32_t column, std::string_view text);
    void ListSetItemIconAt(uint32_t row, uint32_t column, GFXTexture* icon);
    // "" past the rows or the row's texts.
    std::string_view ListGetItemTextAt(uint32_t row, uint32_t column) const;
    uint32_t ListGetColumnCount() const { return m_columns.GetCount(); }
    const ListColumn& ListGetColumnAt(uint32_t column) const { return m_columns[column]; }
    uint32_t ListAddColumn();
    void ListSetColumnWidthAt(uint32_t column, float width);
    void ListSetColumnTextAlignmentHAt(uint32_t column, uint8_t alignment);
    void ListSetColumnTextAlignmentVAt(uint32_t column, uint8_t alignment);
    // True when the row's selection changed.
    bool ListSelectItemAt(uint32_t row, bool select);
    bool ListToggleItemSelectionAt(uint32_t row);
    void ListSelectAllItems(bool select);
    bool ListIsItemSelectedAt(uint32_t row) const;
    void ListEnableSelection(bool enable);
    void ListEnableSingleSelection(bool enable) { m_kindFlags.Set(HUDKindFlag::SingleSelection, enable); }
    void ListEnableSingleSelectionToggling(bool enable)
    {
        m_kindFlags.Set(HUDKindFlag::SingleSelectionTogglingDisabled, !enable);
    }
    void ListEnableSmoothScrolling(bool enable) { m_kindFlags.Set(HUDKindFlag::SmoothScrolling, enable); }
    void ListEnableMouseWheelHandling(bool enable) { m_kindFlags.Set(HUDKindFlag::MouseWheel, enable); }
    void ListEnableFingerScrolling(bool enable) { m_kindFlags.Set(HUDKindFlag::FingerScrolling, enable); }
    uint32_t ListGetSelectedItemCount() const;
    // The row of the index-th selected row, or -1.
    int32_t ListGetSelectedItemAt(uint32_t index) const;

    // Scrolling, in shares of the whole block of rows that lie above the visible part: 0 to the range.
    float ListGetVerticalScrollRange() const;
    float ListSetVerticalScrollPos(float position);
    // Both are kept within the range when read, so that emptying and refilling a list keeps its place.
    float ListGetVerticalScrollPos() const;
    float ListGetVerticalScrollTarget() const;
    void ListScrollOneItemUp();
    void ListScrollOneItemDown();
    void ListUpdateSmoothScrolling();
    // -1 without rows. The fraction is the share of that row that is scrolled off.
    int32_t ListGetFirstVisibleItem(float& fraction) const;
    int32_t ListGetLastVisibleItem(float& fraction) const;

    // The parts of a list in its unit frame, (0, 0) at its bottom left and (1, 1) at its top right.
    Vector2 ListGetItemsAreaMin() const { return {0.0f, 0.0f}; }
    Vector2 ListGetItemsAreaMax() const { return {1.0f - m_listStyle.scrollBarWidth, 1.0f}; }
    Vector2 ListGetScrollBarMin() const { return {1.0f - m_listStyle.scrollBarWidth, 0.0f}; }
    Vector2 ListGetScrollBarMax() const { return {1.0f, 1.0f}; }
    Vector2 ListGetScrollBarTopArrowMin() const;
    Vector2 ListGetScrollBarBottomArrowMax() const;
    Vector2 ListGetScrollBarTrackMin() const;
    Vector2 ListGetScrollBarTrackMax() const;
    Vector2 ListGetScrollBarThumbMin() const;
    Vector2 ListGetScrollBarThumbMax() const;

    // Edit boxes. The caret and the maximum length count bytes; in UTF-8 the caret stands between characters.
    void EditSetText(std::string_view text);
    void EditSetSecure(bool secure) { m_kindFlags.Set(HUDKindFlag::Secure, secure); }
    void EditSetTextEncoding(uint8_t encoding) { m_textStyle.encoding = encoding; }
    void EditSetFont(GFXFont* font) { SetFont(font); }
    uint16_t EditGetMaxLength() const { return m_editMaxLength; }
    void EditSetMaxLength(uint16_t length) { m_editMaxLength = length; }
    uint16_t EditGetCursorPos() const { return m_caret; }
    void EditSetCursorPos(uint16_t position);
    void EditMoveCursorLeft();
    void EditMoveCursorRight();
    void EditDeleteCharAfterCursor();
    void EditDeleteCharBeforeCursor();
    void EditInsertChar(uint8_t byte);
    void EditInsertBytes(std::span<const uint8_t> bytes);

    // Checks run no action of their own.
    bool CheckGetState() const { return m_kindFlags.Has(HUDKindFlag::Checked); }
    void CheckSetState(bool checked) { m_kindFlags.Set(HUDKindFlag::Checked, checked); }

    // Sliders. Setting the value keeps it within the range; a new range leaves the value as it was, as scripts expect.
    int16_t SliderGetMinValue() const { return m_sliderMin; }
    int16_t SliderGetMaxValue() const { return m_sliderMax; }
    int16_t SliderGetValue() const { return m_sliderValue; }
    void SliderSetRange(int16_t minimum, int16_t maximum);
    void SliderSetValue(int16_t value);
    // In the unit frame. The ratio is the slider's height over its width in pixels, from SliderGetThumbRatio.
    float SliderGetThumbRatio(float inverseAspect) const;
    Vector2 SliderGetThumbMin(float ratio) const;
    Vector2 SliderGetThumbMax(float ratio) const;

private:
    friend class HUDTree;
    friend class HUDOrderedList;

    void ReleaseKind();
    void LeaveFocus();
    bool IsUTF8() const { return m_textStyle.encoding == 1; }
    uint32_t GetCharLength(uint32_t offset) const;
    void MatchPoint(const HUDElement& other, const Vector2& local);
    std::optional<Vector2> MeasureInParent(const HUDElement& other) const;

    HUDTree& m_tree;
    mutable Token m_token;
    HUDElementKind m_kind = HUDElementKind::None;
    Flags<HUDElementFlag> m_flags = HUDElementFlag::Visible;
    Flags<HUDKindFlag> m_kindFlags;
    Vector2 m_size;
    uint8_t m_opacity = 255;
    uint8_t m_zOrder = 127;
    int64_t m_sortKey = 0; // its place among those of its z-order in the list that holds it, given by the tree
    HUDOrderedList* m_list = nullptr; // the roots or a container's children, or none in an output
    uint32_t m_place = 0;             // in that list, or among those that wait to join it
    bool m_waiting = false;
    Look m_look;
    TextStyle m_textStyle;
    ListStyle m_listStyle;

    HUDElement* m_parent = nullptr;
    HUDOrderedList m_children;

    HUDText m_text;
    Ref<GFXFont> m_font;
    std::array<Ref<GFXTexture>, kHUDElementImageCount> m_images;
    Ref<GFXRenderMap> m_renderMap;
    Ref<GFXPixelMap> m_pixelMap;
    Ref<MOVMovie> m_movie;
    std::array<HUDHandle, kHUDElementEventCount> m_actions;
    Owned<WaveFunction> m_opacityWave;

    Array<ListItem, MemoryTag::ScriptValues> m_rows;
    Array<ListColumn, MemoryTag::ScriptValues> m_columns;
    float m_scrollTarget = 0.0f;
    float m_scrollPosition = 0.0f;
    Timer m_scrollTimer;

    uint16_t m_editMaxLength = 1024;
    uint16_t m_caret = 0;
    int16_t m_sliderMin = 0;
    int16_t m_sliderMax = 255;
    int16_t m_sliderValue = 0;
    uint16_t m_webViewID = 0xFFFF;
    bool m_holdsCapture = false; // only a granted hold is given back
    bool m_modal = false;        // among the tree's modal components
    ScriptMemory::Share m_tagBytes;
};

} // namespace Corvane::EngineCore
