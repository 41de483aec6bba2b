// The `application` package: the running game and its current user.
#include "EngineCore/HighLevel/Scripting/Packages/Packages.h"

#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/NetworkInfos.h"
#include "EngineCore/HighLevel/Model/ObjectModelFactory.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scripting/Binding/ScriptVariables.h"
#include "EngineCore/HighLevel/Terrain/Terrain.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Files/Crc32.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

using std::string_view;

// The game

String GetPackDirectory(Game& game)
{
    String folder = game.GetApplicationFolder();
    folder.Replace('\\', '/');
    folder.TrimRight("/");
    return folder;
}

void FlushAIEvents(Game& game)
{
    game.GetMessageManager().DispatchMessages();
}

bool IsModelLoaded(Kernel& kernel, string_view name)
{
    return kernel.GetObjectModelFactory()->FindLoadedModel(name) != nullptr;
}

bool IsResourceLoaded(string_view name, Resource::Type type)
{
    return Resource::GetFactory().FindResource(type, name) != nullptr;
}

void ForceResourceToStayLoaded(Game& game, string_view name, Resource::Type type, bool keep)
{
    game.ForceResourceToStayLoaded(type, name, keep);
}

void SetOption(Game& game, GameOption option, float value)
{
    if (HoldsFloatBits(option))
        game.SetOption(option, std::bit_cast<uint32_t>(value));
    else
        game.SetOption(option,
                       option == GameOption::NetworkStreams ? Saturate<int32_t>(value) : Saturate<uint32_t>(value));
}

float GetOption(Game& game, GameOption option)
{
    const uint32_t bits = game.GetOption(option);
    if (HoldsFloatBits(option))
        return std::bit_cast<float>(bits);
    return option == GameOption::NetworkStreams ? float(int32_t(bits)) : float(bits);
}

bool RegisterNativePlugin(Game& game, const String& path)
{
    const String library = NativePlugins::FindInPluginFolder(game.GetPluginFolder(), path);
    return !library.IsEmpty() && game.GetAIStack().RegisterNativePluginFile(library);
}

// Users

size_t GetUserCount(Game& game)
{
    return game.GetPlayers().size();
}

GamePlayer* GetUserAt(Game& game, uint32_t index)
{
    return index < game.GetPlayers().size() ? game.GetPlayers()[index].Get() : nullptr;
}

VariableResult GetAIVariable(CurrentUser user, string_view model, string_view name)
{
    return ScriptAI::GetVariable(&user->GetAIController(), model, name);
}

bool SetAIVariable(CurrentUser user, string_view model, string_view name, ScriptValue value)
{
    return ScriptAI::SetVariable(&user->GetAIController(), model, name, value);
}

const char* GetAIState(CurrentUser user, string_view model)
{
    return ScriptAI::GetState(&user->GetAIController(), model);
}

// Scenes

// One in a folder need not be listed in the game file.
Scene* FindScene(Game& game, const String& name)
{
    constexpr uint32_t kAddedByScript = 3;
    return name.Contains('/') ? game.AddReferencedScene(name, kAddedByScript)
                              : game.GetReferencedScene(Crc32::Compute(name.View()));
}

string_view GetSceneName(Game& game)
{
    return game.GetCurrentUserScene() ? game.GetCurrentUserScene()->GetName().View() : "";
}

// A name that leads to no scene leaves the user without one, which is how scripts leave a scene. A second argument,
// even an empty one, is where the scene's terrain streams its textures from.
bool SetScene(Game& game, const String& name, ScriptValues streamingURL)
{
    const std::optional<std::string_view> folder =
        streamingURL.GetCount() == 1 ? streamingURL[0].GetWholeText() : std::optional<std::string_view>();
    if (streamingURL.GetCount() == 1 && !folder)
        return false;
    const Scene* oldScene = game.GetCurrentUserScene();
    Scene* scene = FindScene(game, name);
    if (scene == oldScene)
        return true;

    Log::MessageF(LogCategory::Scripting, "Changing current user scene to : '%s'", name.CStr());
    if (oldScene)
        game.ScheduleSceneUnload(oldScene->GetID());
    const bool loaded = scene && scene->Load();
    game.SetCurrentUserScene(loaded ? scene : nullptr);
    if (loaded && folder && scene->GetTerrain())
        scene->GetTerrain()->SetTextureFolder(*folder);
    return loaded;
}

