// The Ogg Theora back end: opening, feeding the sync layer from the (possibly streamed) file, the video and audio
// steps, and the colour conversion.
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Graphics/GFXContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Movie/MOVMovie.h"
#include "EngineCore/LowLevel/Movie/MOVOggState.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <optional>

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kFeedSize = 16384;
constexpr uint32_t kDropFedAbove = 0x20000;
// Of the frame's texture, whose sides are the frame's rounded up to powers of two: 64 MB at four bytes a pixel.
constexpr uint64_t kMaxTexturePixels = 4096 * 4096;
constexpr int kGetPostProcessingMax = 1; // theora_control codes
constexpr int kSetPostProcessingLevel = 3;

int16_t ToSample(float value)
{
    if (value > 1.0f)
        return 32767;
    if (value < -1.0f)
        return -32767;
    return int16_t(std::lrintf(value * 32767.0f));
}

uint8_t Clamp(int value)
{
    return uint8_t(std::clamp(value, 0, 255));
}

bool IsBlueFirst(GFXPixelFormat format)
{
    switch (format) {
    case GFXPixelFormat::BGR:
    case GFXPixelFormat::BGRA:
    case GFXPixelFormat::BGRX:
    case GFXPixelFormat::ABGR:
    case GFXPixelFormat::XBGR: return true;
    default: return false;
    }
}

// Whether value lies within the tolerance of the key, which the ends of 0..255 cut short.
bool IsNearKey(uint8_t value, uint32_t key, uint32_t tolerance)
{
    return value + std::min(key, tolerance) >= key && value <= key + std::min(tolerance, 255 - key);
}

// A stream whose last page has given its last packet needs no more of the file: feeding on for it would queue the
// whole rest of the other stream at once, and hold a streamed movie until all of it had arrived.
bool OGGStreamEnded(ogg_stream_state& stream, bool& drained)
{
    if (ogg_stream_eos(&stream))
        drained = true;
    return drained;
}

// Whether a frame of these sides makes a texture that the device takes, checked before the decoder allocates a
// frame of them: a damaged header may declare any size.
bool FitsTexture(uint64_t width, uint64_t height)
{
    if (width == 0 || height == 0 || width > 0xFFFF || height > 0xFFFF)
        return false;
    const uint64_t textureWidth = std::bit_ceil(width);
    const uint64_t textureHeight = std::bit_ceil(height);
    if (textureWidth * textureHeight > kMaxTexturePixels)
        return false;
    const GFXDevice* device = GFXContext::Get().GetInitializedDevice();
    const uint32_t maxSide = device ? device->GetCapabilities().maxTextureSize : 0;
    return maxSide == 0 || (textureWidth <= maxSide && textureHeight <= maxSide);
}

} // namespace

// Full range; chroma is indexed by the plane sizes, so 4:2:0, 4:2:2 and 4:4:4 all convert.
void MOVConvertPlanes(const MOVPlanes& planes, std::span<uint8_t> pixels, int pixelsWide, int rows,
                      uint32_t bytesPerPixel, bool blueFirst)
{
    const int columns = std::min(pixelsWide, planes.width) / 2 * 2;
    rows = std::min(rows, planes.height);
    if (columns <= 0 || rows <= 0 || planes.width <= 0 || planes.height <= 0)
        return;
    const size_t pitch = size_t(pixelsWide) * bytesPerPixel;
    if (pixels.size() < pitch * size_t(rows))
        return;
    const int red = blueFirst ? 2 : 0;
    const int blue = blueFirst ? 0 : 2;
    for (int i = 0; i < rows; ++i) {
        const int sourceRow = planes.height - 1 - i;
        const int chromaRow = int(int64_t(sourceRow) * planes.chromaHeight / planes.height);
        const uint8_t* y = planes.y + size_t(sourceRow) * planes.yStride;
        const uint8_t* u = planes.u + size_t(chromaRow) * planes.chromaStride;
        const uint8_t* v = planes.v + size_t(chromaRow) * planes.chromaStride;
        uint8_t* out = pixels.data() + pitch * size_t(i);
        for (int x = 0; x < columns; ++x, out += bytesPerPixel) {
            const int chroma = int(int64_t(x) * planes.chromaWidth / planes.width);
            const int cu = u[chroma] - 128;
            const int cv = v[chroma] - 128;
            const int r = (cv * 91881) >> 16;
            const int g = ((cu * 22553) >> 16) + ((cv * 46801) >> 16);
            const int b = (cu * 116129) >> 16;
            out[red] = Clamp(y[x] + r);
            out[1] = Clamp(y[x] - g);
            out[blue] = Clamp(y[x] + b);
        }
    }
}

