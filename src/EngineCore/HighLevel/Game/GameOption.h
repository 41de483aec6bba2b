// The numbers of a game's options, as scripts and game files know them. A value has 32 bits.
#pragma once

#include <cstdint>

namespace Corvane::EngineCore {

enum class GameOption : uint32_t {
    Fullscreen = 0,
    TexturesQuality = 1,
    DynamicShadowsQuality = 2,
    SwapInterval = 4,
    TerrainsQuality = 9,
    NetworkStreams,
    ShadersQuality,
    ViewportRotation,
    AutomaticVirtualKeyboard,
    FullscreenWidth,
    FullscreenHeight,
    DynamicShadowsBufferCount,
    DynamicShadowsBufferSize,
    DynamicShadowsScreenSpaceBlur,
    DynamicShadowsPCFSampleCount,
    DynamicShadowsConstantSampling,
    HardwareOcclusion,
    AudioMasterVolume,
    TexturesAnisotropyLevel,
    TexturesMipmapBias,
    RenderingEnabled,
    NetworkStreamsUseBrowser,
    MaxEventBouncesPerFrame,
    PrioritizeEventBounces,
    DumpShaders,
    Stereoscopic3DMode,
    Stereoscopic3DSeparation,
    Stereoscopic3DConvergence,
};

inline constexpr uint32_t kGameOptionSlotCount = 64;

constexpr bool HoldsFloatBits(GameOption option)
{
    return option == GameOption::TexturesMipmapBias || option == GameOption::Stereoscopic3DSeparation ||
           option == GameOption::Stereoscopic3DConvergence;
}

} // namespace Corvane::EngineCore
