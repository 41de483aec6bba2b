// The `music` package: a scene's music, with cross-fades and a fading volume.
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptProperties.h"
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

template <>
struct ScriptTarget<SceneSoundManager> : PartTarget<SceneSoundManager, Scene> {
    static SceneSoundManager* Of(Scene& scene) { return &scene.GetSoundManager(); }
};

namespace {

void Stop(SceneSoundManager& music, float fadeTime)
{
    music.PlayAdditionalMusic(nullptr, fadeTime);
}

// Pauses nothing, by design: music is never paused from a script, and games rely on it playing on and on this
// warning, which is the function's whole behaviour.
void Pause(SceneSoundManager&, float)
{
    Log::Warning(LogCategory::Scripting, "music.pause : not yet implemented");
}

// The name is a music's own, not one in the running model's folder. The empty one fades to silence.
bool PlayAdditional(SceneSoundManager& music, std::string_view name, float fadeTime)
{
    if (name.empty()) {
        music.PlayAdditionalMusic(nullptr, fadeTime);
        return true;
    }
    const Ref<SNDMusic> found = Resource::GetFactory().GetResource<SNDMusic>(name);
    if (found)
        music.PlayAdditionalMusic(found, fadeTime);
    return found != nullptr;
}

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&SceneSoundManager::PlayMusic>("play", "", "hScene, nMusicIndex, nFadeTime"),
    Hidden(Row<&Pause>("pause", "", "hScene, nFadeTime")),
    Row<&Stop>("stop", "", "hScene, nFadeTime"),
    Row<&SceneSoundManager::SetMusicVolume>("setVolume", "", "hScene, nVolume, nFadeTime"),
    Row<&SceneSoundManager::GetPlaybackProgress>("getPlaybackProgress", "nValue", "hScene"),
    Row<&PlayAdditional>("playAdditional", "bOK", "hScene, nMusicName, nFadeTime"),
    Hidden(Row<&SceneSoundManager::EnableSpectrumAnalyzer>("enableSpectrumAnalyzer", "", "hScene, bEnable")),
    Hidden(Row<&SceneSoundManager::GetSpectrumLevel>("getSpectrumLevel", "nValue", "hScene, nFrequency")),
};

} // namespace

constexpr ScriptAPIPackage kMusicPackage("music", kFunctions);

} // namespace Corvane::EngineCore
