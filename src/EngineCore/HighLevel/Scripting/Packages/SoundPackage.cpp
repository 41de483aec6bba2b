// The `sound` package: the sounds of an object's sound bank, by index.
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"
#include "EngineCore/HighLevel/Sound/SoundController.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<SoundController> : PartTarget<SoundController, Object> {
    static SoundController* Of(Object& object) { return object.GetController<SoundController>(); }
};

namespace {

String GetName(const SoundController& controller, uint32_t index)
{
    const SoundBank* bank = controller.GetSoundBank();
    const SNDSound* sound = bank && index < bank->GetSoundCount() ? bank->GetSound(index) : nullptr;
    return sound ? sound->GetName() : String();
}

void PlayOnce(SoundController& controller, uint32_t index)
{
    controller.PlaySound(index, 1, false, 1);
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&SoundController::PlaySound>("play", "", "hObject, nSoundIndex, nVolume, bLoop, nPriority"),
    Row<&SoundController::PauseSound>("pause", "", "hObject, nSoundIndex"),
    Row<&SoundController::ResumeSound>("resume", "", "hObject, nSoundIndex"),
    Row<&SoundController::StopSound>("stop", "", "hObject, nSoundIndex"),
    Row<&SoundController::SetSoundVolume>("setVolume", "", "hObject, nSoundIndex, nVolume"),
    Row<&SoundController::SetSoundPitch>("setPitch", "", "hObject, nSoundIndex, nPitch"),
    Row<&SoundController::IsSoundPlaying>("isPlaying", "bPlaying", "hObject, nSoundIndex"),
    Row<&SoundController::IsSoundPaused>("isPaused", "bPaused", "hObject, nSoundIndex"),
    Row<&SoundController::GetSoundPlaybackProgress>("getPlaybackProgress", "nValue", "hObject, nSoundIndex"),
    Row<&SoundController::SetSoundPlaybackProgress>("setPlaybackProgress", "", "hObject, nSoundIndex, nValue"),
    Row<&GetName>("getName", "sName", "hObject, nSoundIndex"),
    Row<&SoundController::EnableSpatialization>("enableSpatialization", "", "hObject, bEnable"),
    Row<&SoundController::IsSpatializationEnabled>("isSpatializationEnabled", "bYes", "hObject"),
    Row<&SoundController::SetSpatializationRolloffFactor>("setSpatializationRolloffFactor", "", "hObject, nFactor"),
    Row<&SoundController::GetSpatializationRolloffFactor>("getSpatializationRolloffFactor", "nFactor", "hObject"),
    Row<&SoundController::SetSpatializationReferenceDistance>("setSpatializationReferenceDistance", "",
                                                              "hObject, nDistance"),
    Row<&SoundController::GetSpatializationReferenceDistance>("getSpatializationReferenceDistance", "nDistance",
                                                              "hObject"),
    Hidden(Row<&PlayOnce>("playSound", "", "hObject, nSoundIndex", "Deprecated...")),
};

} // namespace

constexpr ScriptAPIPackage kSoundPackage("sound", kFunctions);

} // namespace Corvane::EngineCore