uint32_t MOVMovie::OGGFeedSyncBuffer()
{
    MOVOggState& ogg = *m_ogg;
    const Buffer& buffer = m_file.GetBuffer();
    if (buffer.IsEmpty() || ogg.readPosition >= buffer.GetSize())
        return 0;
    const uint32_t count = std::min(buffer.GetSize() - ogg.readPosition, kFeedSize);
    char* target = ogg_sync_buffer(&ogg.sync, long(count));
    if (!target)
        return 0;
    std::memcpy(target, buffer.GetData() + ogg.readPosition, count);
    ogg_sync_wrote(&ogg.sync, long(count));
    ogg.readPosition += count;
    return count;
}

void MOVMovie::OGGQueuePages()
{
    MOVOggState& ogg = *m_ogg;
    while (ogg_sync_pageout(&ogg.sync, &ogg.page) > 0) {
        if (ogg.theoraCount != 0)
            ogg_stream_pagein(&ogg.theoraStream, &ogg.page);
        if (ogg.vorbisCount != 0)
            ogg_stream_pagein(&ogg.vorbisStream, &ogg.page);
    }
}

// Whether some pack, folder, cache or stream has the file. A missing one is told of once, not at every try.
bool MOVMovie::OpenFile(bool external)
{
    LoadOptions options;
    options.streamed = true;
    if (external)
        return m_file.OpenForLoad(m_externalPath.View(), options);
    if (GetName().IsEmpty()) {
        Log::Warning(LogCategory::LoadSave, "Trying to load a resource file with an empty name");
        return false;
    }
    const String path = GetFactory().BuildPath(GetType(), GetName());
    if (m_file.OpenForLoad(path, options))
        return true;
    if (!m_missing)
        Log::WarningF(LogCategory::LoadSave, "Cannot open resource file '%s' for load", path.CStr());
    return false;
}

