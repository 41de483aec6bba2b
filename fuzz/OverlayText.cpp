// Overlay text as the HUD and the editor draw it: the box, angle, alignments, spacings, cursor and clips come from the
// input, then the text itself, in one of three fonts: glyphs drawn from the outlines of a TrueType face, a code page's
// grid in one texture, and the digit font's smaller grid.
#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXOverlay.h"
#include "fuzz/FuzzKernel.h"

#include <array>
#include <fstream>
#include <fuzzer/FuzzedDataProvider.h>
#include <iterator>
#include <vector>

using namespace Corvane::EngineCore;
using Corvane::Fuzzing::WriteFile;

namespace {

constexpr const char* kOutlines = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The header that every resource file starts with.
void AppendHeader(std::vector<uint8_t>& bytes, uint8_t version)
{
    for (const uint8_t byte : {3, 0, 0, 0, int('V'), int('h'), int('X')})
        bytes.push_back(byte);
    bytes.push_back(version);
}

void AppendU32(std::vector<uint8_t>& bytes, uint32_t value, int width = 4)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back(uint8_t(value >> (8 * i)));
}

// A 16 x 16 grey ramp, as an uncompressed 32-bit TGA.
std::vector<uint8_t> MakeGlyphTexture()
{
    std::vector<uint8_t> tga = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 32, 8};
    for (uint32_t i = 0; i < 256; ++i) {
        const auto value = uint8_t(i);
        tga.insert(tga.end(), {value, value, value, uint8_t(255 - value)});
    }
    return tga;
}

std::array<Ref<GFXFont>, 3> LoadFonts()
{
    ResourceFactory& factory = Resource::GetFactory();
    const auto write = [&](Resource::Type type, std::string_view name, const std::vector<uint8_t>& bytes) {
        const std::filesystem::path path(factory.BuildPath(type, name).CStr());
        std::filesystem::create_directories(path.parent_path());
        WriteFile(path, bytes);
    };
    write(Resource::Type::Texture, "Glyphs", MakeGlyphTexture());

    std::ifstream file(kOutlines, std::ios::binary);
    const std::vector<uint8_t> outlines{std::istreambuf_iterator<char>(file), {}};
    std::vector<uint8_t> dynamic;
    AppendHeader(dynamic, 3);
    AppendU32(dynamic, uint32_t(GFXFontType::Dynamic));
    AppendU32(dynamic, 0);
    AppendU32(dynamic, 256, 2); // the page size
    AppendU32(dynamic, uint32_t(outlines.size()));
    dynamic.insert(dynamic.end(), outlines.begin(), outlines.end());
    write(Resource::Type::Font, "Outlines", dynamic);

    for (const auto& [name, type] : {std::pair{"CodePage", GFXFontType::Texture}, {"Digits", GFXFontType::Numeric}}) {
        std::vector<uint8_t> grid;
        AppendHeader(grid, 1);
        AppendU32(grid, uint32_t(type));
        AppendU32(grid, 0);
        AppendU32(grid, 6);
        grid.insert(grid.end(), {'G', 'l', 'y', 'p', 'h', 's'});
        write(Resource::Type::Font, name, grid);
    }
    std::array<Ref<GFXFont>, 3> fonts = {factory.GetResource<GFXFont>("Outlines"),
                                         factory.GetResource<GFXFont>("CodePage"),
                                         factory.GetResource<GFXFont>("Digits")};
    for (const Ref<GFXFont>& font : fonts) {
        if (!font)
            std::abort(); // nothing to lay out with
    }
    return fonts;
}

Vector2 ConsumeCorner(FuzzedDataProvider& input)
{
    const float x = input.ConsumeFloatingPoint<float>();
    return {x, input.ConsumeFloatingPoint<float>()};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    GFXDevice& device = *Corvane::Fuzzing::StartKernel().GetGFXDevice();
    static const std::array<Ref<GFXFont>, 3> fonts = LoadFonts();

    FuzzedDataProvider input(data, size);
    OverlayText text;
    text.font = fonts[input.ConsumeIntegralInRange<size_t>(0, fonts.size() - 1)];
    // Mostly boxes on the screen, sometimes anything at all.
    if (input.ConsumeBool()) {
        text.min = ConsumeCorner(input);
        text.max = ConsumeCorner(input);
        text.angle = input.ConsumeFloatingPoint<float>();
        text.height = input.ConsumeFloatingPoint<float>();
        text.characterSpacing = input.ConsumeFloatingPoint<float>();
        text.lineSpacing = input.ConsumeFloatingPoint<float>();
        text.topClip = input.ConsumeFloatingPoint<float>();
        text.bottomClip = input.ConsumeFloatingPoint<float>();
    } else {
        text.min = {input.ConsumeFloatingPointInRange(-1.5f, 1.0f), input.ConsumeFloatingPointInRange(-1.5f, 1.0f)};
        text.max = text.min + Vector2(input.ConsumeProbability<float>() * 2, input.ConsumeProbability<float>() * 2);
        text.angle = input.ConsumeFloatingPointInRange(-4.0f, 4.0f);
        text.height = input.ConsumeProbability<float>();
        text.characterSpacing = input.ConsumeFloatingPointInRange(-1.0f, 1.0f);
        text.lineSpacing = input.ConsumeFloatingPointInRange(-0.5f, 0.5f);
        text.topClip = input.ConsumeProbability<float>();
        text.bottomClip = input.ConsumeProbability<float>();
    }
    text.utf8 = input.ConsumeBool();
    text.rightToLeft = input.ConsumeBool();
    text.fixedWidth = input.ConsumeBool();
    text.mipmapped = input.ConsumeBool();
    text.blend = OverlayBlend(input.ConsumeIntegralInRange(0, 2));
    text.alignment = TextAlignment(input.ConsumeIntegralInRange(0, 3));
    text.verticalAlignment = TextVerticalAlignment(input.ConsumeIntegralInRange(0, 1));
    text.cursor = input.ConsumeIntegral<uint16_t>();
    const std::string characters = input.ConsumeRemainingBytesAsString();
    text.text = characters;

    GFXOverlay& overlay = device.GetOverlay();
    if (overlay.BeginOverlay(input.ConsumeBool())) {
        (void)overlay.DrawOverlayText(text);
        overlay.EndOverlay();
    }
    return 0;
}
