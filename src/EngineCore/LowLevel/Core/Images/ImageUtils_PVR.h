// The container of PVR and ETC files, and PVRTC blocks. Rows keep the order of the file.
#pragma once

#include "EngineCore/LowLevel/Core/Images/Image.h"

namespace Corvane::EngineCore::ImageUtils {

struct PVRHeader {
    bool hasMagic = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t extraLevelCount = 0;                 // the mip levels after level 0
    GFXPixelFormat format = GFXPixelFormat::None; // a PVRTC format, ETC1 or None
    bool hasAlpha = false;
    std::span<const uint8_t> data; // as much of what the header announces as the file holds
};

// Both fail only when the file is shorter than a header. The info's level count is the file's field, at least 1.
std::optional<PVRHeader> ReadPVRHeader(std::span<const uint8_t> file);
std::optional<ImageInfo> GetPVRInfo(std::span<const uint8_t> file);

// Level 0 of a PVRTC file, as RGBA when the file has alpha and as RGB otherwise.
std::optional<Image> DecodePVR(std::span<const uint8_t> file);

// RGBA, whichever of the four PVRTC formats the blocks have. Both sides must be powers of two.
std::optional<Image> DecompressPVRTC(const ImageView& blocks);

} // namespace Corvane::EngineCore::ImageUtils
