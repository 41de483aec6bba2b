// A reusable set of HUD components, actions and timers, as a resource: their descriptions by their tags inside the
// template, and the tag of the action that an instance starts with. HUD trees instantiate it under a prefix; it never
// draws or runs anything itself. Shared through Ref, main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/HashTable.h"
#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Resource/Resource.h"

namespace Corvane::EngineCore {

class GFXFont;
class GFXPixelMap;
class GFXRenderMap;
class GFXTexture;
enum class HUDElementKind : uint8_t;

class HUDTemplate final : public Resource {
public:
    static constexpr Type kType = Type::HUDTemplate;
    // Files of every version up to this one are read; Save writes it.
    static constexpr uint8_t kVersion = 12;

    // The component kinds, each with a record of its own.
    using Kind = HUDElementKind;

    // Every field that any kind may have. A new one is zero but for its kind; an older file leaves the fields it
    // lacks at the defaults that its version implies.
    struct ElementDesc {
        ElementDesc();
        ~ElementDesc();

        Kind kind{};
        String parentTag; // empty at the top level
        uint32_t flags = 0;
        uint8_t origin = 0;
        Vector2 position;
        Vector2 size;
        float rotation = 0; // radians
        uint8_t opacity = 0;
        uint8_t fillMode = 0;
        uint8_t blendMode = 0;
        uint8_t shapeType = 0;
        uint8_t zOrder = 0;
        float cornerRadius = 0;
        GFXColor backgroundColor;
        GFXColor foregroundColor;
        GFXColor borderColor;
        Ref<GFXTexture> backgroundImage;
        Vector2 backgroundImageUVOffset;
        Vector2 backgroundImageUVScale;
        uint8_t backgroundImageAddressingU = 0;
        uint8_t backgroundImageAddressingV = 0;
        String onGainFocusAction;
        String onLoseFocusAction;
        String onMouseEnterAction;
        String onMouseLeaveAction;

        // Labels, buttons, edits, checks, and lists but for the text and its alignment.
        String text;
        float textHeight = 0;
        float textLetterSpacing = 0;
        float textLineSpacing = 0;
        uint8_t textCase = 0;
        uint8_t textEncoding = 0;
        uint8_t textDirection = 0;
        uint8_t textAlignmentHorizontal = 0;
        uint8_t textAlignmentVertical = 0;
        Ref<GFXFont> font;

        // The two actions of a kind: on click and on clicked, on checked and on unchecked, on selection changed;
        // an edit's and a slider's on changed action is the second.
        String kindActionA;
        String kindActionB;

        uint8_t editFlags = 0;  // 0x1 secure
        uint8_t checkFlags = 0; // kept, and applied nowhere
        Ref<GFXTexture> checkedIcon;
        Ref<GFXTexture> uncheckedIcon;

        uint8_t listFlags = 0;
        float listTextLeftMargin = 0;
        float listTextRightMargin = 0;
        float listRowHeight = 0;
        Ref<GFXTexture> listRowsBackgroundImage;
        Ref<GFXTexture> listSelectedRowBackgroundImage;
        GFXColor listOddRowsBackgroundColor;
        GFXColor listEvenRowsBackgroundColor;
        GFXColor listSelectedRowBackgroundColor;
        GFXColor listSelectedRowTextColor;
        GFXColor scrollBarBackgroundColor;
        GFXColor scrollBarForegroundColor;
        GFXColor scrollBarArrowColor;
        Ref<GFXTexture> scrollBarTopArrowImage;
        Ref<GFXTexture> scrollBarBottomArrowImage;
        Ref<GFXTexture> scrollBarBackgroundTopImage;
        Ref<GFXTexture> scrollBarBackgroundMiddleImage;
        Ref<GFXTexture> scrollBarBackgroundBottomImage;
        Ref<GFXTexture> scrollBarThumbTopImage;
        Ref<GFXTexture> scrollBarThumbMiddleImage;
        Ref<GFXTexture> scrollBarThumbBottomImage;
        float listScrollBarWidth = 0;
        float listScrollBarArrowHeight = 0;

        uint8_t progressValue = 0;
        uint8_t progressType = 0;

        uint8_t sliderType = 0;
        int16_t sliderMinimum = 0;
        int16_t sliderMaximum = 0;
        int16_t sliderValue = 0;
        Ref<GFXTexture> sliderThumbImage;

        Ref<Resource> movie; // a movie clip: the reader takes only resources of that type
        Ref<GFXRenderMap> renderMap;
        Ref<GFXPixelMap> pixelMap;
    };

    struct ActionDesc {
        Array<String> commands; // one text per command, none empty
        String note;            // only kept and saved
    };

    struct TimerDesc {
        uint32_t tickTimeMs = 0;
        String onTickAction;
    };

    template <class Desc>
    using Table = StringHashTable<Owned<Desc>>;

    // Null, after an error line, when memory is exhausted.
    static Ref<Resource> Create();
    HUDTemplate();
    ~HUDTemplate() override;

    // Each gives null for an empty tag, one that is present, or no memory.
    ElementDesc* AddElementDesc(std::string_view tag, Kind kind);
    ActionDesc* AddActionDesc(std::string_view tag);
    TimerDesc* AddTimerDesc(std::string_view tag);

    // Also removes every element nested in the one removed, at any depth, and those nested in a tag that none has.
    void RemoveElementDesc(std::string_view tag);
    void RemoveActionDesc(std::string_view tag);
    void RemoveTimerDesc(std::string_view tag);
    void RemoveAllElementDescs();
    void RemoveAllActionDescs();
    void RemoveAllTimerDescs();

    // In the order of the engine's string keys: shorter first, then by bytes.
    const Table<ElementDesc>& GetElementDescs() const { return m_elements; }
    const Table<ActionDesc>& GetActionDescs() const { return m_actions; }
    const Table<TimerDesc>& GetTimerDescs() const { return m_timers; }
    const String& GetInitialActionTag() const { return m_initialActionTag; }
    void SetInitialActionTag(std::string_view tag);

    // True once the header was read, whatever the sections held.
    bool Load() override;
    bool Reload() override;
    // Empties the parent tags that name no element first.
    bool Save() override;
    bool GetReferencedResources(ResourceSearch& search) const override;

private:
    void ReadElements(File& file, uint8_t version);
    void ReadActions(File& file, uint8_t version);
    void ReadTimers(File& file);
    void WriteElements(File& file);
    void WriteActions(File& file) const;
    void WriteTimers(File& file) const;

    Table<ElementDesc> m_elements;
    Table<ActionDesc> m_actions;
    Table<TimerDesc> m_timers;
    String m_initialActionTag;
};

} // namespace Corvane::EngineCore