bool MOVMovie::OGGOpen(bool external)
{
    MOVOggState& ogg = *m_ogg;
    ogg.readPosition = 0;
    m_missing = !OpenFile(external);

    std::unique_lock lock = m_file.Lock();
    if (m_file.GetBuffer().IsEmpty()) {
        lock.unlock();
        // A file that streams stays open, so that its first bytes find it when they come; the next open reads them.
        if (!m_file.IsStreaming())
            m_file.Close();
        SetFlag(kClosed, true);
        return true;
    }
    SetFlag(kClosed, false);
    ogg_sync_init(&ogg.sync);
    ogg.syncOpen = true;
    vorbis_info_init(&ogg.vorbisInfo);
    vorbis_comment_init(&ogg.vorbisComment);
    theora_comment_init(&ogg.theoraComment);
    theora_info_init(&ogg.theoraInfo);

    const auto fail = [&] {
        lock.unlock();
        if (m_file.IsStreaming()) {
            SetFlag(kClosed, true);
            OGGClose();
            return true;
        }
        return false;
    };

    // The stream starts: the first Theora and the first Vorbis stream are kept.
    while (!ogg.headersDone) {
        if (OGGFeedSyncBuffer() == 0)
            break;
        while (ogg_sync_pageout(&ogg.sync, &ogg.page) > 0) {
            if (!ogg_page_bos(&ogg.page)) {
                if (ogg.theoraCount != 0)
                    ogg_stream_pagein(&ogg.theoraStream, &ogg.page);
                if (ogg.vorbisCount != 0)
                    ogg_stream_pagein(&ogg.vorbisStream, &ogg.page);
                ogg.headersDone = true;
                break;
            }
            ogg_stream_state test;
            ogg_stream_init(&test, ogg_page_serialno(&ogg.page));
            ogg_stream_pagein(&test, &ogg.page);
            if (ogg_stream_packetout(&test, &ogg.packet) != 1) {
                ogg_stream_clear(&test);
                continue;
            }
            ogg.consumedBytes += uint64_t(ogg.packet.bytes);
            if (ogg.theoraCount == 0 && theora_decode_header(&ogg.theoraInfo, &ogg.theoraComment, &ogg.packet) >= 0) {
                ogg.theoraStream = test;
                ogg.theoraCount = 1;
            } else if (ogg.vorbisCount == 0 &&
                       vorbis_synthesis_headerin(&ogg.vorbisInfo, &ogg.vorbisComment, &ogg.packet) >= 0) {
                ogg.vorbisStream = test;
                ogg.vorbisCount = 1;
            } else {
                ogg_stream_clear(&test);
            }
        }
    }

    // The remaining headers.
    for (;;) {
        if ((ogg.theoraCount == 0 || ogg.theoraCount == 3) && (ogg.vorbisCount == 0 || ogg.vorbisCount == 3))
            break;
        bool progressed = false;
        while (ogg.theoraCount == 1 || ogg.theoraCount == 2) {
            const int got = ogg_stream_packetout(&ogg.theoraStream, &ogg.packet);
            if (got == 0)
                break;
            if (got < 0 || theora_decode_header(&ogg.theoraInfo, &ogg.theoraComment, &ogg.packet) < 0)
                return fail();
            ogg.consumedBytes += uint64_t(ogg.packet.bytes);
            ++ogg.theoraCount;
            progressed = true;
        }
        while (ogg.vorbisCount == 1 || ogg.vorbisCount == 2) {
            const int got = ogg_stream_packetout(&ogg.vorbisStream, &ogg.packet);
            if (got == 0)
                break;
            if (got < 0 || vorbis_synthesis_headerin(&ogg.vorbisInfo, &ogg.vorbisComment, &ogg.packet) < 0)
                return fail();
            ogg.consumedBytes += uint64_t(ogg.packet.bytes);
            ++ogg.vorbisCount;
            progressed = true;
        }
        if (progressed)
            continue;
        if (ogg_sync_pageout(&ogg.sync, &ogg.page) > 0) {
            if (ogg.theoraCount != 0)
                ogg_stream_pagein(&ogg.theoraStream, &ogg.page);
            if (ogg.vorbisCount != 0)
                ogg_stream_pagein(&ogg.vorbisStream, &ogg.page);
        } else if (OGGFeedSyncBuffer() == 0) {
            return fail();
        }
    }

    if (ogg.theoraCount == 0)
        return fail();
    const theora_info& info = ogg.theoraInfo;
    if (!FitsTexture(info.width, info.height) || info.fps_numerator == 0 || info.fps_denominator == 0 ||
        theora_decode_init(&ogg.theoraState, &ogg.theoraInfo) != 0)
        return fail();
    ogg.theoraDecoding = true;
    theora_control(&ogg.theoraState, kGetPostProcessingMax, &ogg.postMax, sizeof(ogg.postMax));
    ogg.postLevel = ogg.postMax;
    theora_control(&ogg.theoraState, kSetPostProcessingLevel, &ogg.postLevel, sizeof(ogg.postLevel));
    ogg.postStep = 0;
    if (ogg.vorbisCount != 0) {
        if (ogg.vorbisInfo.channels < 1 || ogg.vorbisInfo.rate < 1 ||
            vorbis_synthesis_init(&ogg.vorbisDsp, &ogg.vorbisInfo) != 0)
            return fail();
        vorbis_block_init(&ogg.vorbisDsp, &ogg.vorbisBlock);
        ogg.vorbisDecoding = true;
        (void)m_samples.Reserve(size_t(ogg.vorbisInfo.channels) * size_t(ogg.vorbisInfo.rate));
    }
    OGGQueuePages();
    ogg.videoDrained = false;
    ogg.audioDrained = ogg.vorbisCount == 0;
    m_frameRate = float(info.fps_numerator) / float(info.fps_denominator);
    m_frameInterval = m_frameRate != 0.0f ? 1.0f / m_frameRate : 0.0f;
    m_frameWidth = uint16_t(info.width);
    m_frameHeight = uint16_t(info.height);
    m_audioLead = m_frameInterval;
    return true;
}

