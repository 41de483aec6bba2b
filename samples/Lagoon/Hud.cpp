#include "Hud.h"

#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace Corvane::Lagoon {

namespace {

constexpr const char* kOutlines = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint16_t kPageSize = 256;

void Put(std::string& file, uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        file += char(value >> (8 * i) & 0xFF);
}

} // namespace

void MakeHudFont(Workshop&)
{
    std::ifstream source(kOutlines, std::ios::binary);
    const std::string outlines{std::istreambuf_iterator<char>(source), {}};
    if (outlines.empty())
        throw std::runtime_error(std::string("cannot read ") + kOutlines);

    // The resource header, then a dynamic font of ASCII text, its page size and its outlines.
    std::string file;
    Put(file, 3, 4);
    file += "VhX";
    Put(file, 3, 1);
    Put(file, uint8_t(GFXFontType::Dynamic), 1);
    Put(file, 0, 1 + 2 + 4);
    Put(file, kPageSize, 2);
    Put(file, outlines.size(), 4);
    file += outlines;

    const std::filesystem::path path = Resource::GetFactory().BuildSavePath(GFXFont::kType, "Sans").CStr();
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << file;
    if (!Resource::GetFactory().GetResource<GFXFont>("Sans"))
        throw std::runtime_error("cannot make the font Sans");
}

} // namespace Corvane::Lagoon
