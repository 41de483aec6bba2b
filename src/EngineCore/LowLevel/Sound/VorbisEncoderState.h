// The state of one Vorbis encoding into one Ogg stream, released in the order that libvorbis asks for. For those
// that write Ogg Vorbis files: the engine's recordings and the authoring tools.
#pragma once

#include <vorbis/vorbisenc.h>

namespace Corvane::EngineCore {

struct VorbisEncoderState {
    vorbis_info info = {};
    vorbis_comment comment = {};
    vorbis_dsp_state dsp = {};
    vorbis_block block = {};
    ogg_stream_state stream = {};
    bool started = false; // set once all but the information are initialised

    VorbisEncoderState() { vorbis_info_init(&info); }
    VorbisEncoderState(const VorbisEncoderState&) = delete;
    VorbisEncoderState& operator=(const VorbisEncoderState&) = delete;
    ~VorbisEncoderState()
    {
        if (started) {
            ogg_stream_clear(&stream);
            vorbis_block_clear(&block);
            vorbis_dsp_clear(&dsp);
            vorbis_comment_clear(&comment);
        }
        vorbis_info_clear(&info);
    }
};

} // namespace Corvane::EngineCore
