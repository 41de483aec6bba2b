// Writes HUD template files of any version from 0 to 12, for tests and samples. It shares no code with the runtime's
// reader: each version's fields are written out here as that version lays them down.
//
//     HUDTemplateWriter(7)
//         .Element({.tag = "panel", .kind = HUDTemplateWriter::kContainer})
//         .Element({.tag = "ok", .kind = HUDTemplateWriter::kButton, .parent = "panel", .text = "OK"})
//         .Action("onOK", {"<4><4,5>panel<3,1>0"})
//         .Save(home, "Menu");
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace Corvane::Authoring {

class HUDTemplateWriter {
public:
    static constexpr uint8_t kNewestVersion = 12;

    enum Kind : uint8_t {
        kContainer = 1,
        kButton,
        kList,
        kLabel,
        kPicture,
        kEdit,
        kMovie,
        kProgress,
        kSlider = 11,
        kRenderMap,
        kPixelMap = 14,
        kCheck,
    };

    // Colours are 0xRRGGBBAA. Resources are named; "" is none. A version that lacks a field does not write it.
    struct ElementRecord {
        std::string tag;
        uint8_t kind = kContainer;
        std::string parent = {};
        uint32_t flags = 0;
        uint8_t origin = 0;
        std::array<float, 2> position = {};
        std::array<float, 2> size = {};
        float rotation = 0;
        float spare = 0;
        uint8_t opacity = 0;
        uint8_t fillMode = 0;
        uint8_t blendMode = 0;
        uint8_t shapeType = 0;
        uint8_t zOrder = 0;
        float cornerRadius = 0;
        std::array<uint32_t, 3> colors = {}; // background, foreground, border
        std::string backgroundImage = {};
        std::array<float, 2> uvOffset = {};
        std::array<float, 2> uvScale = {};
        std::array<uint8_t, 2> addressing = {};
        std::array<std::string, 4> focusActions = {}; // gain focus, lose focus, mouse enter, mouse leave

        std::string text = {};
        float textHeight = 0;
        float letterSpacing = 0;
        float lineSpacing = 0;
        uint8_t textCase = 0;
        uint8_t textEncoding = 0;
        uint8_t textDirection = 0;
        std::array<uint8_t, 2> alignment = {};
        std::string font = {};
        std::string actionA = {}; // on click, on checked, on selection changed
        std::string actionB = {}; // on clicked, on unchecked, on changed
        uint8_t kindFlags = 0;    // of an edit, a check or a list
        std::array<std::string, 2> icons = {};

        std::array<float, 3> listSizes = {}; // left margin, right margin, row height
        std::array<std::string, 2> rowImages = {};
        std::array<uint32_t, 7> listColors = {};
        std::array<std::string, 8> scrollBarImages = {};
        std::array<float, 2> scrollBarSizes = {};

        std::array<uint8_t, 2> progress = {}; // value, type
        uint8_t sliderType = 0;
        std::array<int16_t, 3> slider = {}; // minimum, maximum, value
        std::string map = {};               // the movie, render map or pixel map
    };

    explicit HUDTemplateWriter(uint8_t version = kNewestVersion) : m_version(version) {}

    HUDTemplateWriter& InitialAction(std::string tag);
    HUDTemplateWriter& Element(const ElementRecord& element);
    // The note is written from version 9 on.
    HUDTemplateWriter& Action(std::string tag, std::vector<std::string> commands, std::string note = {});
    HUDTemplateWriter& Timer(std::string tag, uint32_t tickMs, std::string action);
    // Writes the element section's count as given, not as counted.
    HUDTemplateWriter& ElementCount(uint32_t count);

    std::string Build() const;
    // As "Resources/HUD/<name>.hud" under the home folder.
    bool Save(const std::filesystem::path& home, const std::string& name) const;

private:
    std::string Record(const ElementRecord& element) const;
    std::string TextBlock(const ElementRecord& element) const;

    uint8_t m_version;
    std::string m_initialAction;
    std::vector<std::string> m_elements;
    std::vector<std::string> m_actions;
    std::vector<std::string> m_timers;
    int64_t m_elementCount = -1;
};

} // namespace Corvane::Authoring
