// Carries the options to the devices. What is set before the graphics device exists takes effect when it is created.
#include "ClientCore/Engine/ClientEngine.h"

#include "ClientCore/Network/HTTP/HTTPConnectionManager.h"
#include "ClientCore/Network/NetworkManager.h"

#include "ClientCore/Cache/CacheManager.h"
#include "ClientCore/Engine/OptionsManager.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderTarget.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

namespace Corvane::ClientCore {

namespace {

std::optional<int16_t> GetRotationAngle(const Options& options)
{
    constexpr int16_t kDegrees[] = {0, -90, 180, 90};
    return options.rotationCode < std::size(kDegrees) ? std::optional(kDegrees[options.rotationCode]) : std::nullopt;
}

uint8_t GetSampleCount(int32_t antiAliasingLevel)
{
    switch (antiAliasingLevel) {
    case 2: return 2;
    case 3: return 4;
    default: return 0;
    }
}

WindowSettings DescribeWindow(const Options& options, bool fullscreen, void* handle)
{
    const Options::View screen{.width = uint16_t(options.fullscreenWidth),
                               .height = uint16_t(options.fullscreenHeight)};
    const Options::View& view = fullscreen ? screen : options.view;
    return {.x = uint16_t(view.x),
            .y = uint16_t(view.y),
            .width = view.width,
            .height = view.height,
            .offscreenBuffers = options.postEffectsLevel == 0,
            .handle = handle,
            .sampleCount = GetSampleCount(options.antiAliasingLevel),
            .renderLevelOne = options.renderLevel == 1,
            .renderLevelZero = options.renderLevel == 0};
}

} // namespace

void ClientEngine::SetSurface(void* window, int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    const Options::View view{int16_t(left), int16_t(top), uint16_t(int64_t(right) - left),
                             uint16_t(int64_t(bottom) - top)};
    const bool sameWindow = std::exchange(m_renderWindow, window) == window;
    const bool sameView = std::exchange(m_options->GetStored().view, view) == view;
    if (GFXDevice* device = GetStartedGraphicsDevice(); device && sameWindow && !sameView && !m_options->IsFullscreen())
        ApplyView(*device);
}

void ClientEngine::SetFullscreen(bool fullscreen)
{
    const bool changed = m_options->IsFullscreen() != fullscreen;
    m_options->SetFullscreen(fullscreen);
    if (GFXDevice* device = GetStartedGraphicsDevice(); device && changed)
        ApplyFullscreen(*device);
}

void ClientEngine::SetViewportRotation(uint32_t code)
{
    const bool changed = std::exchange(m_options->GetStored().rotationCode, code) != code;
    if (GFXDevice* device = GetStartedGraphicsDevice(); device && changed)
        ApplyRotation(*device);
}

void ClientEngine::OnGameOptionChanged(Game&, GameOption option, uint32_t value)
{
    Options& options = m_options->GetStored();
    switch (option) {
    case GameOption::Fullscreen: SetFullscreen(value != 0); break;
    case GameOption::ViewportRotation: options.rotationCode = value; break;
    case GameOption::FullscreenWidth: options.fullscreenWidth = uint16_t(value); break;
    case GameOption::FullscreenHeight: options.fullscreenHeight = uint16_t(value); break;
    case GameOption::NetworkStreams:
        m_cache->SetRevalidate(int16_t(value) > 0);
        if (HTTPConnectionManager* http = m_network->GetHTTPManager())
            http->SetHTTPChannel(int16_t(value));
        break;
    case GameOption::NetworkStreamsUseBrowser:
        if (HTTPConnectionManager* http = m_network->GetHTTPManager())
            http->SetUseExternalTransport(value != 0);
        break;
    default: break;
    }
}

GFXDevice* ClientEngine::GetStartedGraphicsDevice() const
{
    GFXDevice* device = m_kernel->GetGFXDevice();
    return device && device->IsInitialized() ? device : nullptr;
}

bool ClientEngine::StartDevices()
{
    if (!GetStartedGraphicsDevice()) {
        if (!CreateGraphicsDevice(m_renderWindow))
            return false;
        ApplyDisplayOptions();
    }
    INPDevice& input = *m_kernel->GetINPDevice();
    input.EnableMouse();
    input.EnableKeyboard();
    input.EnableKeyboardEvents(true);
    input.EnableJoypad();
    if (SNDDevice* sound = m_kernel->GetSNDDevice(); sound && sound->Init())
        ApplySoundOptions(*sound);
    return true;
}

// Both levels are percentages. Without either the device is silent.
void ClientEngine::ApplySoundOptions(SNDDevice& sound) const
{
    const Options options = m_options->GetEffective();
    sound.SetSoundVolumeFactor(float(options.soundLevel) / 100);
    sound.SetMusicVolumeFactor(float(options.musicLevel) / 100);
    sound.SetMasterVolume(options.soundLevel < 1 && options.musicLevel < 1 ? 0.0f : 1.0f);
}

GFXDevice* ClientEngine::CreateGraphicsDevice(void* window)
{
    GFXDevice* device = m_kernel->GetGFXDevice();
    if (!device)
        return nullptr;
    const Options options = m_options->GetEffective();
    device->GetInputs().clearColor = GFXColor(Options::kDeviceClearValue);
    if (!GFXDeviceCreate(*device, DescribeWindow(options, m_options->IsFullscreen(), window)))
        return nullptr;

    m_options->SetFailSafeForced(!device->GetCapabilities().hardwareRendering && options.renderLevel != 0);
    m_kernel->SetMainRenderTarget(device->GetRenderTarget());
    if (const std::optional<int16_t> angle = GetRotationAngle(options))
        device->GetOptions().screenRotation = *angle;
    return device;
}

void ClientEngine::ApplyDisplayOptions()
{
    GFXDevice& device = *m_kernel->GetGFXDevice();
    if (m_state == State::FetchingMainPack || m_options->IsFullscreen() != device.IsFullScreen()) {
        ApplyFullscreen(device);
        ApplyRotation(device);
    }
    ApplyShadowLevel();
}

void ClientEngine::ApplyNetworkOptions()
{
    m_cache->SetEmptyOnApplicationChange(m_options->GetStored().emptyCacheOnQuit);
    m_cache->SetRevalidate(Options::kNetworkStreams != 0);
    if (HTTPConnectionManager* http = m_network->GetHTTPManager())
        http->SetHTTPChannel(Options::kNetworkStreams);
}

// A host has one display mode, so there is none to switch to or to restore.
void ClientEngine::ApplyFullscreen(GFXDevice& device)
{
    if (!m_options->IsFullscreen())
        ApplyView(device);
    else
        m_kernel->GetINPDevice()->SetNeedsReset(true);
}

void ClientEngine::ApplyView(GFXDevice& device)
{
    if (GFXRenderTarget* target = device.GetRenderTarget()) {
        const Options::View& view = m_options->GetStored().view;
        target->SetOrigin(uint16_t(view.x), uint16_t(view.y));
        target->SetSize(view.width, view.height);
    }
}

void ClientEngine::ApplyRotation(GFXDevice& device)
{
    const std::optional<int16_t> angle = GetRotationAngle(m_options->GetStored());
    if (!angle)
        return;
    device.GetOptions().screenRotation = *angle;
    m_kernel->GetINPDevice()->SetScreenRotation(*angle);
}

void ClientEngine::ApplyShadowLevel()
{
    if (Renderer* renderer = m_kernel->GetMainRenderer())
        renderer->GetShadowManager().SetEnabled(m_options->GetEffective().shadowLevel == 0);
}

} // namespace Corvane::ClientCore
