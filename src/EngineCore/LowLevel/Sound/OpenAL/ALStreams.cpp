// The eight stream slots: musics decoded from memory, and sources that other threads feed.
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Sound/OpenAL/ALBackend.h"
#include "EngineCore/LowLevel/Sound/SNDStreamSource.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kStereo = 2;

ALint GetSourceInt(ALuint source, ALenum parameter)
{
    ALint value = 0;
    alGetSourcei(source, parameter, &value);
    return value;
}

// Gives a buffer the chunk that a source hands over.
class BufferSink final : public SNDStreamSource::Sink {
public:
    explicit BufferSink(ALuint buffer) : m_buffer(buffer) {}

    bool Write(const SNDStreamSource::Chunk& chunk) override
    {
        const uint32_t channels = chunk.channelCount == 0 ? kStereo : chunk.channelCount;
        m_tooManyChannels = channels > kStereo;
        if (m_tooManyChannels || chunk.rate == 0)
            return false;
        const size_t frameSize = 2 * channels;
        const size_t size = chunk.pcm.size() / frameSize * frameSize;
        alBufferData(m_buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, chunk.pcm.data(), ALsizei(size),
                     ALsizei(chunk.rate));
        return alGetError() == AL_NO_ERROR;
    }
    bool HadTooManyChannels() const { return m_tooManyChannels; }

private:
    ALuint m_buffer;
    bool m_tooManyChannels = false;
};

} // namespace

int32_t ALBackend::TakeFreeSlot() const
{
    for (uint32_t slot = 0; slot < kStreamCount; ++slot) {
        if (!m_streams[slot])
            return int32_t(slot);
    }
    return -1;
}

ALBackend::Stream* ALBackend::StreamOf(uint32_t stream) const
{
    return stream >= 1 && stream <= kStreamCount ? m_streams[stream - 1].get() : nullptr;
}

bool ALBackend::OpenStream(uint32_t& handle, std::span<const uint8_t> data)
{
    if (!OggVorbis::IsOggFile(data))
        return false;
    const int32_t slot = TakeFreeSlot();
    if (slot < 0)
        return false;
    Owned<Stream> stream = MakeOwned<Stream>(MemoryTag::Sounds);
    if (!stream || !stream->decoder.Open(data))
        return false;
    alGetError();
    alGenBuffers(kBufferCount, stream->buffers.data());
    if (alGetError() != AL_NO_ERROR)
        return false;
    m_streams[slot] = std::move(stream);
    handle = uint32_t(slot) + 1;
    return true;
}

