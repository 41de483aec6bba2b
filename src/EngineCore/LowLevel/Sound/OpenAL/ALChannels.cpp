// Sources as channels, and buffers as samples.
#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Sound/Decoding/VAG.h"
#include "EngineCore/LowLevel/Sound/OpenAL/ALBackend.h"

#include <AL/alut.h>

#include <cstring>

namespace Corvane::EngineCore {

namespace {

constexpr float kMinPitch = 0.03125f;
constexpr float kRelativeRolloff = 0.000001f;
constexpr uint32_t kVAGRate = 44100;
constexpr uint32_t kVAGExpansion = 8; // output bytes allocated for each byte of input

struct DriverError {
    ALenum code;
    const char* text;
};

constexpr DriverError kDriverErrors[] = {
    {ALUT_ERROR_OUT_OF_MEMORY, "ALUT ran out of memory."},
    {ALUT_ERROR_INVALID_OPERATION, "ALUT has not been initialised."},
    {ALUT_ERROR_NO_CURRENT_CONTEXT, "There is no current AL context."},
    {ALUT_ERROR_AL_ERROR_ON_ENTRY, "There was already an AL error on entry to alutCreateBufferFromFileImage."},
    {ALUT_ERROR_ALC_ERROR_ON_ENTRY, "There was already an ALC error on entry to alutCreateBufferFromFileImage."},
    {ALUT_ERROR_GEN_BUFFERS, "There was an error generating an AL buffer."},
    {ALUT_ERROR_BUFFER_DATA, "There was an error passing buffer data to AL."},
    {ALUT_ERROR_UNSUPPORTED_FILE_TYPE, "Unsupported file type."},
    {ALUT_ERROR_UNSUPPORTED_FILE_SUBTYPE, "Unsupported mode within an otherwise usable file type."},
    {ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA, "The sound data was corrupt or truncated."},
    {AL_INVALID_NAME, "AL_INVALID_NAME"},
    {AL_INVALID_ENUM, "AL_INVALID_ENUM"},
    {AL_INVALID_VALUE, "AL_INVALID_VALUE"},
    {AL_INVALID_OPERATION, "AL_INVALID_OPERATION"},
    {AL_OUT_OF_MEMORY, "AL_OUT_OF_MEMORY"},
};

void LogDriverError(ALenum code)
{
    for (const DriverError& error : kDriverErrors) {
        if (error.code == code)
            return Log::WarningF(LogCategory::Debug, "SND Driver Error : %s", error.text);
    }
    Log::WarningF(LogCategory::Debug, "SND Driver Error : %d", code);
}

uint32_t ReadU32(std::span<const uint8_t> bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// ALUT reads a RIFF WAVE image's format fields and then its samples without looking for the image's end, so a cut
// format chunk or a sample chunk longer than what follows would be read past it. It walks the chunks as ALUT does,
// each padded to an even size, up to the samples. An AU image's header, read whole in the same way, must be there.
// Other images pass.
bool IsWholeImage(std::span<const uint8_t> image)
{
    constexpr size_t kRiffHeaderSize = 12;
    constexpr size_t kChunkHeaderSize = 8;
    constexpr size_t kFormatSize = 16;
    constexpr size_t kAUHeaderSize = 24;
    if (image.size() >= 4 && std::memcmp(image.data(), ".snd", 4) == 0)
        return image.size() >= kAUHeaderSize;
    if (image.size() < 4 || std::memcmp(image.data(), "RIFF", 4) != 0)
        return true;
    for (uint64_t at = kRiffHeaderSize; at + kChunkHeaderSize <= image.size();) {
        const uint64_t size = ReadU32(image, size_t(at) + 4);
        const uint64_t left = image.size() - at - kChunkHeaderSize;
        if (std::memcmp(&image[size_t(at)], "fmt ", 4) == 0 && left < kFormatSize)
            return false;
        if (std::memcmp(&image[size_t(at)], "data", 4) == 0)
            return size <= left;
        at += kChunkHeaderSize + size + (size & 1);
    }
    return false; // no samples, or a cut chunk header
}

ALint GetSourceInt(ALuint source, ALenum parameter)
{
    ALint value = 0;
    alGetSourcei(source, parameter, &value);
    return value;
}

ALint GetBufferInt(ALuint buffer, ALenum parameter)
{
    ALint value = 0;
    alGetBufferi(buffer, parameter, &value);
    return value;
}

// The library's error, which is the one to report.
ALenum BufferSample(ALuint& buffer, ALenum format, std::span<const uint8_t> pcm, uint32_t frequency)
{
    alGetError();
    alGenBuffers(1, &buffer);
    if (const ALenum error = alGetError(); error != AL_NO_ERROR || !alIsBuffer(buffer)) {
        buffer = 0;
        return error != AL_NO_ERROR ? error : AL_INVALID_NAME;
    }
    alBufferData(buffer, format, pcm.data(), ALsizei(pcm.size()), ALsizei(frequency));
    const ALenum error = alGetError();
    if (error == AL_NO_ERROR)
        return error;
    alDeleteBuffers(1, &buffer);
    buffer = 0;
    return error;
}

} // namespace

ALuint ALBackend::SourceOf(int32_t channel) const
{
    if (!m_initialized || channel < 0 || uint32_t(channel) >= m_sourceCount)
        return 0;
    const ALuint source = m_sources[channel];
    return source && alIsSource(source) ? source : 0;
}

bool ALBackend::IsFree(ALuint source) const
{
    if (!source || GetSourceInt(source, AL_LOOPING))
        return false;
    const ALint state = GetSourceInt(source, AL_SOURCE_STATE);
    return state == AL_INITIAL || state == AL_STOPPED;
}

int32_t ALBackend::PlaySound(const SNDPlayback& playback)
{
    int32_t found = -1;
    for (uint32_t i = 0; m_sourceCount > kFirstSampleChannel && i < m_sourceCount - kFirstSampleChannel; ++i) {
        uint32_t channel = m_nextSampleChannel + i;
        if (channel >= m_sourceCount)
            channel -= m_sourceCount - kFirstSampleChannel;
        if (IsFree(SourceOf(int32_t(channel)))) {
            found = int32_t(channel);
            break;
        }
    }
    if (found < 0)
        return -1;
    m_nextSampleChannel = uint32_t(found) + 1 == m_sourceCount ? kFirstSampleChannel : uint32_t(found) + 1;

    const ALuint source = m_sources[found];
    if (playback.position)
        alSource3f(source, AL_POSITION, playback.position->x, playback.position->y, playback.position->z);
    else
        alSource3f(source, AL_POSITION, 0, 0, 0);
    alSourcei(source, AL_SOURCE_RELATIVE, playback.rolloff <= kRelativeRolloff ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_ROLLOFF_FACTOR, std::max(0.0f, playback.rolloff));
    alSourcef(source, AL_REFERENCE_DISTANCE, std::max(0.0f, playback.referenceDistance));
    alSourcei(source, AL_BUFFER, ALint(playback.sample));
    alSourcei(source, AL_LOOPING, playback.loop ? AL_TRUE : AL_FALSE);
    alSourcef(source, AL_GAIN, std::max(0.0f, playback.gain));
    alSourcef(source, AL_PITCH, 1.0f);
    alSourcef(source, AL_SEC_OFFSET, std::max(0.0f, playback.startOffset));
    alSourcePlay(source);
    return found;
}

// A source that held stream buffers is made anew, which is the one way to be rid of them all at once.
void ALBackend::Stop(uint32_t channel)
{
    if (ALuint& source = m_sources[channel]; SourceOf(int32_t(channel))) {
        alSourcei(source, AL_LOOPING, AL_FALSE);
        alSourceStop(source);
        alSourceRewind(source);
        if (GetSourceInt(source, AL_BUFFERS_QUEUED) > 0) {
            alDeleteSources(1, &source);
            alGenSources(1, &source);
            if (alGetError() != AL_NO_ERROR)
                source = 0;
        }
    }
    for (const Owned<Stream>& stream : m_streams) {
        if (stream && stream->channel == int32_t(channel)) {
            stream->channel = -1;
            stream->nextBuffer = 0;
            stream->queuedCount = 0;
            if (!stream->source)
                stream->decoder.Rewind();
        }
    }
}

bool ALBackend::StopChannel(int32_t channel)
{
    if (channel < 0 || uint32_t(channel) >= m_sourceCount)
        return true;
    const ContextScope scope(*this);
    Stop(uint32_t(channel));
    return true;
}

void ALBackend::StopAllChannels()
{
    const ContextScope scope(*this);
    for (uint32_t channel = 0; channel < m_sourceCount; ++channel)
        Stop(channel);
}

void ALBackend::PauseChannel(int32_t channel, bool pause)
{
    if (const ALuint source = SourceOf(channel); source && pause)
        alSourcePause(source);
    else if (source)
        alSourcePlay(source);
}

bool ALBackend::IsChannelPaused(int32_t channel)
{
    const ContextScope scope(*this);
    const ALuint source = SourceOf(channel);
    return source && GetSourceInt(source, AL_SOURCE_STATE) == AL_PAUSED;
}

bool ALBackend::IsChannelPlaying(int32_t channel)
{
    const ALuint source = SourceOf(channel);
    if (!source)
        return false;
    const ALint state = GetSourceInt(source, AL_SOURCE_STATE);
    return GetSourceInt(source, AL_LOOPING) || state == AL_PLAYING || state == AL_PAUSED;
}

void ALBackend::SetChannelGain(int32_t channel, float gain)
{
    if (const ALuint source = SourceOf(channel))
        alSourcef(source, AL_GAIN, std::max(0.0f, gain));
}

void ALBackend::SetChannelPitch(int32_t channel, float pitch)
{
    if (const ALuint source = SourceOf(channel))
        alSourcef(source, AL_PITCH, std::max(kMinPitch, pitch));
}

void ALBackend::SetChannelLooping(int32_t channel, bool loop)
{
    if (const ALuint source = SourceOf(channel))
        alSourcei(source, AL_LOOPING, loop ? AL_TRUE : AL_FALSE);
}

void ALBackend::SetChannelPosition(int32_t channel, const Vector3& position)
{
    if (const ALuint source = SourceOf(channel))
        alSource3f(source, AL_POSITION, position.x, position.y, position.z);
}

float ALBackend::GetChannelProgress(int32_t channel)
{
    const ALuint source = SourceOf(channel);
    if (!source || !IsChannelPlaying(channel))
        return 0.0f;
    const ALint size = GetBufferInt(ALuint(GetSourceInt(source, AL_BUFFER)), AL_SIZE);
    if (size <= 0)
        return 0.0f;
    return std::clamp(float(GetSourceInt(source, AL_BYTE_OFFSET)) / float(size), 0.0f, 1.0f);
}

// The offset stays within the data, where OpenAL takes it.
void ALBackend::SetChannelProgress(int32_t channel, float progress)
{
    const ALuint source = SourceOf(channel);
    if (!source || !IsChannelPlaying(channel))
        return;
    const ALint size = GetBufferInt(ALuint(GetSourceInt(source, AL_BUFFER)), AL_SIZE);
    if (size <= 0)
        return;
    const ALint offset = std::clamp(Saturate<ALint>(progress * float(size)), 0, size - 1);
    alSourcei(source, AL_BYTE_OFFSET, offset);
}

bool ALBackend::CreateSample(uint32_t& sample, std::span<const uint8_t> data, bool raw, uint32_t channels,
                             uint32_t frequency)
{
    if (data.empty())
        return false;
    sample = 0;
    ALuint buffer = 0;
    ALenum error = AL_NO_ERROR;
    if (raw) {
        error = BufferSample(buffer, channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16, data, frequency);
        sample = buffer;
    } else if (data.size() >= 4 && std::memcmp(data.data(), "VAGp", 4) == 0) {
        Array<uint8_t> pcm;
        const uint64_t capacity = uint64_t(data.size()) * kVAGExpansion;
        error = AL_OUT_OF_MEMORY;
        if (pcm.AddEmpty(capacity) != kNoIndex) {
            const size_t length = VAG::DecodeBlocks(data, {pcm.GetData(), pcm.GetCount()});
            error = BufferSample(buffer, AL_FORMAT_MONO16, {pcm.GetData(), length}, kVAGRate);
        }
        sample = buffer;
    } else {
        CreateSampleFromFile(sample, data, error);
    }
    if (sample != 0)
        return true;

    if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xFB)
        Log::Warning(LogCategory::Sound, "MP3 files not supported anymore. Use OGG Vorbis instead.");
    LogDriverError(error);
    return false;
}

// ALUT refuses to start with an error left by an earlier call.
bool ALBackend::CreateSampleFromFile(uint32_t& sample, std::span<const uint8_t> data, ALenum& error)
{
    if (!IsWholeImage(data)) {
        sample = 0;
        error = ALUT_ERROR_CORRUPT_OR_TRUNCATED_DATA;
        return false;
    }
    alGetError();
    alutGetError();
    sample = alutCreateBufferFromFileImage(data.data(), ALsizei(data.size()));
    error = sample ? AL_NO_ERROR : alutGetError();
    return sample != 0;
}

void ALBackend::FreeSample(uint32_t sample)
{
    const ContextScope scope(*this);
    if (!alIsBuffer(sample))
        return;
    for (uint32_t channel = 0; channel < m_sourceCount; ++channel) {
        const ALuint source = SourceOf(int32_t(channel));
        if (source && ALuint(GetSourceInt(source, AL_BUFFER)) == sample) {
            alSourcei(source, AL_LOOPING, AL_FALSE);
            alSourceStop(source);
            alSourcei(source, AL_BUFFER, 0);
        }
    }
    const ALuint buffer = sample;
    alDeleteBuffers(1, &buffer);
}

float ALBackend::GetSampleLength(uint32_t sample)
{
    if (!alIsBuffer(sample))
        return 0.0f;
    const ALint size = GetBufferInt(sample, AL_SIZE);
    const ALint frequency = GetBufferInt(sample, AL_FREQUENCY);
    const ALint channels = GetBufferInt(sample, AL_CHANNELS);
    const ALint bits = GetBufferInt(sample, AL_BITS);
    if (size <= 0 || frequency <= 0 || channels <= 0 || bits / 8 <= 0)
        return 0.0f;
    return float(size) / (float(frequency) * float(channels) * float(bits / 8));
}

} // namespace Corvane::EngineCore
