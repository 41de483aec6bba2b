// The Ogg, Theora and Vorbis state of a movie's Ogg Theora back end. Only the movie's own files include it, so that
// the codec headers stay in this folder.
#pragma once

#include <theora/theora.h>
#include <vorbis/codec.h>

#include <atomic>
#include <cstdint>

namespace Corvane::EngineCore {

struct MOVOggState {
    ogg_sync_state sync{};
    ogg_page page{};
    ogg_packet packet{};
    ogg_stream_state theoraStream{};
    ogg_stream_state vorbisStream{};
    theora_info theoraInfo{};
    theora_comment theoraComment{};
    theora_state theoraState{};
    vorbis_info vorbisInfo{};
    vorbis_comment vorbisComment{};
    vorbis_dsp_state vorbisDsp{};
    vorbis_block vorbisBlock{};
    int theoraCount = 0; // 0 without a Theora stream, else the headers read
    int vorbisCount = 0;
    bool headersDone = false;
    bool syncOpen = false;
    bool theoraDecoding = false;
    bool vorbisDecoding = false;
    // Set when a stream has taken its last packet from a file to which nothing more can come.
    bool videoDrained = false;
    bool audioDrained = false;
    uint32_t readPosition = 0;
    bool videoFrameReady = false;
    int64_t videoGranule = 0;
    double frameStart = 0.0; // when the newest frame that the decoder holds is due, in seconds
    // The main thread reads these two for the playback cursor and progress while the player's thread decodes.
    std::atomic<double> videoTime = 0.0;
    std::atomic<uint64_t> consumedBytes = 0;
    int postMax = 0;
    int postLevel = 0;
    int postStep = 0;
    bool audioReady = false;
    double audioTime = 0.0;
};

} // namespace Corvane::EngineCore
