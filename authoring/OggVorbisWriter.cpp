#include "authoring/OggVorbisWriter.h"

#include "EngineCore/LowLevel/Sound/VorbisEncoderState.h"

#include <stdexcept>

namespace Corvane::Authoring {

namespace {

void Append(std::vector<uint8_t>& file, const ogg_page& page)
{
    file.insert(file.end(), page.header, page.header + page.header_len);
    file.insert(file.end(), page.body, page.body + page.body_len);
}

} // namespace

std::vector<uint8_t> EncodeOggVorbis(std::span<const int16_t> samples, const OggVorbisSettings& settings)
{
    EngineCore::VorbisEncoderState encoder;
    const int channels = int(settings.channelCount);
    if (channels < 1 || vorbis_encode_init_vbr(&encoder.info, channels, long(settings.rate), settings.quality) != 0)
        throw std::runtime_error("the Vorbis encoder refuses these settings");
    vorbis_comment_init(&encoder.comment);
    vorbis_analysis_init(&encoder.dsp, &encoder.info);
    vorbis_block_init(&encoder.dsp, &encoder.block);
    ogg_stream_init(&encoder.stream, int(settings.serial));
    encoder.started = true;

    std::vector<uint8_t> file;
    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&encoder.stream, &identification);
    ogg_stream_packetin(&encoder.stream, &comments);
    ogg_stream_packetin(&encoder.stream, &codebooks);
    for (ogg_page page; ogg_stream_flush(&encoder.stream, &page) > 0;)
        Append(file, page);

    const size_t frameCount = samples.size() / channels;
    const size_t step = std::max<uint32_t>(settings.framesPerPage / 4, 64);
    uint64_t framesInPage = 0;
    for (size_t first = 0;; first += step) {
        const size_t count = first < frameCount ? std::min(step, frameCount - first) : 0;
        if (count > 0) {
            float** buffers = vorbis_analysis_buffer(&encoder.dsp, int(count));
            for (size_t i = 0; i < count; ++i) {
                for (int c = 0; c < channels; ++c)
                    buffers[c][i] = samples[(first + i) * channels + c] / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&encoder.dsp, int(count));

        ogg_packet packet;
        while (vorbis_analysis_blockout(&encoder.dsp, &encoder.block) == 1) {
            vorbis_analysis(&encoder.block, nullptr);
            vorbis_bitrate_addblock(&encoder.block);
            while (vorbis_bitrate_flushpacket(&encoder.dsp, &packet)) {
                ogg_stream_packetin(&encoder.stream, &packet);
                framesInPage += step;
                ogg_page page;
                const bool full = framesInPage >= settings.framesPerPage;
                while (full ? ogg_stream_flush(&encoder.stream, &page) : ogg_stream_pageout(&encoder.stream, &page))
                    Append(file, page);
                if (full)
                    framesInPage = 0;
                if (packet.e_o_s)
                    return file;
            }
        }
        if (count == 0)
            break;
    }
    for (ogg_page page; ogg_stream_flush(&encoder.stream, &page) > 0;)
        Append(file, page);
    return file;
}

} // namespace Corvane::Authoring
