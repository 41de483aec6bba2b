// DDS files, their zlib-compressed twins (DDZ), and DXT blocks. Rows keep the order of the file.
#pragma once

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Images/Image.h"

namespace Corvane::EngineCore::ImageUtils {

// DDS and DDZ files differ only in their magic, and in that the data of a DDZ file is one zlib stream.
struct DDSHeader {
    enum class Container { Unknown, DDS, DDZ };

    Container container = Container::Unknown;
    ImageInfo info; // the format is BGR, BGRA, one of the DXT formats or None
    uint32_t pitchOrLinearSize = 0;
    std::span<const uint8_t> data; // the rest of the file
};

// Fails only when the file is shorter than a header.
std::optional<DDSHeader> ReadDDSHeader(std::span<const uint8_t> file);

// Nothing unless the file is a DDS file of a known format.
std::optional<ImageInfo> GetDDSInfo(std::span<const uint8_t> file);

// Of a DDZ file whose header may still be arriving: the size once it is there, and the rest with the whole header.
std::optional<ImageInfo> GetDDZInfo(std::span<const uint8_t> file);

// What a DDS file would hold as its data.
std::optional<Buffer> InflateDDZ(const DDSHeader& header);

// Level 0 as RGB or RGBA, from a file or from its inflated data.
std::optional<Image> DecodeDDS(std::span<const uint8_t> file);
std::optional<Image> DecodeDDS(const ImageInfo& info, std::span<const uint8_t> data);

// DXT1 gives RGB, DXT3 and DXT5 give RGBA. The low bits of the colours stay clear: white is 248, 252, 248.
std::optional<Image> DecodeDXT(const ImageView& blocks);

} // namespace Corvane::EngineCore::ImageUtils