Object* GetTaggedObject(Game& game, string_view tag)
{
    return game.GetCurrentUserScene() ? game.GetCurrentUserScene()->GetTaggedObject(tag) : nullptr;
}

bool StartPreloading(Game& game, const String& name)
{
    Scene* scene = FindScene(game, name);
    if (!scene || scene == game.GetCurrentUserScene())
        return scene != nullptr;
    if (!game.StartCurrentUserScenePreloading(scene))
        return false;
    Log::MessageF(LogCategory::Scripting, "Preloading current user scene : '%s'", name.CStr());
    return true;
}

// Cameras and the viewport

// clang-format off
Object* GetMainObject(CurrentUser user) { return user->GetMainObject(); }
Object* GetMainCamera(CurrentUser user) { return user->GetMainCamera(); }
Object* GetActiveCamera(CurrentUser user) { return user->GetCamera(); }
void ResetActiveCamera(CurrentUser user) { user->SetActiveCamera(nullptr); }
// clang-format on

void SetActiveCamera(CurrentUser user, Object& camera)
{
    if (camera.HasType(ObjectType::Camera))
        user->SetActiveCamera(&camera);
}

// Scripts think of width and height as the player holds the screen.
Vector2 Turned(const GFXDevice& device, float width, float height)
{
    return std::abs(device.GetOptions().screenRotation) == 90 ? Vector2(height, width) : Vector2(width, height);
}

Vector2 GetViewportSize(const GFXDevice& device)
{
    const GFXRenderTarget* target = device.GetRenderTarget();
    if (!target)
        return {};
    const GFXRenderTarget::Viewport& share = target->GetViewport();
    return Turned(device, target->GetWidth() * share.width, target->GetHeight() * share.height);
}

// clang-format off
float GetViewportWidth(GFXDevice& device) { return GetViewportSize(device).x; }
float GetViewportHeight(GFXDevice& device) { return GetViewportSize(device).y; }
// clang-format on

float GetViewportAspectRatio(GFXDevice& device)
{
    const GFXRenderTarget* target = device.GetRenderTarget();
    if (!target || target->GetWidth() == 0 || target->GetHeight() == 0 || !(target->GetViewport().height > 0.0f))
        return 1.0f;
    const Vector2 size = GetViewportSize(device);
    return size.y != 0.0f ? size.x / size.y : 0.0f;
}

bool SaveScreenshot(Game& game, const GFXDevice& device, const String& name, bool toTexture, Vector2 size)
{
    size = Turned(device, size.x, size.y);
    return game.SaveScreenshot(name, toTexture, Saturate<uint16_t>(size.x), Saturate<uint16_t>(size.y));
}

bool SaveViewportToTexture(Game& game, GFXDevice& device, const String& name, Vector2 size)
{
    return SaveScreenshot(game, device, name, true, size);
}

void SaveScreen(Game& game, GFXDevice& device, const String& name, Vector2 size)
{
    SaveScreenshot(game, device, name, false, size);
}

// The current user's environment

uint32_t GetVariableCount(CurrentUser user)
{
    return user->GetEnvironment().variables.GetCount();
}

string_view GetVariableNameAt(CurrentUser user, uint32_t index)
{
    return index < GetVariableCount(user) ? user->GetEnvironment().variables.GetKeyAt(index).View() : "";
}

ElementResult GetVariable(CurrentUser user, string_view name)
{
    const AIVariable* variable = user->GetEnvironment().variables.Get(name);
    return {variable && variable->GetType() != AIVariable::Type::Object ? variable : nullptr};
}

void SetVariable(CurrentUser user, string_view name, ScriptValue value)
{
    using Type = ScriptCall::Type;
    const AIVariable* existing = user->GetEnvironment().variables.Get(name);
    const size_t bytes =
        existing ? GetBytesToReplace(*existing, value) : name.size() + 1 + kEntryBytes + GetBytesToStore(value);
    if (!value.call->HasRoomFor(bytes))
        return;
    AIVariable* variable = user->GetOrAddEnvironmentVariable(name);
    if (const Type type = value.GetType(); type != Type::Number && type != Type::String && type != Type::Boolean)
        Log::Warning(LogCategory::Scripting, "application.setCurrentUserEnvironmentVariable : invalid variable type.");
    else if (variable)
        AssignElement(*variable, value);
}