bool ALBackend::OpenSourceStream(SNDStreamSource& source)
{
    if (!source.HasSound())
        return false;
    const int32_t slot = TakeFreeSlot();
    const ALuint channel = SourceOf(slot);
    if (slot < 0 || !channel)
        return false;
    Owned<Stream> stream = MakeOwned<Stream>(MemoryTag::Sounds);
    if (!stream)
        return false;
    stream->source = &source;
    alGetError();
    alGenBuffers(kBufferCount, stream->buffers.data());
    if (alGetError() != AL_NO_ERROR)
        return false;
    stream->channel = slot;
    m_streams[slot] = std::move(stream);

    alSourcei(channel, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(channel, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(channel, AL_BUFFER, 0);
    alSourcei(channel, AL_LOOPING, AL_FALSE);
    alSourcef(channel, AL_GAIN, 1.0f);
    alSourcef(channel, AL_PITCH, 1.0f);
    alSourcePlay(channel);
    alSourcePause(channel);
    return true;
}

void ALBackend::CloseSourceStream(SNDStreamSource& source)
{
    for (uint32_t slot = 0; slot < kStreamCount; ++slot) {
        if (m_streams[slot] && m_streams[slot]->source == &source)
            CloseSlot(slot);
    }
}

void ALBackend::CloseStream(uint32_t stream)
{
    if (StreamOf(stream))
        CloseSlot(stream - 1);
}

void ALBackend::CloseSlot(uint32_t slot)
{
    const ContextScope scope(*this);
    Stream& stream = *m_streams[slot];
    if (stream.channel >= 0)
        Stop(uint32_t(stream.channel));
    alDeleteBuffers(kBufferCount, stream.buffers.data());
    m_streams[slot] = nullptr;
}

float ALBackend::GetStreamCursor(uint32_t stream)
{
    const Stream* found = StreamOf(stream);
    return found && !found->source ? found->decoder.GetTime() : 0.0f;
}

float ALBackend::GetStreamLength(uint32_t stream)
{
    const Stream* found = StreamOf(stream);
    return found && !found->source ? found->decoder.GetTotalTime() : 0.0f;
}

// A music whose PCM ends exactly on a chunk reads nothing at its end, and starts again there.
bool ALBackend::Fill(Stream& stream, ALuint buffer)
{
    if (stream.source) {
        BufferSink sink(buffer);
        const bool filled = !stream.source->IsPaused() && stream.source->Drain(sink);
        if (sink.HadTooManyChannels() && stream.source->WarnsOfExtraChannels() && !stream.warnedOfChannels) {
            Log::Warning(LogCategory::None, "Too many audio channels (1 or 2 supported)");
            stream.warnedOfChannels = true;
        }
        return filled;
    }

    int64_t got = stream.decoder.Read(m_chunk);
    if (got == 0 && stream.decoder.Rewind())
        got = stream.decoder.Read(m_chunk);
    if (got <= 0)
        return false;
    const ALenum format = stream.decoder.GetChannelCount() == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16;
    alBufferData(buffer, format, m_chunk.data(), ALsizei(got), ALsizei(stream.decoder.GetSampleRate()));
    if (alGetError() != AL_NO_ERROR)
        return false;
    if (got < int64_t(kChunkSize))
        stream.decoder.Rewind();
    return true;
}

// Buffers that were still queued would be filled again, so a music that plays is stopped, and so rewound, first.
int32_t ALBackend::PlayMusic(uint32_t handle, float gain)
{
    Stream* stream = StreamOf(handle);
    const int32_t channel = int32_t(handle) - 1;
    if (!stream || stream->source || !SourceOf(channel))
        return -1;
    Stop(uint32_t(channel));
    const ALuint source = SourceOf(channel);
    if (!source)
        return -1;

    stream->channel = channel;
    stream->nextBuffer = 0;
    stream->queuedCount = 0;
    while (stream->queuedCount < kBufferCount && Fill(*stream, stream->buffers[stream->queuedCount]))
        ++stream->queuedCount;
    stream->nextBuffer = stream->queuedCount % kBufferCount;

    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(source, AL_BUFFER, 0);
    alSourcei(source, AL_LOOPING, AL_FALSE);
    alSourceQueueBuffers(source, ALsizei(stream->queuedCount), stream->buffers.data());
    alSourcef(source, AL_GAIN, std::max(0.0f, gain));
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcePlay(source);
    return channel;
}

// Unqueues what has played, refills at most two buffers, and starts a source that was waiting or ran dry.
void ALBackend::Refill(Stream& stream, ALuint source)
{
    if (const ALint processed = GetSourceInt(source, AL_BUFFERS_PROCESSED); processed > 0) {
        std::array<ALuint, kBufferCount> done;
        alSourceUnqueueBuffers(source, std::min<ALint>(processed, kBufferCount), done.data());
    }
    ALint queued = GetSourceInt(source, AL_BUFFERS_QUEUED);
    if (queued < ALint(kBufferCount)) {
        for (uint32_t i = 0; i < std::min<uint32_t>(kBufferCount - queued, kRefillsPerUpdate); ++i) {
            ALuint& buffer = stream.buffers[stream.nextBuffer];
            if (!Fill(stream, buffer))
                continue;
            alSourceQueueBuffers(source, 1, &buffer);
            stream.nextBuffer = (stream.nextBuffer + 1) % kBufferCount;
        }
    }
    queued = GetSourceInt(source, AL_BUFFERS_QUEUED);

    const ALint state = GetSourceInt(source, AL_SOURCE_STATE);
    if (stream.source && stream.source->IsPaused()) {
        alSourcePause(source);
    } else if (stream.source && state == AL_PAUSED) {
        alSourcePlay(source);
    } else if (state != AL_PLAYING && state != AL_PAUSED && !GetSourceInt(source, AL_LOOPING) && queued > 0) {
        alSourcePlay(source);
    }
    stream.queuedCount = uint32_t(queued);
}

} // namespace Corvane::EngineCore
