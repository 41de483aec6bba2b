#include "authoring/HUDTemplateWriter.h"

#include <bit>
#include <fstream>
#include <span>

namespace Corvane::Authoring {

namespace {

std::string Bytes(uint32_t value, int width)
{
    std::string bytes;
    for (int index = 0; index < width; ++index)
        bytes += char(value >> 8 * index);
    return bytes;
}

std::string U8(uint8_t value)
{
    return Bytes(value, 1);
}
std::string U16(uint32_t value)
{
    return Bytes(value, 2);
}
std::string U32(uint32_t value)
{
    return Bytes(value, 4);
}
std::string F32(float value)
{
    return U32(std::bit_cast<uint32_t>(value));
}
std::string Floats(std::span<const float> values)
{
    std::string bytes;
    for (float value : values)
        bytes += F32(value);
    return bytes;
}
std::string Str(std::string_view text)
{
    return U32(uint32_t(text.size())).append(text);
}
// A colour lies in the file as its packed word, least significant byte first.
std::string Color(uint32_t rgba)
{
    return U32(rgba);
}
std::string Section(std::string_view payload)
{
    return Str(payload);
}

} // namespace

HUDTemplateWriter& HUDTemplateWriter::InitialAction(std::string tag)
{
    m_initialAction = std::move(tag);
    return *this;
}

HUDTemplateWriter& HUDTemplateWriter::Element(const ElementRecord& element)
{
    m_elements.push_back(Record(element));
    return *this;
}

HUDTemplateWriter& HUDTemplateWriter::ElementCount(uint32_t count)
{
    m_elementCount = count;
    return *this;
}

HUDTemplateWriter& HUDTemplateWriter::Action(std::string tag, std::vector<std::string> commands, std::string note)
{
    std::string entry = Str(tag) + U16(uint32_t(commands.size()));
    if (!tag.empty()) {
        for (const std::string& command : commands)
            entry += Str(command);
    }
    if (m_version >= 9)
        entry += Str(note);
    m_actions.push_back(entry);
    return *this;
}

HUDTemplateWriter& HUDTemplateWriter::Timer(std::string tag, uint32_t tickMs, std::string action)
{
    m_timers.push_back(Str(tag) + U32(tickMs) + Str(action));
    return *this;
}

std::string HUDTemplateWriter::TextBlock(const ElementRecord& e) const
{
    std::string bytes = Str(e.text) + F32(e.textHeight) + F32(e.letterSpacing);
    if (m_version >= 8)
        bytes += F32(e.lineSpacing);
    bytes += U8(e.textCase);
    if (m_version >= 11)
        bytes += U8(e.textEncoding);
    if (m_version >= 12)
        bytes += U8(e.textDirection);
    return bytes + U8(e.alignment[0]) + U8(e.alignment[1]);
}

std::string HUDTemplateWriter::Record(const ElementRecord& e) const
{
    const int v = m_version;
    std::string bytes = Str(e.tag) + U8(e.kind) + Str(e.parent) + U32(e.flags);
    if (v >= 5)
        bytes += U8(e.origin);
    bytes += Floats(e.position) + Floats(e.size) + F32(e.rotation) + F32(e.spare) + U8(e.opacity) + U8(e.fillMode);
    if (v >= 7)
        bytes += U8(e.blendMode);
    bytes += U8(e.shapeType) + U8(e.zOrder);
    if (v >= 4)
        bytes += F32(e.cornerRadius);
    for (uint32_t color : e.colors)
        bytes += Color(color);
    bytes += Str(e.backgroundImage);
    if (v >= 11)
        bytes += Floats(e.uvOffset) + Floats(e.uvScale) + U8(e.addressing[0]) + U8(e.addressing[1]);
    if (v >= 2) {
        for (const std::string& action : e.focusActions)
            bytes += Str(action);
    }

    switch (e.kind) {
    case kLabel:
        bytes += TextBlock(e);
        if (v >= 1)
            bytes += Str(e.font);
        break;
    case kEdit:
        if (v >= 12)
            bytes += U8(e.kindFlags);
        bytes += TextBlock(e);
        if (v >= 1)
            bytes += Str(e.font) + Str(e.actionB);
        break;
    case kCheck:
        if (v >= 12)
            bytes += U8(e.kindFlags);
        bytes += TextBlock(e) + Str(e.font) + Str(e.actionA) + Str(e.actionB) + Str(e.icons[0]) + Str(e.icons[1]);
        break;
    case kButton:
        bytes += TextBlock(e);
        if (v >= 1) {
            bytes += Str(e.font);
            if (v >= 3)
                bytes += Str(e.actionA);
            bytes += Str(e.actionB);
        }
        break;
    case kList:
        bytes += U8(e.kindFlags) + F32(e.textHeight) + F32(e.letterSpacing);
        if (v >= 8)
            bytes += F32(e.lineSpacing);
        bytes += U8(e.textCase);
        if (v >= 11)
            bytes += U8(e.textEncoding);
        if (v >= 12)
            bytes += U8(e.textDirection);
        bytes += F32(e.listSizes[0]) + F32(e.listSizes[1]) + Str(e.font) + Str(e.actionA) + F32(e.listSizes[2]);
        if (v >= 6) {
            bytes += Str(e.rowImages[0]) + Str(e.rowImages[1]);
            for (uint32_t color : e.listColors)
                bytes += Color(color);
            for (const std::string& image : e.scrollBarImages)
                bytes += Str(image);
        }
        if (v >= 10)
            bytes += Floats(e.scrollBarSizes);
        break;
    case kProgress: bytes += U8(e.progress[0]) + U8(e.progress[1]); break;
    case kSlider:
        bytes += U8(e.sliderType) + U16(uint16_t(e.slider[0])) + U16(uint16_t(e.slider[1])) +
                 U16(uint16_t(e.slider[2])) + Str(e.actionB) + Str(e.icons[0]);
        break;
    case kMovie:
    case kRenderMap:
    case kPixelMap: bytes += Str(e.map); break;
    default: break;
    }
    return bytes;
}

std::string HUDTemplateWriter::Build() const
{
    std::string elements = U32(m_elementCount >= 0 ? uint32_t(m_elementCount) : uint32_t(m_elements.size()));
    for (const std::string& record : m_elements)
        elements += record;
    std::string actions = U16(uint32_t(m_actions.size()));
    for (const std::string& entry : m_actions)
        actions += entry;
    std::string timers = U16(uint32_t(m_timers.size()));
    for (const std::string& entry : m_timers)
        timers += entry;
    return Str("VhX") + U8(m_version) + Section(Str(m_initialAction)) + Section(elements) + Section(actions) +
           Section(timers);
}

bool HUDTemplateWriter::Save(const std::filesystem::path& home, const std::string& name) const
{
    const std::filesystem::path path = home / "Resources" / "HUD" / (name + ".hud");
    std::error_code failure; // shows when the file is opened
    std::filesystem::create_directories(path.parent_path(), failure);
    return bool(std::ofstream(path, std::ios::binary) << Build() << std::flush);
}

} // namespace Corvane::Authoring
