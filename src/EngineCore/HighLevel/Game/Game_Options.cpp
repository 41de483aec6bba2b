#include "EngineCore/HighLevel/Game/Game.h"

#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/Kernel/Kernel.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Input/INPDevice.h"
#include "EngineCore/LowLevel/Platform/Platform.h"
#include "EngineCore/LowLevel/Sound/SNDDevice.h"

namespace Corvane::EngineCore {

namespace {

using enum GameOption;

constexpr std::pair<GameOption, uint32_t> kDefaults[] = {
    {TexturesQuality, 1},
    {SwapInterval, 0},
    {TerrainsQuality, 0},
    {NetworkStreams, 1},
    {ShadersQuality, 2},
    {ViewportRotation, 0},
    {AutomaticVirtualKeyboard, 0},
    {DynamicShadowsBufferCount, 4},
    {DynamicShadowsBufferSize, 1024},
    {DynamicShadowsScreenSpaceBlur, 1},
    {DynamicShadowsPCFSampleCount, 0},
    {DynamicShadowsConstantSampling, 0},
    {HardwareOcclusion, 1},
    {RenderingEnabled, 1},
    {MaxEventBouncesPerFrame, 512},
    {Stereoscopic3DSeparation, std::bit_cast<uint32_t>(0.045f)},
    {Stereoscopic3DConvergence, std::bit_cast<uint32_t>(0.45f)},
};

constexpr uint32_t kMaxTexturesQuality = 4; // each step doubles the anisotropy
constexpr uint32_t kMaxSwapInterval = 4;
constexpr int16_t kRotationAngles[] = {0, -90, 180, 90};

// For the qualities from 1 on.
constexpr struct {
    uint32_t bufferCount, bufferSize, blur, sampleCount;
} kShadowPresets[] = {{3, 1024, 0, 0}, {3, 1024, 1, 0}, {4, 1024, 1, 0}, {4, 1024, 1, 4}, {4, 1024, 1, 8}};

void SetShadersQuality(GFXDevice& device, uint32_t quality)
{
    const GFXDeviceCapabilities& can = device.GetCapabilities();
    const bool needsPrograms = !can.fixedFunctionPipeline;
    device.GetOptions().useVertexPrograms = quality >= 1 ? can.vertexProgramsAvailable : needsPrograms;
    device.GetOptions().useFragmentPrograms = quality >= 2 ? can.fragmentProgramsAvailable : needsPrograms;
}

void SetRotation(GFXDevice& device, int16_t degrees)
{
    device.GetOptions().screenRotation = degrees;
    Kernel::GetInstance().GetINPDevice()->SetScreenRotation(degrees);
    Platform::SetScreenRotation(degrees);
}

void ApplyToDevice(GFXDevice& device, GameOption option, uint32_t value)
{
    const GFXDeviceCapabilities& can = device.GetCapabilities();
    if (option == TexturesAnisotropyLevel && std::has_single_bit(value) && value <= 1 << kMaxTexturesQuality)
        device.GetOptions().maxAnisotropy = std::min(value, can.maxAnisotropy);
    else if (option == TexturesMipmapBias)
        device.GetOptions().mipmapLodBias =
            Math::Clamp(std::bit_cast<float>(value), -can.maxMipmapBias, can.maxMipmapBias);
    else if (option == SwapInterval && value <= kMaxSwapInterval)
        device.SetSwapInterval(uint8_t(value));
    else if (option == ShadersQuality && value <= 2)
        SetShadersQuality(device, value);
    else if (option == ViewportRotation && value < std::size(kRotationAngles))
        SetRotation(device, kRotationAngles[value]);
    else if (option == DumpShaders)
        device.SetProgramDumpEnabled(value != 0);
}

void ApplyToShadows(RendererShadowManager& shadows, GameOption option, uint32_t value)
{
    switch (option) {
    case DynamicShadowsQuality: return shadows.SetEnabled(value != 0);
    case DynamicShadowsBufferCount:
        shadows.SetCascadesEnabled(value > 1);
        return shadows.SetBufferCount(uint16_t(value));
    case DynamicShadowsBufferSize: return shadows.SetBufferSize(uint16_t(value));
    case DynamicShadowsScreenSpaceBlur: return shadows.SetScreenSpaceBlurEnabled(value != 0);
    case DynamicShadowsPCFSampleCount: return shadows.SetPCFSampleCount(uint16_t(value));
    case DynamicShadowsConstantSampling: return shadows.SetConstantSamplingEnabled(value != 0);
    default: return;
    }
}

} // namespace

uint32_t Game::GetOption(GameOption option) const
{
    return ToUnderlying(option) < m_options.size() ? m_options[ToUnderlying(option)] : 0;
}

void Game::SetOption(GameOption option, uint32_t value, bool apply)
{
    if (ToUnderlying(option) >= m_options.size())
        return;
    m_options[ToUnderlying(option)] = value;
    if (!apply)
        return;
    m_hooks.optionChanged(*this, option, value);
    ApplyOption(option, value);
}

void Game::SetDefaultOptions()
{
    for (const auto& [option, value] : kDefaults)
        SetOption(option, value);
}

// A host has one display mode, so Fullscreen is only for the hook to see.
void Game::ApplyOption(GameOption option, uint32_t value)
{
    switch (option) {
    case TexturesQuality:
        if (value <= kMaxTexturesQuality) {
            SetOption(TexturesAnisotropyLevel, 1 << value, false);
            ApplyOption(TexturesAnisotropyLevel, 1 << value);
        }
        return;
    case DynamicShadowsQuality:
    case DynamicShadowsBufferCount:
    case DynamicShadowsBufferSize:
    case DynamicShadowsScreenSpaceBlur:
    case DynamicShadowsPCFSampleCount:
    case DynamicShadowsConstantSampling: return ApplyShadowOption(option, value);
    case HardwareOcclusion:
        if (Renderer* renderer = Kernel::GetInstance().GetMainRenderer())
            renderer->GetOcclusionManager().SetEnabled(value != 0);
        return;
    case AudioMasterVolume:
        if (SNDDevice* sound = Kernel::GetInstance().GetSNDDevice())
            sound->SetMasterVolume(float(value) / 100);
        return;
    case MaxEventBouncesPerFrame: return m_messages.SetMaxEventBouncesPerFrame(value);
    case PrioritizeEventBounces: return m_messages.SetPrioritizeEventBounces(value != 0);
    default: ApplyToDevice(*Kernel::GetInstance().GetGFXDevice(), option, value);
    }
}

void Game::ApplyShadowOption(GameOption option, uint32_t value)
{
    if (option == DynamicShadowsBufferCount && (value < 1 || value > 4))
        return Log::Warning(LogCategory::None,
                            "kOptionDynamicShadowsBufferCount : invalid parameter (use 1, 2, 3 or 4)");
    if (option == DynamicShadowsBufferSize && (!std::has_single_bit(value) || value < 128 || value > 4096)) {
        return Log::Warning(
            LogCategory::None,
            "kOptionDynamicShadowsBufferSize : invalid parameter (use 128, 256, 512, 1024, 2048 or 4096)");
    }
    if ((option == DynamicShadowsPCFSampleCount && value != 0 && value != 4 && value != 8) ||
        (option == DynamicShadowsQuality && value > std::size(kShadowPresets)))
        return;

    if (option == DynamicShadowsQuality && value != 0) {
        const auto& preset = kShadowPresets[value - 1];
        for (const auto& [detail, detailValue] : {std::pair(DynamicShadowsBufferCount, preset.bufferCount),
                                                  {DynamicShadowsBufferSize, preset.bufferSize},
                                                  {DynamicShadowsScreenSpaceBlur, preset.blur},
                                                  {DynamicShadowsPCFSampleCount, preset.sampleCount}}) {
            SetOption(detail, detailValue, false);
            ApplyShadowOption(detail, detailValue);
        }
    }
    if (Renderer* renderer = Kernel::GetInstance().GetMainRenderer())
        ApplyToShadows(renderer->GetShadowManager(), option, value);
}

} // namespace Corvane::EngineCore
