// The player's options, their place in the configuration file, and the log file.
// Owned by the client engine; main thread only.
#pragma once

#include "ClientCore/ClientCore.h"
#include "EngineCore/LowLevel/Core/Files/FileSystem.h"
#include "EngineCore/LowLevel/Platform/Platform.h"

namespace Corvane::EngineCore {
class Kernel;
}

namespace Corvane::ClientCore {

using DisplayMode = Platform::ScreenSize;

struct Options {
    struct View {
        int16_t x = 0;
        int16_t y = 0;
        uint16_t width = 0;
        uint16_t height = 0;

        bool operator==(const View&) const = default;
    };

    static constexpr uint32_t kDeviceClearValue = 255; // opaque black
    static constexpr int32_t kCacheSize = 100;
    static constexpr int16_t kNetworkStreams = 1;

    // For this run only.
    View view;
    uint32_t rotationCode = 0;

    // Kept in the file.
    int32_t fullscreenWidth = 0; // 0 for the screen's
    int32_t fullscreenHeight = 0;
    int32_t renderLevel = 2;
    int32_t antiAliasingLevel = 0;
    int32_t shadowLevel = 0; // like the next two, 0 is on
    int32_t postEffectsLevel = 0;
    int32_t reflectionLevel = 0;
    int32_t musicLevel = 100;
    int32_t soundLevel = 100;
    bool emptyCacheOnQuit = false;
};

class OptionsManager {
public:
    OptionsManager() = default;
    OptionsManager(const OptionsManager&) = delete;
    OptionsManager& operator=(const OptionsManager&) = delete;
    // Brings an existing file up to date, but makes none.
    ~OptionsManager();

    const String& GetConfigPath() const { return m_configPath; }
    // Reads the file.
    void SetConfigPath(const String& path);
    void SetLogPath(const String& path) { m_logPath = path; }
    void SetShowLog(bool show) { m_showLog = show; }
    void Init(Kernel& kernel);

    // An empty path stands for the configuration path. A file that is named is read even when it has no records.
    void Load(const String& path);
    // Unless forced, only into a named file that has records.
    void Save(const String& path, bool force) const;
    // Has the next start use a lower render level, and leaves this run's alone.
    void LowerRenderLevelForNextStart();

    Options& GetStored() { return m_options; }
    const Options& GetStored() const { return m_options; }
    // What the devices are set to.
    Options GetEffective() const;

    bool IsFullscreen() const { return m_fullscreen; }
    void SetFullscreen(bool fullscreen);
    bool IsFailSafeForced() const { return m_failSafeForced; }
    void SetFailSafeForced(bool forced);
    std::span<const DisplayMode> GetDisplayModes() const { return m_displayModes; }

private:
    void OpenLogFile();
    void CloseLogFile();

    Kernel* m_kernel = nullptr;
    Options m_options;
    bool m_fullscreen = false;
    bool m_failSafeForced = false;
    bool m_renderLevelLowered = false;
    Array<DisplayMode> m_displayModes;
    DisplayMode m_screen;

    String m_configPath;
    String m_logPath;
    bool m_showLog = false;
    StdioFile m_logFile;
};

} // namespace Corvane::ClientCore
