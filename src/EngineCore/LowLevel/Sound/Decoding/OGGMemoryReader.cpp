#include "EngineCore/LowLevel/Sound/Decoding/OGGMemoryReader.h"

#include "EngineCore/LowLevel/Core/Containers/Array.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace Corvane::EngineCore {

namespace {

constexpr int kLittleEndian = 0;
constexpr int kSixteenBits = 2;
constexpr int kSigned = 1;

} // namespace

// vorbisfile reads through these callbacks, with the state as their data source.
struct OGGMemoryReader::State {
    OggVorbis_File file = {};
    std::span<const uint8_t> data;
    size_t position = 0;
    vorbis_info* info = nullptr;
    bool opened = false;

    ~State()
    {
        if (opened)
            ov_clear(&file);
    }

    static size_t Read(void* destination, size_t size, size_t count, void* source)
    {
        State& state = *static_cast<State*>(source);
        const size_t wanted = size * count;
        if (size != 0 && wanted / size != count)
            return 0;
        const size_t copied = std::min(wanted, state.data.size() - state.position);
        std::memcpy(destination, state.data.data() + state.position, copied);
        state.position += copied;
        return copied;
    }

    static int Seek(void* source, ogg_int64_t offset, int whence)
    {
        State& state = *static_cast<State*>(source);
        const size_t size = state.data.size();
        switch (whence) {
        case SEEK_SET: state.position = offset < 0 ? 0 : std::min<uint64_t>(offset, size); break;
        case SEEK_CUR:
            if (offset >= 0)
                state.position += std::min<uint64_t>(offset, size - state.position);
            else
                state.position -= std::min<uint64_t>(uint64_t(-(offset + 1)) + 1, state.position);
            break;
        case SEEK_END: state.position = size; break;
        default: return -1;
        }
        return 0;
    }

    static long Tell(void* source) { return long(static_cast<State*>(source)->position); }
};

OGGMemoryReader::OGGMemoryReader() = default;

OGGMemoryReader::~OGGMemoryReader() = default;

bool OGGMemoryReader::Open(std::span<const uint8_t> data)
{
    Close();
    Owned<State> state = MakeOwned<State>(MemoryTag::Sounds);
    if (!state)
        return false;
    state->data = data;
    const ov_callbacks callbacks = {&State::Read, &State::Seek, nullptr, &State::Tell};
    if (ov_open_callbacks(state.get(), &state->file, nullptr, 0, callbacks) != 0)
        return false;
    state->opened = true;
    state->info = ov_info(&state->file, -1);
    if (!state->info || state->info->channels <= 0 || state->info->rate <= 0)
        return false;
    m_state = std::move(state);
    return true;
}

void OGGMemoryReader::Close()
{
    m_state = nullptr;
}

int64_t OGGMemoryReader::Read(std::span<uint8_t> destination)
{
    if (!m_state)
        return -1;
    size_t gathered = 0;
    while (gathered < destination.size()) {
        int link = 0;
        const int wanted = int(std::min<size_t>(destination.size() - gathered, 1 << 20));
        const long got = ov_read(&m_state->file, reinterpret_cast<char*>(destination.data() + gathered), wanted,
                                 kLittleEndian, kSixteenBits, kSigned, &link);
        if (got == OV_HOLE)
            continue;
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        gathered += size_t(got);
    }
    return int64_t(gathered);
}

bool OGGMemoryReader::Rewind()
{
    return m_state && ov_seekable(&m_state->file) && ov_raw_seek(&m_state->file, 0) == 0;
}

uint32_t OGGMemoryReader::GetChannelCount() const
{
    return m_state ? uint32_t(m_state->info->channels) : 0;
}

uint32_t OGGMemoryReader::GetSampleRate() const
{
    return m_state ? uint32_t(m_state->info->rate) : 0;
}

float OGGMemoryReader::GetTime() const
{
    return m_state && ov_seekable(&m_state->file) ? float(ov_time_tell(&m_state->file)) : 0.0f;
}

float OGGMemoryReader::GetTotalTime() const
{
    if (!m_state || !ov_seekable(&m_state->file))
        return 0.0f;
    const double total = ov_time_total(&m_state->file, -1);
    return total > 0 ? float(total) : 0.0f;
}

int64_t OGGMemoryReader::GetPCMSize() const
{
    if (!m_state || !ov_seekable(&m_state->file))
        return -1;
    const ogg_int64_t frames = ov_pcm_total(&m_state->file, -1);
    if (frames < 0 || uint64_t(frames) > (uint64_t(1) << 40))
        return -1;
    return frames * m_state->info->channels * 2;
}

namespace OggVorbis {

bool IsOggFile(std::span<const uint8_t> data)
{
    return data.size() >= 4 && std::memcmp(data.data(), "OggS", 4) == 0;
}

bool GetInfo(std::span<const uint8_t> data, Info& info)
{
    OGGMemoryReader reader;
    if (!IsOggFile(data) || !reader.Open(data))
        return false;
    info = {reader.GetChannelCount(), reader.GetSampleRate(), reader.GetTotalTime(), reader.GetPCMSize()};
    return true;
}

bool Decode(std::span<const uint8_t> data, std::span<uint8_t> destination, uint32_t& written)
{
    written = 0;
    OGGMemoryReader reader;
    if (!IsOggFile(data) || !reader.Open(data))
        return false;

    constexpr uint32_t kChunkSize = 32768;
    Array<uint8_t> chunk;
    if (chunk.AddEmpty(kChunkSize) == kNoIndex)
        return false;
    bool overflow = false;
    for (int64_t got; (got = reader.Read({chunk.GetData(), kChunkSize})) > 0;) {
        if (uint64_t(written) + uint64_t(got) > destination.size()) {
            overflow = true;
            continue;
        }
        std::memcpy(destination.data() + written, chunk.GetData(), size_t(got));
        written += uint32_t(got);
    }
    return !overflow;
}

} // namespace OggVorbis
} // namespace Corvane::EngineCore