void UnsetVariable(CurrentUser user, string_view pattern)
{
    if (pattern.find('*') == pattern.npos)
        return user->RemoveEnvironmentVariable(pattern);
    user->GetEnvironment().variables.RemoveIf(
        [&](const String& name, const AIVariable&) { return name.MatchesWildcard(pattern); });
}

GamePlayer::VariableStatus GetVariableStatus(CurrentUser user, string_view name)
{
    return user->GetEnvironmentVariableStatus(name);
}

template <String GamePlayer::Environment::*Field>
void SetEnvironmentText(CurrentUser user, string_view text)
{
    user->GetEnvironment().*Field = text;
}

// Scripts get no result from the two transfers of a variable: the client reports its own failures.
// clang-format off
string_view GetEnvironmentName(CurrentUser user) { return user->GetEnvironment().name; }
void ClearEnvironment(CurrentUser user) { user->ClearEnvironment(); }
void SaveVariable(Game& game, string_view name) { (void)game.SaveCurrentUserEnvironmentVariable(name); }
void LoadVariable(Game& game, string_view name) { (void)game.LoadCurrentUserEnvironmentVariable(name); }
string_view GetEnvironmentURL(Game&, Kernel& kernel) { return kernel.GetNetworkInfos()->environmentURL; }
void SetEnvironmentURL(Game&, Kernel& kernel, string_view url) { kernel.GetNetworkInfos()->environmentURL = url; }
// clang-format on