void MOVMovie::OGGClose()
{
    MOVOggState& ogg = *m_ogg;
    {
        const std::scoped_lock lock(m_sampleMutex);
        ClearAudioSamples();
    }
    if (ogg.vorbisCount != 0 || ogg.vorbisDecoding) {
        if (ogg.vorbisCount != 0)
            ogg_stream_clear(&ogg.vorbisStream);
        if (ogg.vorbisDecoding) {
            vorbis_block_clear(&ogg.vorbisBlock);
            vorbis_dsp_clear(&ogg.vorbisDsp);
        }
        ogg.vorbisCount = 0;
        ogg.vorbisDecoding = false;
        ogg.audioTime = 0.0;
    }
    if (ogg.syncOpen) {
        vorbis_comment_clear(&ogg.vorbisComment);
        vorbis_info_clear(&ogg.vorbisInfo);
    }
    if (ogg.theoraCount != 0)
        ogg_stream_clear(&ogg.theoraStream);
    if (ogg.theoraDecoding)
        theora_clear(&ogg.theoraState);
    if (ogg.syncOpen) {
        theora_comment_clear(&ogg.theoraComment);
        theora_info_clear(&ogg.theoraInfo);
        ogg_sync_clear(&ogg.sync);
    }
    ogg.theoraCount = 0;
    ogg.theoraDecoding = false;
    ogg.videoFrameReady = false;
    ogg.videoGranule = 0;
    ogg.frameStart = 0.0;
    ogg.videoTime = 0.0;
    ogg.consumedBytes = 0;
    ogg.syncOpen = false;
    if (!HasFlag(kClosed))
        m_file.Close();
    m_frameRate = 0.0f;
    ogg.readPosition = 0;
    ogg.headersDone = false;
}

void MOVMovie::OGGEnd()
{
    Pause();
    m_ogg->consumedBytes = m_file.GetTotalSize();
}

// Both steps refill the one sync layer when their stream has no packet.
MOVMovie::Refill MOVMovie::OGGRefill(bool video)
{
    MOVOggState& ogg = *m_ogg;
    const auto lock = m_file.Lock();
    Buffer& buffer = m_file.GetBuffer();
    const bool streaming = m_file.IsStreaming();
    if (ogg.readPosition >= buffer.GetSize()) {
        if (streaming) {
            if (ogg.readPosition > 0) {
                buffer.Empty();
                ogg.readPosition = 0;
            }
            if (ogg.consumedBytes > 0)
                SetFlag(kBuffering, true);
            return Refill::Stop;
        }
        // Nothing more can come: the movie ends once both streams have taken their last packet, and its last frame
        // has had its time.
        (video ? ogg.videoDrained : ogg.audioDrained) = true;
        return Refill::Stop;
    }
    // What is left after the fed front goes on feeding: stopping here would make the frame at hand late.
    if (streaming && ogg.readPosition > kDropFedAbove) {
        buffer.RemoveLeft(ogg.readPosition);
        ogg.readPosition = 0;
    }
    if (streaming && buffer.GetSize() - ogg.readPosition < kFeedSize) {
        if (video)
            SetFlag(kBuffering, m_clock > ogg.videoTime + 2.0);
        return Refill::Stop;
    }
    OGGFeedSyncBuffer();
    OGGQueuePages();
    return Refill::Go;
}

