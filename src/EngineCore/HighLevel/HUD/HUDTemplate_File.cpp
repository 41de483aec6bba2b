#include "EngineCore/HighLevel/HUD/HUDTemplate.h"

#include "EngineCore/HighLevel/HUD/HUDElement.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/PixelMaps/GFXPixelMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

// What each version of the file brought.
constexpr uint8_t kVersionFonts = 1;
constexpr uint8_t kVersionFocusActions = 2;
constexpr uint8_t kVersionOnClickAction = 3;
constexpr uint8_t kVersionCornerRadius = 4;
constexpr uint8_t kVersionOrigin = 5;
constexpr uint8_t kVersionListLook = 6;
constexpr uint8_t kVersionBlendMode = 7;
constexpr uint8_t kVersionLineSpacing = 8;
constexpr uint8_t kVersionActionNotes = 9;
constexpr uint8_t kVersionScrollBarSizes = 10;
constexpr uint8_t kVersionImageMapping = 11;
constexpr uint8_t kVersionTextDirection = 12;

constexpr float kDefaultCornerRadius = 0.05f;
constexpr float kDefaultLineSpacing = 0.05f;
constexpr float kDefaultScrollBarSize = 0.05f;
constexpr uint8_t kClampAddressing = 1;

// A resource named by the file, loaded from under the base path. One that cannot be had stays null.
template <class T>
struct Reference {
    Ref<T>& resource;
    Resource::Type type;
    const char* what;

    friend File& operator>>(File& file, Reference field)
    {
        const auto name = file.Read<String>();
        field.resource = StaticRefCast<T>(Resource::GetFactory().GetReferencedResource(field.type, name));
        if (!name.IsEmpty() && !field.resource)
            Log::WarningF(LogCategory::LoadSave, "Could not load %s : '%s'", field.what, name.CStr());
        return file;
    }
    friend File& operator<<(File& file, Reference field)
    {
        return file << (field.resource ? field.resource->GetNameForSave() : String());
    }
};

Reference<GFXTexture> Texture(Ref<GFXTexture>& texture)
{
    return {texture, Resource::Type::Texture, "texture"};
}
Reference<GFXFont> Font(Ref<GFXFont>& font)
{
    return {font, Resource::Type::Font, "font"};
}

// Lists a record's fields once, for reading any version and for writing the newest.
class FieldList {
public:
    FieldList(File& file, uint8_t version)
        : m_file(file), m_version(file.IsReadOnly() ? version : HUDTemplate::kVersion)
    {}

    template <class... Fields>
    FieldList& operator()(Fields&&... fields)
    {
        m_file.Transfer(fields...);
        return *this;
    }
    // Fields that files gained in `version`. Older ones give the fallback.
    template <class T, class Fallback>
    FieldList& Since(uint8_t version, T& field, Fallback fallback)
    {
        if (m_version >= version)
            m_file.Transfer(field);
        else
            field = T(fallback);
        return *this;
    }
    bool Has(uint8_t version) const { return m_version >= version; }

private:
    File& m_file;
    uint8_t m_version;
};

using Desc = HUDTemplate::ElementDesc;
using Kind = HUDTemplate::Kind;

void TextFields(Desc& desc, FieldList& fields)
{
    fields(desc.text, desc.textHeight, desc.textLetterSpacing)
        .Since(kVersionLineSpacing, desc.textLineSpacing, kDefaultLineSpacing)(desc.textCase)
        .Since(kVersionImageMapping, desc.textEncoding, 0)
        .Since(kVersionTextDirection, desc.textDirection, 0)(desc.textAlignmentHorizontal, desc.textAlignmentVertical);
}

void ListFields(Desc& desc, FieldList& fields)
{
    fields(desc.listFlags, desc.textHeight, desc.textLetterSpacing)
        .Since(kVersionLineSpacing, desc.textLineSpacing, kDefaultLineSpacing)(desc.textCase)
        .Since(kVersionImageMapping, desc.textEncoding, 0)
        .Since(kVersionTextDirection, desc.textDirection, 0)(desc.listTextLeftMargin, desc.listTextRightMargin,
                                                             Font(desc.font), desc.kindActionA, desc.listRowHeight);
    if (fields.Has(kVersionListLook)) {
        fields(Texture(desc.listRowsBackgroundImage), Texture(desc.listSelectedRowBackgroundImage),
               desc.listOddRowsBackgroundColor, desc.listEvenRowsBackgroundColor, desc.listSelectedRowBackgroundColor,
               desc.listSelectedRowTextColor, desc.scrollBarBackgroundColor, desc.scrollBarForegroundColor,
               desc.scrollBarArrowColor, Texture(desc.scrollBarTopArrowImage), Texture(desc.scrollBarBottomArrowImage),
               Texture(desc.scrollBarBackgroundTopImage), Texture(desc.scrollBarBackgroundMiddleImage),
               Texture(desc.scrollBarBackgroundBottomImage), Texture(desc.scrollBarThumbTopImage),
               Texture(desc.scrollBarThumbMiddleImage), Texture(desc.scrollBarThumbBottomImage));
    } else {
        desc.listOddRowsBackgroundColor = GFXColor(0x444444CC);
        desc.listEvenRowsBackgroundColor = GFXColor(0x444444CC);
        desc.listSelectedRowBackgroundColor = GFXColor(0x444444FF);
        desc.listSelectedRowTextColor = GFXColor(0xFFFF00FF);
        desc.scrollBarBackgroundColor = GFXColor(0x000000FF);
        desc.scrollBarForegroundColor = GFXColor(0x666666FF);
        desc.scrollBarArrowColor = GFXColor(0x555555FF);
    }
    fields.Since(kVersionScrollBarSizes, desc.listScrollBarWidth, kDefaultScrollBarSize)
        .Since(kVersionScrollBarSizes, desc.listScrollBarArrowHeight, kDefaultScrollBarSize);
}

