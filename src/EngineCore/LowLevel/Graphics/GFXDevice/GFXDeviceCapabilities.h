// What the hardware behind the device can do. Everything is off until a back end fills it at creation.
#pragma once

#include <array>
#include <cstdint>

namespace Corvane::EngineCore {

enum class GFXPixelFormat : uint8_t;

// Scripts and the client see these numbers. Every other value names a back end that draws nothing.
enum class DriverType : uint32_t { None = 0, GLES = 2, GLES2 = 3 };

enum class GPUVendor : uint8_t { Unknown = 0, AMD = 2, NVIDIA = 7, Imagination = 10, Samsung = 12, Broadcom = 13 };

struct GFXDeviceCapabilities {
    using Name = std::array<char, 64>; // zero-terminated

    GPUVendor vendor = GPUVendor::Unknown;
    uint32_t apiLevel = 0; // 10, 11 or 20
    Name adapterName{};
    Name driverInfo{};
    bool hardwareRendering = false;

    // Limits.
    uint32_t textureUnitCount = 0;
    uint32_t hardwareLightCount = 0;
    uint32_t maxTextureSize = 0;
    uint32_t maxNonPowerOfTwoTextureSize = 0;
    uint32_t maxAnisotropy = 0;
    float maxMipmapBias = 0;
    float maxPointSize = 0;
    float minLineWidth = 0;
    float maxLineWidth = 0;
    uint32_t maxVertexUniformVectors = 0;
    uint32_t maxVertexAttributes = 0;
    uint32_t maxFragmentUniformVectors = 0;
    uint32_t maxVaryingVectors = 0;

    // Textures.
    GFXPixelFormat preferredRGBFormat{};
    GFXPixelFormat preferredRGBAFormat{};
    bool mipmapping = false;
    bool lodBias = false;
    bool mirroredRepeat = false;
    bool anisotropicFiltering = false;
    bool linearFilteringEnabled = false;
    bool noTrilinearFiltering = false;
    bool fullNonPowerOfTwo = false;
    bool restrictedNonPowerOfTwo = false; // one level only
    bool s3tcTextures = false;
    bool pvrtcTextures = false;
    bool etc1Textures = false;
    bool palettedTextures = false;
    bool bgraTextures = false;
    bool depthTextures = false;
    bool noDepthTextures = false; // a driver's veto, which scripts can read
    bool compressUploads = false;
    bool keepPixelCopies = false;

    // Targets.
    bool stencilBuffer = false;
    bool renderToTexture = false;    // by copying, if not otherwise
    bool framebufferObjects = false; // and with them dynamic shadows

    // Vertices.
    bool bufferObjects = false;
    bool dynamicBufferObjects = false;
    bool mergedInstanceBuffers = false; // mesh instances are drawn from their own runtime vertex buffers
    bool reversedVertexFormats = false;
    bool swappedColorChannels = false;    // vertex colours are read as B, G, R, A
    bool fixedPointVertices = false;      // vertex buffers are converted to 16.16 before use
    bool fixedPointVertexFormats = false; // the device's own buffers take the formats meant for 16.16
    bool quadsAsFourVertices = false;
    bool noGPUSkinning = false;

    // Shading.
    bool multiTextureCombine = false;
    bool fixedFunctionPipeline = false;
    bool textureCombiners = false;
    bool combinerModulate2X = false;
    bool combinerLightmap = false;
    bool combinerCrossbar = false;
    bool combinerBlendFactor = false;
    bool vertexProgramsAvailable = false;
    bool fragmentProgramsAvailable = false;
    bool programLinking = false;
    bool perPixelLighting = false;
    bool supportsProjectors = false;

    // Advice to the renderer.
    bool avoidAlphaTest = false;
    bool preferMaterialOrder = false;
    bool noDepthPrePass = false;
    bool occlusionQueries = false;

    bool SupportsNonPowerOfTwo() const { return fullNonPowerOfTwo || restrictedNonPowerOfTwo; }

    // Half intensity is white in the engine. Hardware that cannot double a colour must be sent doubled ones.
    bool NeedsDoubledColors() const { return !textureCombiners && !combinerModulate2X && !fragmentProgramsAvailable; }
};

} // namespace Corvane::EngineCore