// Decodes the next frame to show, once the one that the decoder holds is due. A frame is late, and decoded without
// being shown, once the frame after it is due as well.
bool MOVMovie::OGGDecodeVideo()
{
    MOVOggState& ogg = *m_ogg;
    if (HasFlag(kClosed) || !ogg.theoraDecoding || ogg.videoDrained)
        return false;
    const double clock = m_clock;
    if (ogg.frameStart > clock + kDueTolerance)
        return false;
    ogg.videoFrameReady = false;
    int level = 0;
    theora_control(&ogg.theoraState, kSetPostProcessingLevel, &level, sizeof(level));
    ogg.postLevel = std::clamp(ogg.postLevel + ogg.postStep, 0, ogg.postMax);
    uint32_t dropCount = 1;
    const double rateNumerator = ogg.theoraInfo.fps_numerator;
    const double rateDenominator = ogg.theoraInfo.fps_denominator;
    const auto startOf = [&](int64_t frame) { return double(frame) * rateDenominator / rateNumerator; };
    const double quarterFrame = (rateDenominator * 0.25) / rateNumerator;
    std::optional<double> droppedStart;
    while (!ogg.videoFrameReady) {
        if (const int got = ogg_stream_packetout(&ogg.theoraStream, &ogg.packet); got <= 0) {
            if (got == 0 && OGGStreamEnded(ogg.theoraStream, ogg.videoDrained))
                break;
            if (OGGRefill(true) == Refill::Stop)
                break;
            continue;
        }
        ogg.consumedBytes += uint64_t(ogg.packet.bytes);
        double lateness = 0.0;
        if (ogg.videoTime > 0.0) {
            ogg.videoGranule = ogg.theoraState.granulepos;
            const int64_t frame = theora_granule_frame(&ogg.theoraState, ogg.videoGranule) + 1;
            ogg.videoTime = float(frame) * m_frameInterval;
            const double due = startOf(frame);
            lateness = due - clock;
            if (due + m_frameInterval <= clock + kDueTolerance) {
                theora_decode_packetin(&ogg.theoraState, &ogg.packet);
                droppedStart = due;
                ++dropCount;
                ogg.postStep = ogg.postLevel > 0 ? -1 : 0;
                continue;
            }
        }
        theora_control(&ogg.theoraState, kSetPostProcessingLevel, &ogg.postLevel, sizeof(ogg.postLevel));
        theora_decode_packetin(&ogg.theoraState, &ogg.packet);
        const int64_t decoded = theora_granule_frame(&ogg.theoraState, ogg.theoraState.granulepos);
        if (ogg.videoTime == 0.0) {
            ogg.videoGranule = ogg.theoraState.granulepos;
            ogg.videoTime = float(decoded + 1) * m_frameInterval;
        }
        ogg.frameStart = startOf(std::max<int64_t>(decoded, 0));
        if (lateness > quarterFrame)
            ogg.postStep = ogg.postLevel < ogg.postMax ? 1 : 0;
        if (m_leadFrameCount > dropCount || float(dropCount) >= m_frameRate) {
            m_audioLead = 0.0f;
            if (m_leadFrameCount > 0)
                --m_leadFrameCount;
        } else {
            m_leadFrameCount = dropCount;
            m_audioLead = float(dropCount) * m_frameInterval;
        }
        ogg.videoFrameReady = true;
    }
    // No later frame came: the newest that was decoded is the one to show.
    if (!ogg.videoFrameReady && droppedStart) {
        ogg.frameStart = *droppedStart;
        ogg.videoFrameReady = true;
    }
    const auto lock = m_file.Lock();
    if (m_file.IsStreaming() && ogg.readPosition > kDropFedAbove) {
        m_file.GetBuffer().RemoveLeft(ogg.readPosition);
        ogg.readPosition = 0;
    }
    return ogg.videoFrameReady;
}

bool MOVMovie::OGGDecodeAudio()
{
    MOVOggState& ogg = *m_ogg;
    if (!ogg.vorbisDecoding || HasFlag(kClosed))
        return false;
    {
        const std::scoped_lock lock(m_sampleMutex);
        if (!m_samples.IsEmpty()) {
            ogg.audioReady = true;
            return true;
        }
    }
    if (ogg.audioTime == 0.0) {
        ogg.audioTime = m_clock - m_audioLead;
        return true;
    }
    const int channels = ogg.vorbisInfo.channels;
    int64_t budget = int64_t(ogg.vorbisInfo.rate) * int64_t(m_frameInterval * 0.5f);
    do {
        float** pcm = nullptr;
        const int frames = vorbis_synthesis_pcmout(&ogg.vorbisDsp, &pcm);
        if (frames > 0) {
            const bool late = m_audioLead + m_frameInterval + ogg.audioTime < m_clock;
            if (!HasFlag(kBuffering) && !late && m_audioTaken) {
                const std::scoped_lock lock(m_sampleMutex);
                if (const uint32_t first = m_samples.AddEmpty(size_t(frames) * size_t(channels)); first != kNoIndex) {
                    int16_t* out = m_samples.GetData() + first;
                    for (int i = 0; i < frames; ++i) {
                        for (int c = 0; c < channels; ++c)
                            *out++ = ToSample(pcm[c][i]);
                    }
                }
            }
            vorbis_synthesis_read(&ogg.vorbisDsp, frames);
            budget -= frames;
            ogg.audioTime += double(frames) / double(ogg.vorbisInfo.rate);
        } else if (ogg_stream_packetout(&ogg.vorbisStream, &ogg.packet) > 0) {
            ogg.consumedBytes += uint64_t(ogg.packet.bytes);
            if (vorbis_synthesis(&ogg.vorbisBlock, &ogg.packet) == 0)
                vorbis_synthesis_blockin(&ogg.vorbisDsp, &ogg.vorbisBlock);
        } else if (OGGStreamEnded(ogg.vorbisStream, ogg.audioDrained) || OGGRefill(false) == Refill::Stop) {
            break;
        }
    } while (budget > 0 || ogg.audioTime <= m_clock + m_audioLead);
    const std::scoped_lock lock(m_sampleMutex);
    ogg.audioReady = !HasFlag(kBuffering) && !m_samples.IsEmpty();
    return true;
}

