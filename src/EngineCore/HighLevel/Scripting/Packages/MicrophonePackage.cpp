// The `microphone` package: the sound device's microphone, its level and spectrum, recordings, the diffusion of voice
// and the current user's list of those who hear it.
#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptTargets.h"
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Math/Math.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

SNDDevice* FindSoundDevice()
{
    return Kernel::GetInstance().GetSNDDevice();
}

} // namespace

template <>
struct ScriptTarget<SNDDevice> : ContextTarget<SNDDevice, FindSoundDevice> {};

namespace {

constexpr uint32_t kMaxSpectrumWidth = 256;

// Limited first, so that any width above the largest gives the largest.
void SetSpectrumWidth(SNDDevice& sound, uint32_t width)
{
    sound.SetSpectrumWidth(uint32_t(Math::RoundToNearestPowerOfTwo(std::min(width, kMaxSpectrumWidth))));
}

// Appended to what the table holds.
bool GetSpectrumLevels(const SNDDevice& sound, AITable& spectrum)
{
    if (!sound.IsSpectrumAnalyzerEnabled())
        return false;
    for (uint32_t band = 0; band < sound.GetSpectrumWidth(); ++band)
        spectrum.Emplace(sound.GetSpectrumLevel(band));
    return true;
}

bool AddUserToDiffusionList(CurrentUser user, uint32_t userID)
{
    return user->AddUserToSoundDiffusionList(userID);
}

void RemoveUserFromDiffusionList(CurrentUser user, uint32_t userID)
{
    user->RemoveUserFromSoundDiffusionList(userID);
}

bool IsUserInDiffusionList(CurrentUser user, uint32_t userID)
{
    return std::ranges::find(user->GetSoundDiffusionList(), userID) != user->GetSoundDiffusionList().end();
}

void EmptyDiffusionList(CurrentUser user)
{
    user->EmptySoundDiffusionList();
}

uint32_t GetDiffusionListUserCount(CurrentUser user)
{
    return uint32_t(user->GetSoundDiffusionList().size());
}

std::optional<uint32_t> GetDiffusionListUserIDAt(CurrentUser user, uint32_t index)
{
    const std::span<const uint32_t> list = user->GetSoundDiffusionList();
    return index < list.size() ? std::optional(list[index]) : std::nullopt;
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&SNDDevice::SetMicrophoneRate>("setRate", "", "nRate"),
    Row<&SNDDevice::EnableMicrophone>("enable", "bOK", "bEnable"),
    Row<&SNDDevice::GetMicrophoneActivityLevel>("getActivityLevel", "nLevel"),
    Row<&SNDDevice::EnableSpectrumAnalyzer>("enableSpectrumAnalyzer", "bOK", "bEnable"),
    Row<&SetSpectrumWidth>("setSpectrumWidth", "", "nWidth"),
    Row<&SNDDevice::GetSpectrumWidth>("getSpectrumWidth", "nWidth"),
    Row<&GetSpectrumLevels>("getSpectrumLevels", "bOK", "tSpectrum"),
    Row<&SNDDevice::SetRecordingQuality>("setRecordingQuality", "", "nQuality"),
    Row<&SNDDevice::StartRecordingAsMusic>("startRecordingAsMusic", "bOK", "sMusicName"),
    Row<&SNDDevice::StopRecording>("stopRecording"),
    Row<&SNDDevice::StartMicrophoneDiffusion>("startDiffusion", "bOK"),
    Row<&SNDDevice::StopRecording>("stopDiffusion"),
    Row<&AddUserToDiffusionList>("addUserToDiffusionList", "bOK", "nUserID"),
    Row<&RemoveUserFromDiffusionList>("removeUserFromDiffusionList", "", "nUserID"),
    Row<&IsUserInDiffusionList>("isUserInDiffusionList", "bYes", "nUserID"),
    Row<&EmptyDiffusionList>("emptyDiffusionList"),
    Row<&GetDiffusionListUserCount>("getDiffusionListUserCount", "nCount"),
    Row<&GetDiffusionListUserIDAt>("getDiffusionListUserIDAt", "nUserID", "nIndex"),
};

} // namespace

constexpr ScriptAPIPackage kMicrophonePackage("microphone", kFunctions);

} // namespace Corvane::EngineCore
