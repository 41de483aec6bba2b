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

    // The pixels last until the next call.
    std::optional<Bitmap> Render(uint32_t character);

private:
    std::shared_ptr<FT_LibraryRec_> m_library;
    FT_FaceRec_* m_face = nullptr;
};

} // namespace Corvane::EngineCore
