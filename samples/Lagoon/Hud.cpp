#include "Hud.h"

#include "EngineCore/LowLevel/Graphics/Fonts/GFXFont.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "authoring/FontWriter.h"
#include "authoring/HUDTemplateWriter.h"
#include "authoring/OggTheoraWriter.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Corvane::Lagoon {

namespace {

constexpr const char* kOutlines = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint16_t kPageSize = 256;
// A template's positions run from -1 to 1 across the screen, and its sizes from 0 to 2.
constexpr uint8_t kBottomLeft = 7; // the HUD's origins
constexpr uint32_t kShown = 0x3;   // visible and active
constexpr uint32_t kHidden = 0x2;  // active only
constexpr uint32_t kLampSide = 64;

} // namespace

void MakeHudFont(const std::filesystem::path& folder)
{
    if (!FontWriter(kOutlines, kPageSize).Save(folder, "Sans") || !Resource::GetFactory().GetResource<GFXFont>("Sans"))
        throw std::runtime_error("cannot make the font Sans");
}

namespace {

// A beam sweeping round a dark sky, one turn in two seconds. Chroma is neutral: the picture is grey.
std::vector<uint8_t> MakeLampMovie()
{
    constexpr uint32_t kFrames = 50;
    OggTheoraSettings settings;
    settings.width = settings.height = kLampSide;
    settings.frameCount = kFrames;
    settings.quality = 40;
    return EncodeOggTheora(
        settings, [](uint32_t frame, std::span<uint8_t> y, std::span<uint8_t> u, std::span<uint8_t> v) {
            const float beam = 6.2831853f * float(frame) / kFrames;
            for (uint32_t row = 0; row < kLampSide; ++row) {
                for (uint32_t column = 0; column < kLampSide; ++column) {
                    const float dx = float(column) - kLampSide / 2.0f + 0.5f;
                    const float dy = float(row) - kLampSide / 2.0f + 0.5f;
                    const float off = std::fabs(std::remainder(std::atan2(dy, dx) - beam, 6.2831853f));
                    const float lit = std::max(0.0f, 1 - off / 0.5f) + (std::hypot(dx, dy) < 4 ? 1.0f : 0.0f);
                    y[row * kLampSide + column] = uint8_t(30 + 200 * std::min(lit, 1.0f));
                }
            }
            std::ranges::fill(u, uint8_t(128));
            std::ranges::fill(v, uint8_t(128));
        });
}

} // namespace

void MakeHelm(const std::filesystem::path& folder)
{
    using Element = HUDTemplateWriter::ElementRecord;
    const std::string sendChange = "<23><8,2>13<2,6>Lagoon<2,14>onSpeedChanged";
    const bool saved = HUDTemplateWriter()
                           .Element(Element{.tag = "Speed",
                                            .kind = HUDTemplateWriter::kLabel,
                                            .flags = kShown,
                                            .origin = kBottomLeft,
                                            .position = {-0.96f, -0.78f},
                                            .size = {0.4f, 0.14f},
                                            .opacity = 255,
                                            .colors = {0x00000060, 0xFFFFFFFF, 0x00000000},
                                            .text = "Speed",
                                            .textHeight = 0.8f,
                                            .font = "Sans"})
                           .Element(Element{.tag = "Throttle",
                                            .kind = HUDTemplateWriter::kSlider,
                                            .flags = kShown,
                                            .origin = kBottomLeft,
                                            .position = {-0.96f, -0.94f},
                                            .size = {0.4f, 0.14f},
                                            .opacity = 255,
                                            .colors = {0xFFFFFF50, 0xFFB030FF, 0x00000080},
                                            .actionB = "ChangeSpeed",
                                            .slider = {3, 24, 9}})
                           .Element(Element{.tag = "Lamp",
                                            .kind = HUDTemplateWriter::kMovie,
                                            .flags = kHidden,
                                            .origin = kBottomLeft,
                                            .position = {-0.52f, -0.94f},
                                            .size = {0.2f, 0.3f},
                                            .opacity = 255,
                                            .colors = {0xFFFFFFFF, 0xFFFFFFFF, 0x00000080},
                                            .map = "Lamp"})
                           .Action("ChangeSpeed", {sendChange})
                           .Save(folder, "Helm");
    if (!saved)
        throw std::runtime_error("cannot make the template Helm");

    const std::vector<uint8_t> movie = MakeLampMovie();
    std::filesystem::create_directories(folder / "Resources/Movies");
    std::ofstream(folder / "Resources/Movies/Lamp.ogg", std::ios::binary)
        .write(reinterpret_cast<const char*>(movie.data()), std::streamsize(movie.size()));
}

} // namespace Corvane::Lagoon
