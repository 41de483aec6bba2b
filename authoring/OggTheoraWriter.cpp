#include "authoring/OggTheoraWriter.h"

#include <theora/theoraenc.h>
#include <vorbis/vorbisenc.h>

#include <stdexcept>

namespace Corvane::Authoring {

namespace {

void Append(std::vector<uint8_t>& file, const ogg_page& page)
{
    file.insert(file.end(), page.header, page.header + page.header_len);
    file.insert(file.end(), page.body, page.body + page.body_len);
}

struct Video {
    th_info info{};
    th_comment comment{};
    th_enc_ctx* encoder = nullptr;
    ogg_stream_state stream{};
    Video() { th_info_init(&info), th_comment_init(&comment), ogg_stream_init(&stream, 11); }
    ~Video() { th_encode_free(encoder), th_info_clear(&info), th_comment_clear(&comment), ogg_stream_clear(&stream); }
};

struct Audio {
    vorbis_info info{};
    vorbis_comment comment{};
    vorbis_dsp_state dsp{};
    vorbis_block block{};
    ogg_stream_state stream{};
    bool started = false;
    Audio() { vorbis_info_init(&info), vorbis_comment_init(&comment), ogg_stream_init(&stream, 12); }
    ~Audio()
    {
        if (started)
            vorbis_block_clear(&block), vorbis_dsp_clear(&dsp);
        vorbis_comment_clear(&comment), vorbis_info_clear(&info), ogg_stream_clear(&stream);
    }
};

} // namespace

std::vector<uint8_t> EncodeOggTheora(const OggTheoraSettings& settings, const FramePainter& paint)
{
    Video video;
    th_info& info = video.info;
    info.frame_width = info.pic_width = settings.width;
    info.frame_height = info.pic_height = settings.height;
    info.fps_numerator = settings.frameRate;
    info.fps_denominator = 1;
    info.aspect_numerator = info.aspect_denominator = 1;
    info.colorspace = TH_CS_UNSPECIFIED;
    info.pixel_fmt = settings.chroma == ChromaLayout::Subsampled420   ? TH_PF_420
                     : settings.chroma == ChromaLayout::Subsampled422 ? TH_PF_422
                                                                      : TH_PF_444;
    info.quality = settings.quality;
    info.keyframe_granule_shift = 0; // every frame a key frame
    video.encoder = th_encode_alloc(&info);
    if (!video.encoder || settings.width % 16 != 0 || settings.height % 16 != 0)
        throw std::runtime_error("the Theora encoder refuses these settings");

    const bool withAudio = !settings.audio.empty();
    Audio audio;
    if (withAudio) {
        if (vorbis_encode_init_vbr(&audio.info, int(settings.audioChannels), long(settings.audioRate), 0.3f) != 0)
            throw std::runtime_error("the Vorbis encoder refuses these settings");
        vorbis_analysis_init(&audio.dsp, &audio.info);
        vorbis_block_init(&audio.dsp, &audio.block);
        audio.started = true;
    }

    std::vector<uint8_t> file;
    ogg_packet packet;
    ogg_page page;
    // Each stream's first page comes before any other page.
    if (th_encode_flushheader(video.encoder, &video.comment, &packet) <= 0)
        throw std::runtime_error("the Theora encoder gives no header");
    ogg_stream_packetin(&video.stream, &packet);
    ogg_stream_flush(&video.stream, &page) > 0 ? Append(file, page) : void();
    ogg_packet identification, comments, codebooks;
    if (withAudio) {
        vorbis_analysis_headerout(&audio.dsp, &audio.comment, &identification, &comments, &codebooks);
        ogg_stream_packetin(&audio.stream, &identification);
        ogg_stream_flush(&audio.stream, &page) > 0 ? Append(file, page) : void();
    }
    while (th_encode_flushheader(video.encoder, &video.comment, &packet) > 0)
        ogg_stream_packetin(&video.stream, &packet);
    while (ogg_stream_flush(&video.stream, &page) > 0)
        Append(file, page);
    if (withAudio) {
        ogg_stream_packetin(&audio.stream, &comments);
        ogg_stream_packetin(&audio.stream, &codebooks);
        while (ogg_stream_flush(&audio.stream, &page) > 0)
            Append(file, page);
    }

    const uint32_t chromaWidth = settings.chroma == ChromaLayout::Full444 ? settings.width : settings.width / 2;
    const uint32_t chromaHeight =
        settings.chroma == ChromaLayout::Subsampled420 ? settings.height / 2 : settings.height;
    std::vector<uint8_t> y(size_t(settings.width) * settings.height), u(size_t(chromaWidth) * chromaHeight),
        v(u.size());
    const size_t audioFrames = withAudio ? settings.audio.size() / settings.audioChannels : 0;
    size_t audioDone = 0;
    bool audioEnded = false;
    const auto encodeAudio = [&](size_t until, bool last) {
        while (audioDone < until) {
            const size_t count = std::min<size_t>(until - audioDone, 1024);
            float** buffers = vorbis_analysis_buffer(&audio.dsp, int(count));
            for (size_t i = 0; i < count; ++i) {
                for (uint32_t c = 0; c < settings.audioChannels; ++c)
                    buffers[c][i] = settings.audio[(audioDone + i) * settings.audioChannels + c] / 32768.0f;
            }
            vorbis_analysis_wrote(&audio.dsp, int(count));
            audioDone += count;
        }
        if (last)
            vorbis_analysis_wrote(&audio.dsp, 0);
        while (vorbis_analysis_blockout(&audio.dsp, &audio.block) == 1) {
            vorbis_analysis(&audio.block, nullptr);
            vorbis_bitrate_addblock(&audio.block);
            while (vorbis_bitrate_flushpacket(&audio.dsp, &packet))
                ogg_stream_packetin(&audio.stream, &packet);
        }
        while (last ? ogg_stream_flush(&audio.stream, &page) > 0 : ogg_stream_pageout(&audio.stream, &page) > 0)
            Append(file, page);
    };

    for (uint32_t frame = 0; frame < settings.frameCount; ++frame) {
        paint(frame, y, u, v);
        th_ycbcr_buffer planes;
        planes[0] = {int(settings.width), int(settings.height), int(settings.width), y.data()};
        planes[1] = {int(chromaWidth), int(chromaHeight), int(chromaWidth), u.data()};
        planes[2] = {int(chromaWidth), int(chromaHeight), int(chromaWidth), v.data()};
        if (th_encode_ycbcr_in(video.encoder, planes) != 0)
            throw std::runtime_error("the Theora encoder refuses a frame");
        const bool last = frame + 1 == settings.frameCount;
        while (th_encode_packetout(video.encoder, last, &packet) > 0)
            ogg_stream_packetin(&video.stream, &packet);
        while (ogg_stream_flush(&video.stream, &page) > 0)
            Append(file, page);
        // Sound that ends before the pictures ends where it runs out, as its last page says.
        if (withAudio && !audioEnded) {
            const size_t until =
                std::min(audioFrames, size_t(double(frame + 1) * settings.audioRate / settings.frameRate));
            audioEnded = until == audioFrames;
            encodeAudio(until, audioEnded);
        }
    }
    if (withAudio && !audioEnded)
        encodeAudio(audioFrames, true);
    return file;
}

} // namespace Corvane::Authoring