constexpr ScriptAPIFunction kFunctions[] = {
    Row<&Game::GetName>("getName", "sName"),
    Row<&GetPackDirectory>("getPackDirectory", "sDirectory"),
    Row<&FlushAIEvents>("flushAIEvents"),
    Row<&GetUserCount>("getUserCount", "nCount"),
    Row<&GetUserAt>("getUserAt", "hUser", "nIndex"),
    Row<&Game::GetPlayer>("getUser", "hUser", "nID"),
    Row<&Game::GetCurrentPlayer>("getCurrentUser", "hUser"),
    Row<&Game::GetCurrentUserScene>("getCurrentUserScene", "hScene"),
    Row<&GetSceneName>("getCurrentUserSceneName", "sName"),
    Row<&SetScene>("setCurrentUserScene", "bOK", "sName, sStreamingURL=\"\""),
    Row<&GetTaggedObject>("getCurrentUserSceneTaggedObject", "hObject", "sObjectTag"),
    Row<&GetAIVariable>("getCurrentUserAIVariable", "vValue", "sAIModel, sVariable"),
    Row<&SetAIVariable>("setCurrentUserAIVariable", "bOK", "sAIModel, sVariable, vValue"),
    Row<&GetAIState>("getCurrentUserAIState", "sState", "sAIModel"),
    Row<&Game::PlayOverlayExternalMovie>("playOverlayExternalMovie", "bOK", "sPath"),
    Row<&Game::PlayOverlayMovie>("playOverlayMovie", "bOK", "sName"),
    Row<&Game::StopOverlayMovie>("stopOverlayMovie"),
    Row<&Game::IsOverlayMoviePlaying>("isOverlayMoviePlaying", "bYes"),
    Row<&StartPreloading>("startCurrentUserScenePreloading", "bOK", "sName"),
    Row<&Game::GetCurrentUserScenePreloadingStatus>("getCurrentUserScenePreloadingStatus", "nStatus"),
    Row<&Game::ForceModelToStayLoaded>("forceModelToStayLoaded", "", "sModelName, bForce"),
    Row<&ForceResourceToStayLoaded>("forceResourceToStayLoaded", "", "sResourceName, kResourceType, bForce"),
    Row<&IsModelLoaded>("isModelLoaded", "bLoaded", "sModelName"),
    Row<&IsResourceLoaded>("isResourceLoaded", "bLoaded", "sResourceName, kResourceType"),
    Row<&GetMainCamera>("getCurrentUserMainCamera", "hObject"),
    Row<&GetActiveCamera>("getCurrentUserActiveCamera", "hObject"),
    Row<&SetActiveCamera>("setCurrentUserActiveCamera", "", "hCamera"),
    Row<&ResetActiveCamera>("resetCurrentUserActiveCamera"),
    Row<&GetViewportAspectRatio, 1.0f>("getCurrentUserViewportAspectRatio", "nValue"),
    Row<&GetViewportWidth>("getCurrentUserViewportWidth", "nValue"),
    Row<&GetViewportHeight>("getCurrentUserViewportHeight", "nValue"),
    Row<&SaveViewportToTexture>("saveCurrentUserViewportToTexture", "bOK", "sTextureName, nWidth, nHeight"),
    Row<&GetVariableCount>("getCurrentUserEnvironmentVariableCount", "nCount"),
    Row<&GetVariableNameAt>("getCurrentUserEnvironmentVariableNameAt", "sName", "nIndex"),
    Row<&SetVariable>("setCurrentUserEnvironmentVariable", "", "sName, Value"),
    Row<&GetVariable>("getCurrentUserEnvironmentVariable", "vValue", "sName"),
    Row<&UnsetVariable>("unsetCurrentUserEnvironmentVariable", "", "sName"),
    Row<&ClearEnvironment>("clearCurrentUserEnvironment"),
    Row<&Game::SaveCurrentUserEnvironment>("saveCurrentUserEnvironment", "bOK"),
    Row<&SetEnvironmentText<&GamePlayer::Environment::name>>("setCurrentUserEnvironmentName", "", "sName"),
    Row<&GetEnvironmentName>("getCurrentUserEnvironmentName", "sName"),
    Row<&SetEnvironmentText<&GamePlayer::Environment::title>>("setCurrentUserEnvironmentTitle", "", "sTitle"),
    Row<&SetEnvironmentText<&GamePlayer::Environment::description>>("setCurrentUserEnvironmentDescription", "",
                                                                    "sDescription"),
    Row<&Game::LoadCurrentUserEnvironment>("loadCurrentUserEnvironment", "bOK", "sName"),
    Row<&GetVariableStatus, GamePlayer::VariableStatus::None>("getCurrentUserEnvironmentVariableStatus", "nStatus",
                                                              "sName"),
    Row<&SaveVariable>("saveCurrentUserEnvironmentVariable", "", "sName"),
    Row<&LoadVariable>("loadCurrentUserEnvironmentVariable", "", "sName"),
    Row<&SetEnvironmentURL>("setCurrentUserEnvironmentURL", "", "sURL"),
    Row<&GetEnvironmentURL>("getCurrentUserEnvironmentURL", "sURL"),
    Row<&CheckLocalStorageDevice>("checkCurrentUserEnvironmentLocalStorageDevice", "bOK"),
    Row<&CheckLocalStorageSpace>("checkCurrentUserEnvironmentLocalStorageSpace", "bOK"),
    Row<&CheckLocalStorageWriteAccess>("checkCurrentUserEnvironmentLocalStorageWriteAccess", "bOK"),
    Row<&CheckLocalStorageExistence>("checkCurrentUserEnvironmentLocalStorageExistence", "bOK"),
    Row<&CheckLocalStorageValidity>("checkCurrentUserEnvironmentLocalStorageValidity", "bOK"),
    Row<&GameClock::GetFrameTime>("getLastFrameTime", "nTime"),
    Row<&GameClock::GetAverageFrameTime>("getAverageFrameTime", "nTime"),
    Row<&GameClock::SetMinFrameTime>("setMinFrameTime", "", "nTime"),
    Row<&GameClock::SetMaxFrameTime>("setMaxFrameTime", "", "nTime"),
    Row<&GameClock::GetTotalFrameTime>("getTotalFrameTime", "nTime"),
    Row<&GameClock::SetTotalFrameTime>("resetTotalFrameTime", "", "nInitialTime"),
    Row<&GameClock::ResetAverageFrameTime>("resetAverageFrameTime", "", "nSampleCount"),
    Row<&GameClock::GetFrameTimeFactor, 1.0f>("getFrameTimeFactor", "nFactor"),
    Row<&GameClock::SetFrameTimeFactor>("setFrameTimeFactor", "", "nFactor"),
    Row<&SetOption>("setOption", "", "kOption, nValue"),
    Row<&GetOption>("getOption", "nValue", "kOption"),
    Row<&Game::RequestRestart>("restart"),
    Row<&Game::RequestQuit>("quit"),
    Hidden(Row<&GetMainObject>("getCurrentUserMainObject", "hObject")),
    Hidden(Row<&UnsetVariable>("removeCurrentUserEnvironmentVariable", "", "sName")),
    Hidden(Row<&SaveScreen>("saveCurrentUserScreen", "", "sFileName, nWidth, nHeight")),
    Hidden(Row<&RegisterNativePlugin>("registerNativePlugin", "bOK", "sFilePath")),
};

