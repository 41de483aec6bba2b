#include "ClientCore/Game/GameUser.h"

#include "ClientCore/Game/GameManager.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

#include <algorithm>

namespace Corvane::ClientCore {

namespace {

constexpr float kFixedOne = 65536.0f;

// Where the speaker's voice comes from, heard where the current user listens; both gains 1 when either is missing.
VoiceGains PlaceVoice(const GameManager* manager, uint32_t speakerID)
{
    const Game* game = manager ? manager->GetGame() : nullptr;
    const GamePlayer* speaker = game ? game->GetPlayer(speakerID) : nullptr;
    const Object* source = speaker ? speaker->GetLocalSoundSourceObject() : nullptr;
    const GamePlayer* current = game ? game->GetCurrentPlayer() : nullptr;
    const Object* listener = nullptr;
    if (current) {
        listener = current->GetLocalSoundSourceObject();
        if (!listener)
            listener = current->GetActiveCamera() ? current->GetActiveCamera() : current->GetMainCamera();
    }
    if (!source || !listener)
        return {};
    const Transform& heard = listener->GetTransform();
    return VoiceGains::Compute(source->GetTransform().GetTranslation(Space::Global),
                               heard.GetTranslation(Space::Global), heard.GetXAxis(Space::Global),
                               current->GetLocalSoundSourceReferenceDistance(),
                               current->GetLocalSoundSourceRolloffFactor());
}

} // namespace

void GameUser::OnSoundData(const uint8_t* data, uint32_t size, uint16_t rate, uint8_t channelCount)
{
    if (!data || size == 0)
        return;
    if (!voice && !(voice = MakeOwned<SNDStream>()))
        return;
    SNDDevice* device = Kernel::GetInstance().GetSNDDevice();
    // A stream that the converter thread does not step, for want of a codec or of a stream to play on, is tried
    // again with each packet; voice that it could not take is dropped rather than left to pile up unread.
    if (rate != voice->GetSampleRate() || channelCount != voice->GetChannelCount() || !voice->IsStepped()) {
        if (device)
            device->RemoveStream(*voice);
        voice->SetRoleFlags(SNDStream::kDecode | SNDStream::kMixed);
        voice->SetChannelCount(channelCount);
        voice->SetSampleRate(rate);
        {
            const auto lock = voice->LockInput();
            voice->GetInput().AddData(size, data);
        }
        if (!device || !device->AddStream(*voice)) {
            const auto lock = voice->LockInput();
            voice->GetInput().Empty();
        }
        return;
    }
    const VoiceGains gains = PlaceVoice(manager, userID);
    const auto lock = voice->LockInput();
    voice->CompactInput();
    voice->SetGains(gains.GetFirstFixed(), gains.GetSecondFixed());
    voice->GetInput().AddData(size, data);
}

VoiceGains VoiceGains::Compute(const Vector3& source, const Vector3& listener, const Vector3& listenerXAxis,
                               float referenceDistance, float rolloff)
{
    const Vector3 offset = source - listener;
    const float distance = offset.Length();
    const float clamped = distance <= referenceDistance ? referenceDistance : std::min(distance, kFarthest);
    const float denominator = referenceDistance + (clamped - referenceDistance) * rolloff;
    // A listener with no reference distance hears a voice at its own place, or one that does not fade, fully.
    const float gain = denominator != 0.0f ? referenceDistance / denominator : 1.0f;
    const float side = distance > 0.0f ? offset.DotProduct(listenerXAxis) / distance : 0.0f;
    const float balance = std::abs(side) * side;
    const auto limit = [](float value) { return value >= kLeast ? std::min(value, kMost) : kLeast; };
    return {.first = limit(gain * (1.0f - balance)), .second = limit(gain * (1.0f + balance))};
}

int32_t VoiceGains::GetFirstFixed() const
{
    return Saturate<int32_t>(first * kFixedOne);
}

int32_t VoiceGains::GetSecondFixed() const
{
    return Saturate<int32_t>(second * kFixedOne);
}

} // namespace Corvane::ClientCore
