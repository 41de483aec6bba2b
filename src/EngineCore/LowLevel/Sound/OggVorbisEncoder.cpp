#include "EngineCore/LowLevel/Sound/OggVorbisEncoder.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Sound/PCM16.h"
#include "EngineCore/LowLevel/Sound/VorbisEncoderState.h"

#include <algorithm>
#include <mutex>
#include <random>

namespace Corvane::EngineCore::OggVorbis {

namespace {

constexpr int kChunkSamples = 8192;

// Each file's stream gets a serial of its own, from a generator that nothing else draws from.
int NextSerial()
{
    static std::mutex mutex;
    static std::mt19937 generator(std::random_device{}());
    const std::scoped_lock lock(mutex);
    return int(generator() & 0x7FFFFFFF);
}

bool Append(Buffer& out, const ogg_page& page)
{
    return out.AddData(uint32_t(page.header_len), page.header) && out.AddData(uint32_t(page.body_len), page.body);
}

} // namespace

bool EncodeMono(std::span<const uint8_t> pcm, uint32_t rate, float quality, Buffer& out)
{
    VorbisEncoderState encoder;
    if (vorbis_encode_init_vbr(&encoder.info, 1, long(rate), quality) != 0)
        return false;
    vorbis_comment_init(&encoder.comment);
    vorbis_comment_add_tag(&encoder.comment, "ENCODER", "Ormel/Quill3D");
    vorbis_analysis_init(&encoder.dsp, &encoder.info);
    vorbis_block_init(&encoder.dsp, &encoder.block);
    ogg_stream_init(&encoder.stream, NextSerial());
    encoder.started = true;

    ogg_packet identification, comments, codebooks;
    vorbis_analysis_headerout(&encoder.dsp, &encoder.comment, &identification, &comments, &codebooks);
    ogg_stream_packetin(&encoder.stream, &identification);
    ogg_stream_packetin(&encoder.stream, &comments);
    ogg_stream_packetin(&encoder.stream, &codebooks);
    for (ogg_page page; ogg_stream_flush(&encoder.stream, &page) > 0;) {
        if (!Append(out, page))
            return false;
    }

    const size_t total = pcm.size() / 2;
    for (size_t first = 0;; first += kChunkSamples) {
        const size_t count = first < total ? std::min<size_t>(kChunkSamples, total - first) : 0;
        if (count > 0) {
            float* samples = vorbis_analysis_buffer(&encoder.dsp, int(count))[0];
            for (size_t i = 0; i < count; ++i) {
                const uint8_t* at = &pcm[2 * (first + i)];
                samples[i] = float(PCM16::Read(at)) / 32768.0f;
            }
        }
        vorbis_analysis_wrote(&encoder.dsp, int(count)); // none: the end of the input

        while (vorbis_analysis_blockout(&encoder.dsp, &encoder.block) == 1) {
            vorbis_analysis(&encoder.block, nullptr);
            vorbis_bitrate_addblock(&encoder.block);
            for (ogg_packet packet; vorbis_bitrate_flushpacket(&encoder.dsp, &packet);) {
                ogg_stream_packetin(&encoder.stream, &packet);
                for (ogg_page page; ogg_stream_pageout(&encoder.stream, &page);) {
                    if (!Append(out, page))
                        return false;
                    if (ogg_page_eos(&page))
                        return true;
                }
            }
        }
        if (count == 0)
            break;
    }
    for (ogg_page page; ogg_stream_flush(&encoder.stream, &page) > 0;) {
        if (!Append(out, page))
            return false;
    }
    return true;
}

} // namespace Corvane::EngineCore::OggVorbis