// Everything of a record after its tag, its kind and its parent's tag.
void ElementFields(Desc& desc, FieldList& fields)
{
    Spare<float> spare;
    fields(desc.flags)
        .Since(kVersionOrigin, desc.origin, 0)(desc.position, desc.size, desc.rotation, spare, desc.opacity,
                                               desc.fillMode)
        .Since(kVersionBlendMode, desc.blendMode, 0)(desc.shapeType, desc.zOrder)
        .Since(kVersionCornerRadius, desc.cornerRadius, kDefaultCornerRadius)(
            desc.backgroundColor, desc.foregroundColor, desc.borderColor, Texture(desc.backgroundImage))
        .Since(kVersionImageMapping, desc.backgroundImageUVOffset, Vector2(0, 0))
        .Since(kVersionImageMapping, desc.backgroundImageUVScale, Vector2(1, 1))
        .Since(kVersionImageMapping, desc.backgroundImageAddressingU, kClampAddressing)
        .Since(kVersionImageMapping, desc.backgroundImageAddressingV, kClampAddressing)
        .Since(kVersionFocusActions, desc.onGainFocusAction, "")
        .Since(kVersionFocusActions, desc.onLoseFocusAction, "")
        .Since(kVersionFocusActions, desc.onMouseEnterAction, "")
        .Since(kVersionFocusActions, desc.onMouseLeaveAction, "");

    switch (desc.kind) {
    case Kind::Label:
        TextFields(desc, fields);
        if (fields.Has(kVersionFonts))
            fields(Font(desc.font));
        break;
    case Kind::Edit:
        fields.Since(kVersionTextDirection, desc.editFlags, 0);
        TextFields(desc, fields);
        if (fields.Has(kVersionFonts))
            fields(Font(desc.font), desc.kindActionB);
        break;
    case Kind::Check:
        fields.Since(kVersionTextDirection, desc.checkFlags, 0);
        TextFields(desc, fields);
        fields(Font(desc.font), desc.kindActionA, desc.kindActionB, Texture(desc.checkedIcon),
               Texture(desc.uncheckedIcon));
        break;
    case Kind::Button:
        TextFields(desc, fields);
        if (fields.Has(kVersionFonts)) {
            fields(Font(desc.font)).Since(kVersionOnClickAction, desc.kindActionA, "")(desc.kindActionB);
        }
        break;
    case Kind::List: ListFields(desc, fields); break;
    case Kind::Progress: fields(desc.progressValue, desc.progressType); break;
    case Kind::Slider:
        fields(desc.sliderType, desc.sliderMinimum, desc.sliderMaximum, desc.sliderValue, desc.kindActionB,
               Texture(desc.sliderThumbImage));
        break;
    case Kind::Movie: fields(Reference<Resource>{desc.movie, Resource::Type::Movie, "movie"}); break;
    case Kind::RenderMap:
        fields(Reference<GFXRenderMap>{desc.renderMap, Resource::Type::RenderMap, "rendermap"});
        break;
    case Kind::PixelMap: fields(Reference<GFXPixelMap>{desc.pixelMap, Resource::Type::PixelMap, "pixelmap"}); break;
    case Kind::None:
    case Kind::Container:
    case Kind::Picture:
    case Kind::VideoCapture:
    case Kind::WebView: break;
    }
}

// Where the section that has just been entered ends.
uint32_t SectionEnd(const File& file)
{
    return file.GetPosition() + file.GetCurrentSectionSize();
}

bool IsCut(const File& file, uint32_t sectionEnd)
{
    return file.HasOverrun() || file.GetPosition() > sectionEnd;
}

} // namespace

bool HUDTemplate::Load()
{
    File file;
    uint8_t version = 0;
    if (!OpenForLoad(file, version, kVersion))
        return false;

    if (FileSection section{file})
        file >> m_initialActionTag;
    if (FileSection section{file})
        ReadElements(file, version);
    if (FileSection section{file})
        ReadActions(file, version);
    if (FileSection section{file})
        ReadTimers(file);

    file.Close();
    SetModified(false);
    return true;
}

bool HUDTemplate::Reload()
{
    RemoveAllElementDescs();
    RemoveAllActionDescs();
    RemoveAllTimerDescs();
    return Load();
}

