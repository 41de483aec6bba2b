#include "EngineCore/LowLevel/Sound/SNDSound.h"

#include "EngineCore/LowLevel/Core/Files/Buffer.h"
#include "EngineCore/LowLevel/Core/Files/File.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Sound/Decoding/OGGMemoryReader.h"
#include "EngineCore/LowLevel/Sound/SNDContext.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

namespace Corvane::EngineCore {

namespace {

// Room that the decoder may take beyond the length that the file announces.
constexpr uint32_t kDecodingMargin = 128;
// A sound is held whole. A file that announces more is taken for a damaged one.
constexpr int64_t kMaxPCMSize = int64_t(1) << 28;

} // namespace

Ref<Resource> SNDSound::Create()
{
    Ref<SNDSound> sound = MakeRef<SNDSound>(MemoryTag::Sounds);
    if (!sound)
        Log::Error(LogCategory::None, "Not enougth memory to allocate sound");
    return sound;
}

SNDSound::~SNDSound()
{
    FreeSample();
}

void SNDSound::FreeSample()
{
    if (m_sample == 0)
        return;
    if (SNDDevice* device = SNDContext::Get().device)
        device->FreeSample(m_sample);
    m_sample = 0;
}

// Without a started device the sound stays empty, and says nothing: the device has said that there is no sound.
bool SNDSound::Load()
{
    SNDDevice* device = SNDContext::Get().GetInitializedDevice();
    if (!device)
        return true;
    File file;
    if (!OpenResourceFile(file, true))
        return false;
    const std::span<const uint8_t> bytes = file.GetBuffer().GetBytes();
    if (bytes.size() > kBigFileSize) {
        Log::WarningF(LogCategory::LoadSave, "Loading a big sound file : '%s' (%d bytes)", GetName().CStr(),
                      int(bytes.size()));
    }

    bool created = false;
    if (device->GetCapabilities().compressedSampleFiles || !CreateFromOggVorbis(bytes, created)) {
        created = device->CreateSampleFromMemory(m_sample, bytes, false, 0, 0);
        if (created)
            m_length = device->GetSampleLength(m_sample);
        OggVorbis::Info info;
        if (created && m_length == 0 && device->GetCapabilities().compressedSampleFiles &&
            OggVorbis::GetInfo(bytes, info))
            m_length = info.length;
    }
    file.Close();
    SetModified(false);
    return created;
}

// False when the bytes are no Ogg Vorbis file, so that they go to the device as they are.
bool SNDSound::CreateFromOggVorbis(std::span<const uint8_t> bytes, bool& created)
{
    OggVorbis::Info info;
    if (!OggVorbis::GetInfo(bytes, info))
        return false;
    m_length = info.length;
    created = false;
    if (info.pcmSize <= 0 || info.pcmSize > kMaxPCMSize) {
        if (info.pcmSize > kMaxPCMSize)
            Log::WarningF(LogCategory::LoadSave, "Sound file '%s' is too long", GetName().CStr());
        return true;
    }

    Buffer pcm;
    uint32_t written = 0;
    if (!pcm.Reserve(uint32_t(info.pcmSize) + kDecodingMargin) ||
        !OggVorbis::Decode(bytes, {pcm.GetData(), pcm.GetCapacity()}, written) || !pcm.SetDataSize(written))
        return true;
    SNDDevice& device = *SNDContext::Get().device;
    created = device.CreateSampleFromMemory(m_sample, pcm.GetBytes(), true, info.channelCount, info.rate);
    return true;
}

bool SNDSound::Reload()
{
    FreeSample();
    return Load();
}

bool SNDSound::Save()
{
    SetModified(false);
    return true;
}

} // namespace Corvane::EngineCore