bool MOVMovie::OGGConvertFrame()
{
    MOVOggState& ogg = *m_ogg;
    yuv_buffer yuv;
    if (HasFlag(kClosed) || m_pixels.IsEmpty() || !m_texture || theora_decode_YUVout(&ogg.theoraState, &yuv) != 0)
        return false;
    const uint32_t bytesPerPixel = m_texture->GetBytesPerPixel();
    const int columns = std::min<int>(m_textureWidth, m_frameWidth) / 2;
    const int rows = std::min<int>(m_textureHeight, m_frameHeight);
    if (columns == 0 || rows == 0 || yuv.y_height < rows || yuv.y_width < columns * 2)
        return false;
    const MOVPlanes planes{std::min<int>(yuv.y_width, m_frameWidth),
                           std::min<int>(yuv.y_height, m_frameHeight),
                           yuv.uv_width,
                           yuv.uv_height,
                           yuv.y,
                           yuv.u,
                           yuv.v,
                           yuv.y_stride,
                           yuv.uv_stride};
    MOVConvertPlanes(planes, m_pixels, m_textureWidth, rows, bytesPerPixel, IsBlueFirst(m_texture->GetFormat()));
    if (bytesPerPixel > 3 && HasFlag(kColorKey)) {
        const uint32_t colorKey = m_colorKey;
        const uint32_t tolerance = colorKey & 0xFF;
        const uint32_t keys[3] = {colorKey >> 24, (colorKey >> 16) & 0xFF, (colorKey >> 8) & 0xFF};
        const bool blueFirst = IsBlueFirst(m_texture->GetFormat());
        for (int i = 0; i < rows; ++i) {
            uint8_t* pixel = m_pixels.GetData() + size_t(i) * m_textureWidth * bytesPerPixel;
            for (int x = 0; x < columns * 2; ++x, pixel += bytesPerPixel) {
                const uint8_t red = pixel[blueFirst ? 2 : 0], blue = pixel[blueFirst ? 0 : 2];
                const bool keyed = IsNearKey(red, keys[0], tolerance) && IsNearKey(pixel[1], keys[1], tolerance) &&
                                   IsNearKey(blue, keys[2], tolerance);
                pixel[3] = keyed ? 0 : 255;
            }
        }
    }
    return true;
}

float MOVMovie::OGGGetBufferingProgress() const
{
    const auto lock = m_file.Lock();
    const Buffer& buffer = m_file.GetBuffer();
    if (buffer.IsEmpty())
        return 0.0f;
    if (!m_file.IsStreaming() || m_ogg->readPosition >= buffer.GetSize())
        return 1.0f;
    if (buffer.GetCapacity() == 0)
        return 0.0f;
    return std::min(float(buffer.GetSize()) / float(buffer.GetCapacity()), 0.99f);
}

float MOVMovie::OGGGetPlaybackProgress() const
{
    const auto lock = m_file.Lock();
    const uint32_t total = m_file.GetTotalSize();
    if (total == 0)
        return 0.0f;
    if (m_ogg->consumedBytes == total && !m_file.IsStreaming())
        return 1.0f;
    return std::min(float(double(m_ogg->consumedBytes) / double(total)), 0.99f);
}

} // namespace Corvane::EngineCore