// A false count ends at the section's end, and the record that it cuts is dropped.
void HUDTemplate::ReadElements(File& file, uint8_t version)
{
    const uint32_t end = SectionEnd(file);
    const auto count = file.Read<uint32_t>();
    FieldList fields(file, version);
    // How many zeros each repeated tag has been given so far. Names are only added here, so those with fewer zeros
    // are still taken, and a file of one tag repeated takes linear time.
    StringHashTable<uint32_t> zerosByTag;
    for (uint32_t index = 0; index < count && !IsCut(file, end) && file.GetPosition() < end; ++index) {
        const auto read = file.Read<String>();
        const auto kind = file.Read<Kind>();
        // A repeated tag gains zeros until it is new.
        uint32_t* zeros = zerosByTag.Get(read);
        String tag = read;
        if (zeros)
            tag += std::string(*zeros, '0');
        ElementDesc* desc = nullptr;
        uint32_t added = 0;
        while (!(desc = AddElementDesc(tag, kind)) && (tag.IsEmpty() || m_elements.Contains(tag))) {
            tag += '0';
            ++added;
        }
        if (!desc)
            return;
        if (zeros)
            *zeros += added;
        else
            zerosByTag.Add(read, added);
        file >> desc->parentTag;
        ElementFields(*desc, fields);
        if (IsCut(file, end)) {
            m_elements.Remove(tag);
            return;
        }
    }
}

void HUDTemplate::ReadActions(File& file, uint8_t version)
{
    const uint32_t end = SectionEnd(file);
    const auto count = file.Read<uint16_t>();
    for (uint32_t index = 0; index < count && !IsCut(file, end) && file.GetPosition() < end; ++index) {
        const auto tag = file.Read<String>();
        // An entry without a tag carries no texts.
        const auto commandCount = file.Read<uint16_t>();
        ActionDesc* desc = tag.IsEmpty() ? nullptr : AddActionDesc(tag);
        for (uint32_t command = 0; !tag.IsEmpty() && command < commandCount && !IsCut(file, end); ++command) {
            const auto text = file.Read<String>();
            if (desc && !text.IsEmpty())
                desc->commands.Add(text);
        }
        if (version >= kVersionActionNotes) {
            const auto note = file.Read<String>();
            if (desc)
                desc->note = note;
        }
        if (IsCut(file, end)) {
            if (desc)
                m_actions.Remove(tag);
            return;
        }
    }
}

void HUDTemplate::ReadTimers(File& file)
{
    const uint32_t end = SectionEnd(file);
    const auto count = file.Read<uint16_t>();
    for (uint32_t index = 0; index < count && !IsCut(file, end) && file.GetPosition() < end; ++index) {
        const auto tag = file.Read<String>();
        TimerDesc read;
        file >> read.tickTimeMs >> read.onTickAction;
        if (IsCut(file, end))
            return;
        if (TimerDesc* desc = AddTimerDesc(tag))
            *desc = read;
    }
}

bool HUDTemplate::Save()
{
    File file;
    if (!OpenForSave(file, kVersion))
        return false;
    if (FileSection section{file})
        file << m_initialActionTag;
    if (FileSection section{file})
        WriteElements(file);
    if (FileSection section{file})
        WriteActions(file);
    if (FileSection section{file})
        WriteTimers(file);
    return FinishSave(file);
}

void HUDTemplate::WriteElements(File& file)
{
    file << m_elements.GetCount();
    FieldList fields(file, kVersion);
    for (uint32_t index = 0; index < m_elements.GetCount(); ++index) {
        ElementDesc& desc = *m_elements.GetAt(index);
        if (!m_elements.Contains(desc.parentTag))
            desc.parentTag.Empty();
        file << m_elements.GetKeyAt(index) << desc.kind << desc.parentTag;
        ElementFields(desc, fields);
    }
}

// Counts are 16 bits wide, so what lies beyond 65,535 is left out.
void HUDTemplate::WriteActions(File& file) const
{
    const auto count = uint16_t(std::min<uint32_t>(m_actions.GetCount(), UINT16_MAX));
    file << count;
    for (uint32_t index = 0; index < count; ++index) {
        const ActionDesc& desc = *m_actions.GetAt(index);
        const auto commandCount = uint16_t(std::min<uint32_t>(desc.commands.GetCount(), UINT16_MAX));
        file << m_actions.GetKeyAt(index) << commandCount;
        for (uint32_t command = 0; command < commandCount; ++command)
            file << desc.commands[command];
        file << desc.note;
    }
}

void HUDTemplate::WriteTimers(File& file) const
{
    const auto count = uint16_t(std::min<uint32_t>(m_timers.GetCount(), UINT16_MAX));
    file << count;
    for (uint32_t index = 0; index < count; ++index) {
        const TimerDesc& desc = *m_timers.GetAt(index);
        file << m_timers.GetKeyAt(index) << desc.tickTimeMs << desc.onTickAction;
    }
}

} // namespace Corvane::EngineCore
