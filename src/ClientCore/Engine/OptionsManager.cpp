#include "ClientCore/Engine/OptionsManager.h"

#include "ClientCore/Engine/Config.h"
#include "ClientCore/Engine/MessageTable.h"
#include "EngineCore/HighLevel/Game/Game.h"
#include "EngineCore/HighLevel/Game/GameFactory.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"

namespace Corvane::ClientCore {

namespace {

constexpr std::string_view kRenderLevelKey = "RenderLevel";
constexpr std::string_view kEmptyCacheKey = "EmptyCacheOnQuit";
constexpr int32_t kMaxFailSafeWidth = 640;

int32_t AsPixels(int32_t value)
{
    return uint16_t(value);
}

template <int32_t Highest, int32_t Otherwise = 0>
int32_t AsLevel(int32_t value)
{
    return value >= 0 && value <= Highest ? value : Otherwise;
}

int32_t AsVolume(int32_t value)
{
    return std::abs(std::clamp(value, -100, 100));
}

// In the order in which a new file lists them.
constexpr struct {
    std::string_view name;
    int32_t Options::*option;
    int32_t (*correct)(int32_t);
} kKeys[] = {
    {"ResWidth", &Options::fullscreenWidth, AsPixels},       {"ResHeight", &Options::fullscreenHeight, AsPixels},
    {kRenderLevelKey, &Options::renderLevel, AsLevel<2, 2>}, {"AALevel", &Options::antiAliasingLevel, AsLevel<3>},
    {"ShadowLevel", &Options::shadowLevel, AsLevel<1>},      {"PostRELevel", &Options::postEffectsLevel, AsLevel<1>},
    {"ReflectLevel", &Options::reflectionLevel, AsLevel<1>}, {"MusicLevel", &Options::musicLevel, AsVolume},
    {"SoundLevel", &Options::soundLevel, AsVolume},
};

} // namespace

OptionsManager::~OptionsManager()
{
    Save(m_configPath, false);
    CloseLogFile();
}

void OptionsManager::SetConfigPath(const String& path)
{
    m_configPath = path;
    if (!path.IsEmpty())
        Load(path);
}

void OptionsManager::Init(Kernel& kernel)
{
    Load({});
    m_kernel = &kernel;
    OpenLogFile();
    InstallMessageTable(*kernel.GetLocalization());
    m_screen = Platform::GetScreenSize();
    m_displayModes = {m_screen};
}

void OptionsManager::Load(const String& path)
{
    const Config config(true, path.IsEmpty() ? m_configPath : path);
    if (config.GetRecordCount() == 0 && path.IsEmpty())
        return;

    constexpr Options kDefaults;
    for (const auto& [name, option, correct] : kKeys)
        m_options.*option = correct(config.GetInt(name).value_or(kDefaults.*option));
    m_options.emptyCacheOnQuit = config.GetInt(kEmptyCacheKey) == 1;
    m_showLog = config.GetInt("ShowLog").value_or(1) > 0;
    if (const String* authorities = config.Get("PluginAuthorityFile"))
        FileContext::Get().pluginAuthorityFile = *authorities;
}

void OptionsManager::Save(const String& path, bool force) const
{
    Config config(true, path.IsEmpty() ? m_configPath : path);
    if (!force && (path.IsEmpty() || config.GetRecordCount() == 0))
        return;

    const Options effective = GetEffective();
    for (const auto& key : kKeys) {
        if (force || key.name != kRenderLevelKey || !m_renderLevelLowered)
            config.SetInt(key.name, effective.*key.option);
    }
    config.SetInt(kEmptyCacheKey, effective.emptyCacheOnQuit);
    config.SetInt("CacheSize", Options::kCacheSize);
    config.Write();
}

void OptionsManager::LowerRenderLevelForNextStart()
{
    const int32_t level = GetEffective().renderLevel;
    if (level <= 0 || std::exchange(m_renderLevelLowered, true))
        return;
    Config config(true, m_configPath);
    config.SetInt(kRenderLevelKey, level - 1);
    config.SetInt("ForcedFailsafe", 1);
    config.Write();
}

Options OptionsManager::GetEffective() const
{
    Options effective = m_options;
    if (effective.fullscreenWidth == 0)
        effective.fullscreenWidth = m_screen.width;
    if (effective.fullscreenHeight == 0)
        effective.fullscreenHeight = m_screen.height;
    if (m_failSafeForced)
        effective.renderLevel = 0;
    return effective;
}

void OptionsManager::SetFullscreen(bool fullscreen)
{
    m_fullscreen = fullscreen;
    const GameFactory* factory = m_kernel ? m_kernel->GetGameFactory() : nullptr;
    if (factory && !factory->GetGames().empty())
        factory->GetGames().front()->SetOption(GameOption::Fullscreen, fullscreen, false);
}

void OptionsManager::SetFailSafeForced(bool forced)
{
    m_failSafeForced = forced;
    if (forced && GetEffective().fullscreenWidth > kMaxFailSafeWidth && m_displayModes.GetCount() > 1) {
        m_options.fullscreenWidth = m_displayModes[1].width;
        m_options.fullscreenHeight = m_displayModes[1].height;
    }
}

void OptionsManager::OpenLogFile()
{
    if (!m_showLog || m_logPath.IsEmpty())
        return;
    CloseLogFile();
    m_logFile.reset(std::fopen(m_logPath.CStr(), "w"));
    Log::SetFile(m_logFile.get());
}

void OptionsManager::CloseLogFile()
{
    if (m_logFile)
        Log::SetFile(nullptr);
    m_logFile = nullptr;
}

} // namespace Corvane::ClientCore
