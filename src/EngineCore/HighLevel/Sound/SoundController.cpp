#include "EngineCore/HighLevel/Sound/SoundController.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionSpatialization = 42;

SNDDevice* GetDevice()
{
    return Kernel::GetInstance().GetSNDDevice();
}

} // namespace

SoundController::~SoundController()
{
    SNDDevice* device = GetDevice();
    if (!device)
        return;
    // A sound that plays once plays out; nothing would end the others.
    for (const Channel& entry : m_channels.GetValues()) {
        const int32_t channel = IdOf(entry);
        if (entry.loop)
            device->StopChannel(channel);
        else
            device->StopChannelIfPaused(channel);
    }
}

void SoundController::EnableSpatialization(bool enable)
{
    m_flags = enable ? m_flags | kSpatialization : m_flags & ~kSpatialization;
}

int32_t SoundController::ChannelOf(uint32_t index) const
{
    const Channel* channel = m_channels.Get(index);
    return channel ? IdOf(*channel) : -1;
}

int32_t SoundController::IdOf(const Channel& channel)
{
    const SNDDevice* device = GetDevice();
    if (channel.id < 0 || !device || device->GetChannelStartCount(channel.id) != channel.startCount)
        return -1;
    return channel.id;
}

SNDSound* SoundController::SoundAt(uint32_t index) const
{
    return m_bank && index < m_bank->GetSoundCount() ? m_bank->GetSound(index) : nullptr;
}

Vector3 SoundController::GetPosition() const
{
    return GetObject().GetTransform().GetTranslation(Space::Global);
}

void SoundController::PlaySound(uint32_t index, float volume, bool loop, float priority)
{
    SNDSound* sound = SoundAt(index);
    SNDDevice* device = GetDevice();
    if (!sound || !device)
        return;
    const bool spatialized = IsSpatializationEnabled();
    const Vector3 position = GetPosition();
    if (const int32_t channel = ChannelOf(index); channel >= 0) {
        if (device->IsChannelPaused(channel)) {
            device->PauseChannel(channel, false);
            device->SetChannelVolume(channel, volume);
            device->SetChannelLooping(channel, loop);
            if (spatialized)
                device->SetChannelPosition(channel, position);
            m_channels.Get(index)->loop = loop;
        }
        return;
    }
    const int32_t channel = spatialized
                                ? device->PlaySound(sound->GetSample(), volume, loop, priority, &position,
                                                    m_rolloffFactor, m_referenceDistance, 0)
                                : device->PlaySound(sound->GetSample(), volume, loop, priority, nullptr, 0, 1, 0);
    const Channel entry = {channel, device->GetChannelStartCount(channel), loop};
    if (!m_channels.Set(index, entry))
        m_channels.Add(index, entry);
}

void SoundController::StopSound(uint32_t index)
{
    if (!SoundAt(index))
        return;
    if (const int32_t channel = ChannelOf(index); channel >= 0)
        GetDevice()->StopChannel(channel);
    m_channels.Remove(index);
}

void SoundController::PauseSound(uint32_t index)
{
    if (const int32_t channel = SoundAt(index) ? ChannelOf(index) : -1; channel >= 0)
        GetDevice()->PauseChannel(channel, true);
}

void SoundController::ResumeSound(uint32_t index)
{
    if (const int32_t channel = SoundAt(index) ? ChannelOf(index) : -1; channel >= 0)
        GetDevice()->PauseChannel(channel, false);
}

void SoundController::SetSoundVolume(uint32_t index, float volume)
{
    if (const int32_t channel = SoundAt(index) ? ChannelOf(index) : -1; channel >= 0)
        GetDevice()->SetChannelVolume(channel, volume);
}

void SoundController::SetSoundPitch(uint32_t index, float pitch)
{
    if (const int32_t channel = SoundAt(index) ? ChannelOf(index) : -1; channel >= 0)
        GetDevice()->SetChannelPitch(channel, pitch);
}

void SoundController::SetSoundPlaybackProgress(uint32_t index, float progress)
{
    if (const int32_t channel = SoundAt(index) ? ChannelOf(index) : -1; channel >= 0)
        GetDevice()->SetChannelPlaybackProgress(channel, std::max(0.0f, progress));
}

bool SoundController::IsSoundPlaying(uint32_t index) const
{
    const int32_t channel = m_bank ? ChannelOf(index) : -1;
    return channel >= 0 && GetDevice()->IsChannelPlaying(channel);
}

bool SoundController::IsSoundPaused(uint32_t index) const
{
    const int32_t channel = m_bank ? ChannelOf(index) : -1;
    return channel >= 0 && GetDevice()->IsChannelPaused(channel);
}

float SoundController::GetSoundPlaybackProgress(uint32_t index) const
{
    const int32_t channel = m_bank ? ChannelOf(index) : -1;
    return channel >= 0 ? GetDevice()->GetChannelPlaybackProgress(channel) : 0.0f;
}

void SoundController::StopAllSounds()
{
    for (const Channel& entry : m_channels.GetValues()) {
        if (const int32_t channel = IdOf(entry); channel >= 0)
            GetDevice()->StopChannel(channel);
    }
    m_channels.RemoveAll();
}

// A suspended device says that nothing plays, and is not believed.
void SoundController::Update()
{
    SNDDevice* device = GetDevice();
    if (!m_bank || !device || device->IsSuspended())
        return;
    m_channels.RemoveIf([&](uint32_t, const Channel& entry) {
        const int32_t channel = IdOf(entry);
        return channel < 0 || !device->IsChannelPlaying(channel);
    });
}

void SoundController::UpdateChannelPositions()
{
    SNDDevice* device = GetDevice();
    if (!IsSpatializationEnabled() || !device)
        return;
    const Vector3 position = GetPosition();
    for (const Channel& entry : m_channels.GetValues()) {
        if (const int32_t channel = IdOf(entry); channel >= 0 && device->IsChannelPlaying(channel))
            device->SetChannelPosition(channel, position);
    }
}

bool SoundController::Load(File& file, uint8_t version)
{
    m_bank = nullptr;
    return TransferSection(file, [&] {
        m_bank = Resource::GetFactory().GetReferencedResource<SoundBank>(file.Read<String>());
        if (version >= kVersionSpatialization)
            file >> m_flags >> m_referenceDistance >> m_rolloffFactor;
    });
}

bool SoundController::Save(File& file)
{
    return TransferSection(file, [&] {
        file << (m_bank ? m_bank->GetNameForSave() : String());
        file << m_flags << m_referenceDistance << m_rolloffFactor;
    });
}

bool SoundController::Copy(const ObjectController& source)
{
    const auto& other = static_cast<const SoundController&>(source);
    m_bank = other.m_bank;
    m_flags = other.m_flags;
    m_referenceDistance = other.m_referenceDistance;
    m_rolloffFactor = other.m_rolloffFactor;
    return true;
}

bool SoundController::SearchReferencedResources(ResourceSearch& search) const
{
    return search.Visit(m_bank.Get());
}

} // namespace Corvane::EngineCore
