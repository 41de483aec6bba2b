#include "ClientCore/Engine/OptionVariables.h"

#include "ClientCore/Cache/CacheManager.h"
#include "ClientCore/Engine/OptionsManager.h"
#include "ClientCore/Engine/SystemInfo.h"
#include "EngineCore/HighLevel/Game/GamePlayer.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"

namespace Corvane::ClientCore {

namespace {

constexpr std::string_view kEmptyCacheOnQuit = "VZROption.EmptyCacheOnQuit";
constexpr std::string_view kAcceptRequest = "VZROption.Message_QuitOnOK";
constexpr std::string_view kClearCacheRequest = "VZROption.Message_ClearCacheNow";

constexpr struct {
    std::string_view name;
    int32_t Options::*option;
    bool isPixelCount = false;
} kNumbers[] = {
    {"VZROption.FullWidth", &Options::fullscreenWidth, true},
    {"VZROption.FullHeight", &Options::fullscreenHeight, true},
    {"VZROption.RenderType", &Options::renderLevel},
    {"VZROption.AALevel", &Options::antiAliasingLevel},
    {"VZROption.ShadowLevel", &Options::shadowLevel},
    {"VZROption.PostRELevel", &Options::postEffectsLevel},
    {"VZROption.ReflectLevel", &Options::reflectionLevel},
    {"VZROption.MusicLevel", &Options::musicLevel},
    {"VZROption.SoundLevel", &Options::soundLevel},
};

bool TakeRequest(AIHashTable& variables, std::string_view name)
{
    AIVariable* request = variables.Get(name);
    if (!request || !request->GetBooleanValue())
        return false;
    request->SetBooleanValue(false);
    return true;
}

} // namespace

void PublishOptionVariables(GamePlayer& player, const OptionsManager& options, PlayerMode mode)
{
    const auto publish = [&](std::string_view name, const auto& value) {
        player.SetEnvironmentVariable(name, AIVariable(value));
    };

    publish("VZROption.OS", GetOSVersionText());
    publish("VZROption.Language", "US");
    publish("VZROption.Mode", mode == PlayerMode::AboutScreen ? "about" : "options");
    publish("VZROption.Video", GetDisplayDeviceName());
    publish("VZROption.Engine", kClientVersion);
    publish("VZROption.Memory", GetMemoryText());
    publish("VZROption.Processor", GetProcessorType(0));
    publish("VZROption.FailSafeForced", options.IsFailSafeForced());

    const Options effective = options.GetEffective();
    for (const auto& number : kNumbers)
        publish(number.name, float(effective.*number.option));
    for (int index = 0; const auto [width, height] : options.GetDisplayModes())
        publish(String::Format("VZROption.Res%i", index++), String::Format("%ix%i", width, height));
    publish(kEmptyCacheOnQuit, effective.emptyCacheOnQuit);
    publish(kAcceptRequest, false);
    publish(kClearCacheRequest, false);
}

void ReadBackOptionVariables(GamePlayer& player, OptionsManager& options, CacheManager& cache)
{
    AIHashTable& variables = player.GetEnvironment().variables;
    if (TakeRequest(variables, kClearCacheRequest))
        cache.CleanFolder(true);
    if (!TakeRequest(variables, kAcceptRequest))
        return;

    Options& stored = options.GetStored();
    for (const auto& [name, option, isPixelCount] : kNumbers) {
        if (const AIVariable* variable = variables.Get(name)) {
            const float value = variable->GetNumberValue();
            stored.*option = isPixelCount ? uint16_t(Saturate<uint32_t>(value)) : Saturate<int32_t>(value);
        }
    }
    if (const AIVariable* variable = variables.Get(kEmptyCacheOnQuit))
        stored.emptyCacheOnQuit = variable->GetBooleanValue();
    options.Save({}, true);
}

} // namespace Corvane::ClientCore