constexpr ScriptAPIConstant kConstants[] = {
    Constant("kStatusSaving", GamePlayer::VariableStatus::Saving),
    Constant("kStatusLoading", GamePlayer::VariableStatus::Loading),
    Constant("kStatusReady", GamePlayer::VariableStatus::Ready),
    Constant("kStatusNone", GamePlayer::VariableStatus::None),
    Constant("kOptionFullscreen", GameOption::Fullscreen),
    Constant("kOptionTexturesQuality", GameOption::TexturesQuality),
    Constant("kOptionDynamicShadowsQuality", GameOption::DynamicShadowsQuality),
    Constant("kOptionSwapInterval", GameOption::SwapInterval),
    Constant("kOptionTerrainsQuality", GameOption::TerrainsQuality),
    Constant("kOptionNetworkStreams", GameOption::NetworkStreams),
    Constant("kOptionShadersQuality", GameOption::ShadersQuality),
    Constant("kOptionViewportRotation", GameOption::ViewportRotation),
    Constant("kOptionAutomaticVirtualKeyboard", GameOption::AutomaticVirtualKeyboard),
    Constant("kOptionFullscreenWidth", GameOption::FullscreenWidth),
    Constant("kOptionFullscreenHeight", GameOption::FullscreenHeight),
    Constant("kOptionDynamicShadowsBufferCount", GameOption::DynamicShadowsBufferCount),
    Constant("kOptionDynamicShadowsBufferSize", GameOption::DynamicShadowsBufferSize),
    Constant("kOptionDynamicShadowsScreenSpaceBlur", GameOption::DynamicShadowsScreenSpaceBlur),
    Constant("kOptionDynamicShadowsPCFSampleCount", GameOption::DynamicShadowsPCFSampleCount),
    Constant("kOptionDynamicShadowsConstantSampling", GameOption::DynamicShadowsConstantSampling),
    Constant("kOptionHardwareOcclusion", GameOption::HardwareOcclusion),
    Constant("kOptionAudioMasterVolume", GameOption::AudioMasterVolume),
    Constant("kOptionTexturesAnisotropyLevel", GameOption::TexturesAnisotropyLevel),
    Constant("kOptionTexturesMipmapBias", GameOption::TexturesMipmapBias),
    Constant("kOptionRenderingEnabled", GameOption::RenderingEnabled),
    Constant("kOptionNetworkStreamsUseBrowser", GameOption::NetworkStreamsUseBrowser),
    Constant("kOptionMaxEventBouncesPerFrame", GameOption::MaxEventBouncesPerFrame),
    Constant("kOptionPrioritizeEventBounces", GameOption::PrioritizeEventBounces),
    Constant("kOptionDumpShaders", GameOption::DumpShaders),
    Constant("kOptionStereoscopic3DMode", GameOption::Stereoscopic3DMode),
    Constant("kOptionStereoscopic3DSeparation", GameOption::Stereoscopic3DSeparation),
    Constant("kOptionStereoscopic3DConvergence", GameOption::Stereoscopic3DConvergence),
    Constant("kResourceTypeAnimBank", Resource::Type::AnimBank),
    Constant("kResourceTypeFont", Resource::Type::Font),
    Constant("kResourceTypeHUD", Resource::Type::HUDTemplate),
    Constant("kResourceTypeMaterial", Resource::Type::Material),
    Constant("kResourceTypeMesh", Resource::Type::Mesh),
    Constant("kResourceTypeParticle", Resource::Type::ParticleSystem),
    Constant("kResourceTypePixelMap", Resource::Type::PixelMap),
    Constant("kResourceTypeSoundBank", Resource::Type::SoundBank),
    Constant("kResourceTypeTexture", Resource::Type::Texture),
    Constant("kResourceTypeTextureClip", Resource::Type::TextureClip),
    Constant("kResourceTypeTrail", Resource::Type::PolygonTrail),
};

} // namespace

constexpr ScriptAPIPackage kApplicationPackage("application", kFunctions, kConstants);

} // namespace Corvane::EngineCore
