// Writes a font file for texts that the engine draws from a TrueType or OpenType file's outlines, rendering each glyph
// the first time that a text needs it into square pages of 16 × 16 glyphs.
//
//     FontWriter("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf").Save(home, "Sans");
//
// HUD components then name the font "Sans".
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace Corvane::Authoring {

class FontWriter {
public:
    // Throws std::runtime_error, naming the file, when it cannot be read or FreeType finds no face in it.
    // A glyph's cell is a sixteenth of the page's side, in pixels.
    explicit FontWriter(const std::filesystem::path& outlines, uint16_t pageSize = 256);

    std::string Build() const;
    // As Resources/Fonts/NAME.fnt, replacing a file of that name only by a whole new one.
    bool Save(const std::filesystem::path& home, const std::string& name) const;

private:
    std::string m_outlines;
    uint16_t m_pageSize;
};

} // namespace Corvane::Authoring
