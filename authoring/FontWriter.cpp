#include "authoring/FontWriter.h"

#include "EngineCore/LowLevel/Graphics/Fonts/FontFace.h"

#include <cstdint>
#include <fstream>
#include <iterator>
#include <span>
#include <stdexcept>

namespace Corvane::Authoring {

namespace {

constexpr uint8_t kVersion = 3;
constexpr uint8_t kDynamicFont = 3;
constexpr uint32_t kGlyphsPerSide = 16;

void Put(std::string& file, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file += char(value >> (8 * i) & 0xFF);
}

} // namespace

FontWriter::FontWriter(const std::filesystem::path& outlines, uint16_t pageSize) : m_pageSize(pageSize)
{
    std::ifstream file(outlines, std::ios::binary);
    m_outlines.assign(std::istreambuf_iterator<char>(file), {});
    if (!file.good() && !file.eof())
        m_outlines.clear();
    if (m_outlines.empty())
        throw std::runtime_error("cannot read " + outlines.string());
    if (pageSize < kGlyphsPerSide)
        throw std::runtime_error(outlines.string() + ": pages of " + std::to_string(pageSize) +
                                 " pixels leave no room for a glyph");

    if (m_outlines.size() > UINT32_MAX)
        throw std::runtime_error(outlines.string() + ": too large for a font file");

    // The engine opens the outlines in the same way when it draws the first text.
    EngineCore::FontFace face;
    const std::span bytes(reinterpret_cast<const uint8_t*>(m_outlines.data()), m_outlines.size());
    if (!face.Open(bytes, pageSize / kGlyphsPerSide))
        throw std::runtime_error(outlines.string() + ": FreeType finds no font in it");
}

std::string FontWriter::Build() const
{
    // The resource header, the type word with the encoding, which only texture fonts use, and the reserved word.
    std::string file;
    Put(file, 3, 4);
    file += "VhX";
    Put(file, kVersion, 1);
    Put(file, kDynamicFont, 4);
    Put(file, 0, 4);
    Put(file, m_pageSize, 2);
    Put(file, m_outlines.size(), 4);
    return file + m_outlines;
}

bool FontWriter::Save(const std::filesystem::path& home, const std::string& name) const
{
    const std::filesystem::path path = home / "Resources" / "Fonts" / (name + ".fnt");
    const std::filesystem::path part = path.string() + ".part";
    std::error_code failure;
    std::filesystem::create_directories(path.parent_path(), failure);
    std::ofstream file(part, std::ios::binary);
    file << Build() << std::flush;
    if (!file)
        return false;
    file.close();
    std::filesystem::rename(part, path, failure);
    return !failure;
}

} // namespace Corvane::Authoring
