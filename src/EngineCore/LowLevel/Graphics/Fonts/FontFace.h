// An outline font at one size, which FreeType rasterises. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace Corvane::EngineCore {

class FontFace {
public:
    // One byte of coverage for each pixel.
    struct Bitmap {
        uint32_t width = 0;
        uint32_t height = 0;
        const uint8_t* bottomRow = nullptr; // null when there is nothing to draw
        ptrdiff_t rowStep = 0;              // to the row above
        int32_t raise = 0;                  // rows from the baseline up to the bottom row; below it when negative
    };

    // All faces share one library object, which those still open keep alive.
    static void ReleaseLibrary();

    FontFace() = default;
    FontFace(const FontFace&) = delete;
    FontFace& operator=(const FontFace&) = delete;
    ~FontFace() { Close(); }

    // The file's bytes must last until the face is closed.
    [[nodiscard]] bool Open(std::span<const uint8_t> file, uint32_t pixelSize);
    void Close();
    bool IsOpen() const { return m_face != nullptr; }
    // Rows from the bottom of a line up to the baseline: the face's descent at this size.
    uint32_t GetBaseline() const { return m_baseline; }

    // The pixels last until the next call.
    std::optional<Bitmap> Render(uint32_t character);

private:
    std::shared_ptr<FT_LibraryRec_> m_library;
    FT_FaceRec_* m_face = nullptr;
    uint32_t m_baseline = 0;
};

} // namespace Corvane::EngineCore
