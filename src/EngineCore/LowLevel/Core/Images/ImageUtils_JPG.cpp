// libjpeg reports an error by jumping back to the member function that called it. Those functions, and the
// callbacks that the jump leaves, therefore hold no object with a destructor.
#include "EngineCore/LowLevel/Core/Images/ImageUtils_JPG.h"

#include "EngineCore/LowLevel/Core/Images/ImageUtils.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

#include <jerror.h>

namespace Corvane::EngineCore::ImageUtils {
namespace {

constexpr int kComponentCount = 3;

// Even a flat picture spends a bit on every 8x8 block, so a file that claims more than this is broken.
constexpr uint64_t kMaxPixelsPerByte = 8 * DCTSIZE2;

struct ErrorTrap : jpeg_error_mgr {
    std::jmp_buf landing;

    ErrorTrap()
    {
        jpeg_std_error(this);
        error_exit = [](j_common_ptr codec) { std::longjmp(static_cast<ErrorTrap*>(codec->err)->landing, 1); };
        emit_message = [](j_common_ptr, int) {};
    }
};

class Reader {
public:
    explicit Reader(std::span<const uint8_t> file) : m_file(file)
    {
        m_codec.err = &m_trap;
        m_trap.emit_message = RefuseCutScan;
    }
    Reader(const Reader&) = delete;
    ~Reader() { jpeg_destroy_decompress(&m_codec); }

    uint32_t GetWidth() const { return m_codec.image_width; }
    uint32_t GetHeight() const { return m_codec.image_height; }

    bool ReadHeader()
    {
        if (setjmp(m_trap.landing))
            return false;

        // At the end of the data this source warns, and supplies an end-of-image marker.
        jpeg_create_decompress(&m_codec);
        jpeg_mem_src(&m_codec, m_file.data(), m_file.size());
        m_codec.client_data = this;
        return jpeg_read_header(&m_codec, FALSE) == JPEG_HEADER_OK &&
               (m_codec.jpeg_color_space == JCS_RGB || m_codec.jpeg_color_space == JCS_YCbCr);
    }

    bool ReadPixels(Image& image)
    {
        if (setjmp(m_trap.landing))
            return false;

        jpeg_start_decompress(&m_codec);
        if (m_codec.output_components != kComponentCount)
            return false;
        while (m_codec.output_scanline < image.height) {
            const size_t row = image.height - 1 - m_codec.output_scanline;
            JSAMPROW samples = &image.pixels[row * image.width * kComponentCount];
            jpeg_read_scanlines(&m_codec, &samples, 1);
        }
        jpeg_finish_decompress(&m_codec);
        return true;
    }

private:
    // A file may lack its last marker, but not pixels; libjpeg would fill those with grey.
    static void RefuseCutScan(j_common_ptr codec, int)
    {
        if (codec->err->msg_code == JWRN_JPEG_EOF)
            static_cast<Reader*>(codec->client_data)->m_hasRunOut = true;
        else if (codec->err->msg_code == JWRN_HIT_MARKER && static_cast<Reader*>(codec->client_data)->m_hasRunOut)
            codec->err->error_exit(codec);
    }

    std::span<const uint8_t> m_file;
    bool m_hasRunOut = false;
    ErrorTrap m_trap;
    jpeg_decompress_struct m_codec{};
};

// Writes straight into a buffer, which it doubles whenever it is full.
class Writer : jpeg_destination_mgr {
public:
    explicit Writer(Buffer& file) : jpeg_destination_mgr{nullptr, 0, Start, Grow, Finish}, m_file(file)
    {
        m_codec.err = &m_trap;
    }
    Writer(const Writer&) = delete;
    ~Writer() { jpeg_destroy_compress(&m_codec); }

    bool Write(const ImageView& image, int quality)
    {
        if (setjmp(m_trap.landing))
            return false;

        jpeg_create_compress(&m_codec);
        m_codec.dest = this;
        m_codec.image_width = image.width;
        m_codec.image_height = image.height;
        m_codec.input_components = kComponentCount;
        m_codec.in_color_space = JCS_RGB;
        jpeg_set_defaults(&m_codec);
        jpeg_set_quality(&m_codec, quality, TRUE);
        jpeg_start_compress(&m_codec, TRUE);
        while (m_codec.next_scanline < image.height) {
            auto samples = const_cast<JSAMPROW>(image.GetRow(image.height - 1 - m_codec.next_scanline).data());
            jpeg_write_scanlines(&m_codec, &samples, 1);
        }
        jpeg_finish_compress(&m_codec);
        return true;
    }

private:
    static constexpr uint32_t kFirstSize = 4096;

    static void Start(j_compress_ptr codec) { Grow(codec); }

    static boolean Grow(j_compress_ptr codec)
    {
        Writer& writer = *static_cast<Writer*>(codec->dest);
        const uint32_t used = writer.m_file.GetSize();
        const uint32_t added = std::max(used, kFirstSize);
        if (!writer.m_file.AddData(added, nullptr))
            ERREXIT(codec, JERR_BUFFER_SIZE);
        writer.next_output_byte = writer.m_file.GetData() + used;
        writer.free_in_buffer = added;
        return TRUE;
    }

    static void Finish(j_compress_ptr codec)
    {
        Writer& writer = *static_cast<Writer*>(codec->dest);
        writer.m_file.SetDataSize(writer.m_file.GetSize() - uint32_t(writer.free_in_buffer));
    }

    Buffer& m_file;
    ErrorTrap m_trap;
    jpeg_compress_struct m_codec{};
};

} // namespace

std::optional<ImageInfo> GetJPGInfo(std::span<const uint8_t> file)
{
    Reader reader(file);
    if (!reader.ReadHeader())
        return std::nullopt;
    return ImageInfo{reader.GetWidth(), reader.GetHeight(), kComponentCount, 1, GFXPixelFormat::RGB};
}

std::optional<Image> DecodeJPG(std::span<const uint8_t> file)
{
    Reader reader(file);
    if (!reader.ReadHeader() || uint64_t(reader.GetWidth()) * reader.GetHeight() > file.size() * kMaxPixelsPerByte)
        return std::nullopt;

    std::optional<Image> image = Image::Allocate(reader.GetWidth(), reader.GetHeight(), GFXPixelFormat::RGB);
    if (!image || !reader.ReadPixels(*image))
        return std::nullopt;
    return image;
}

std::optional<Buffer> EncodeJPG(const ImageView& image, int quality)
{
    if (image.format != GFXPixelFormat::RGB) {
        const std::optional<Image> converted = Convert(image, GFXPixelFormat::RGB);
        return converted ? EncodeJPG(*converted, quality) : std::nullopt;
    }

    Buffer file;
    if (!image.IsComplete() || !Writer(file).Write(image, quality))
        return std::nullopt;
    return file;
}

} // namespace Corvane::EngineCore::ImageUtils
