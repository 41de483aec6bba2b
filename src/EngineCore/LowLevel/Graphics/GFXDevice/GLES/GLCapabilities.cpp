#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLCapabilities.h"

#include "EngineCore/LowLevel/Core/Images/GFXPixelFormat.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"

#include <GLES/gl.h>
#include <string_view>

namespace Corvane::EngineCore {
namespace {

constexpr LogCategory kLog = LogCategory::Rendering;
constexpr size_t kLongestLoggedExtension = 127;

const char* GetText(GLenum name)
{
    const GLubyte* text = gl.GetString(name);
    return text ? reinterpret_cast<const char*>(text) : "";
}

uint32_t GetCount(GLenum name)
{
    GLint value = 0;
    gl.GetIntegerv(name, &value);
    return uint32_t(std::max(value, 0));
}

// One value or two.
std::array<float, 2> GetFloats(GLenum name)
{
    std::array<float, 2> values{};
    gl.GetFloatv(name, values.data());
    return values;
}

bool Mentions(GLenum textName, std::string_view word)
{
    return std::string_view(GetText(textName)).find(word) != std::string_view::npos;
}

bool HasExtension(std::string_view name)
{
    return Mentions(GL_EXTENSIONS, name);
}

GFXDeviceCapabilities::Name GetName(GLenum textName)
{
    GFXDeviceCapabilities::Name name{};
    std::string_view(GetText(textName)).copy(name.data(), name.size() - 1);
    return name;
}

GPUVendor ReadVendor()
{
    static constexpr std::pair<const char*, GPUVendor> kVendors[] = {
        {"NVIDIA", GPUVendor::NVIDIA},
        {"ATI", GPUVendor::AMD},
        {"AMD", GPUVendor::AMD},
        {"Qualcomm", GPUVendor::AMD},
        {"Imagination", GPUVendor::Imagination},
        {"Samsung", GPUVendor::Samsung},
        {"Broadcom", GPUVendor::Broadcom},
    };
    for (const auto& [word, vendor] : kVendors)
        if (Mentions(GL_VENDOR, word))
            return vendor;
    return GPUVendor::Unknown;
}

// Only the first number is GL's version: the driver's own may follow it.
bool IsVersion10()
{
    const std::string_view version = GetText(GL_VERSION);
    return version.substr(std::min(version.find_first_of("0123456789"), version.size())).starts_with("1.0");
}

void ReadFixedFunctionCapabilities(GFXDeviceCapabilities& capabilities)
{
    const bool version10 = IsVersion10();
    capabilities.apiLevel = version10 ? 10 : 11;
    capabilities.fixedFunctionPipeline = true;
    capabilities.textureCombiners = true;
    capabilities.combinerModulate2X = true;
    capabilities.combinerLightmap = true;
    capabilities.combinerCrossbar = HasExtension("GL_OES_texture_env_crossbar");
    capabilities.mergedInstanceBuffers = true;
    capabilities.multiTextureCombine = !version10 || HasExtension("GL_ARB_texture_env_combine");
    capabilities.bufferObjects = !version10 || HasExtension("GL_OES_vertex_buffer_object");
    capabilities.mirroredRepeat =
        HasExtension("GL_OES_texture_mirrored_repeat") || HasExtension("GL_ARB_texture_mirrored_repeat");
    capabilities.lodBias = HasExtension("GL_EXT_texture_lod_bias");
    capabilities.framebufferObjects = HasExtension("GL_OES_framebuffer_object") && gl.GenFramebuffers;
    capabilities.noTrilinearFiltering = version10 || Mentions(GL_RENDERER, "MBX");

    capabilities.textureUnitCount = GetCount(GL_MAX_TEXTURE_UNITS);
    capabilities.hardwareLightCount = GetCount(GL_MAX_LIGHTS);
    capabilities.maxPointSize = GetFloats(GL_POINT_SIZE_MAX)[0];
    const auto [minLineWidth, maxLineWidth] = GetFloats(GL_SMOOTH_LINE_WIDTH_RANGE);
    capabilities.minLineWidth = minLineWidth;
    capabilities.maxLineWidth = maxLineWidth;
}

void ReadProgrammableCapabilities(GFXDeviceCapabilities& capabilities)
{
    capabilities.apiLevel = 20;
    capabilities.vertexProgramsAvailable = true;
    capabilities.fragmentProgramsAvailable = true;
    capabilities.programLinking = true;
    capabilities.perPixelLighting = true;
    capabilities.supportsProjectors = true;
    capabilities.multiTextureCombine = true;
    capabilities.bufferObjects = true;
    capabilities.mirroredRepeat = true;
    capabilities.lodBias = true;
    capabilities.framebufferObjects = true;
    capabilities.restrictedNonPowerOfTwo = true;
    capabilities.maxNonPowerOfTwoTextureSize = capabilities.maxTextureSize;
    capabilities.depthTextures = HasExtension("GL_OES_depth_texture");

    capabilities.textureUnitCount = std::min(GetCount(GL_MAX_TEXTURE_IMAGE_UNITS), GFXDeviceContext::kStageCount);
    capabilities.maxPointSize = GetFloats(GL_ALIASED_POINT_SIZE_RANGE)[1];
    const auto [minLineWidth, maxLineWidth] = GetFloats(GL_ALIASED_LINE_WIDTH_RANGE);
    capabilities.minLineWidth = minLineWidth;
    capabilities.maxLineWidth = maxLineWidth;
    capabilities.maxVertexUniformVectors = GetCount(GL_MAX_VERTEX_UNIFORM_VECTORS);
    capabilities.maxVertexAttributes = GetCount(GL_MAX_VERTEX_ATTRIBS);
    capabilities.maxFragmentUniformVectors = GetCount(GL_MAX_FRAGMENT_UNIFORM_VECTORS);
    capabilities.maxVaryingVectors = GetCount(GL_MAX_VARYING_VECTORS);
}

void LogSurface()
{
    static constexpr std::pair<char, GLenum> kChannels[] = {{'R', GL_RED_BITS},   {'G', GL_GREEN_BITS},
                                                            {'B', GL_BLUE_BITS},  {'A', GL_ALPHA_BITS},
                                                            {'Z', GL_DEPTH_BITS}, {'S', GL_STENCIL_BITS}};
    for (const auto& [letter, bits] : kChannels)
        Log::MessageF(kLog, "Surface %c bits : %d", letter, GetCount(bits));
}

void LogLimits(bool programmable, const GFXDeviceCapabilities& capabilities)
{
    Log::MessageF(kLog, "GPU Max Texture Units............... : %d", capabilities.textureUnitCount);
    if (!programmable)
        Log::MessageF(kLog, "GPU Max Hardware Lights............. : %d", capabilities.hardwareLightCount);
    Log::MessageF(kLog, "GPU Max Texture Size................ : %d", capabilities.maxTextureSize);
    Log::MessageF(kLog, "GPU Max Texture Anisotropy.......... : %d", capabilities.maxAnisotropy);
    Log::MessageF(kLog, "GPU Max Point Size.................. : %d", Saturate<int>(capabilities.maxPointSize));
    Log::MessageF(kLog, "GPU Min Line Width.................. : %.2f", capabilities.minLineWidth);
    Log::MessageF(kLog, "GPU Max Line Width.................. : %.2f", capabilities.maxLineWidth);
    if (programmable) {
        Log::MessageF(kLog, "GPU Max Vertex Shader Uniforms...... : %d", capabilities.maxVertexUniformVectors);
        Log::MessageF(kLog, "GPU Max Vertex Shader Attributes.... : %d", capabilities.maxVertexAttributes);
        Log::MessageF(kLog, "GPU Max Fragment Shader Uniforms.... : %d", capabilities.maxFragmentUniformVectors);
        Log::MessageF(kLog, "GPU Max Shader Varying Vectors...... : %d", capabilities.maxVaryingVectors);
    } else {
        // OpenGL ES 1.1 has no query for these.
        Log::Message(kLog, "GPU Max Elements Vertices........... : 0");
        Log::Message(kLog, "GPU Max Elements Indices............ : 0");
    }
}

void LogExtensions()
{
    for (std::string_view rest = GetText(GL_EXTENSIONS); !rest.empty();) {
        const std::string_view name = rest.substr(0, rest.find(' '));
        if (!name.empty() && name.size() <= kLongestLoggedExtension)
            Log::MessageF(kLog, "    %.*s", int(name.size()), name.data());
        rest.remove_prefix(std::min(name.size() + 1, rest.size()));
    }
}

} // namespace

GFXDeviceCapabilities ReadGLCapabilities(DriverType type)
{
    GFXDeviceCapabilities capabilities;
    capabilities.vendor = ReadVendor();
    capabilities.adapterName = GetName(GL_RENDERER);
    capabilities.driverInfo = GetName(GL_VERSION);
    capabilities.hardwareRendering = true;
    capabilities.linearFilteringEnabled = true;
    capabilities.noGPUSkinning = true;
    capabilities.preferMaterialOrder = true;
    capabilities.renderToTexture = true;
    capabilities.mipmapping = true;
    capabilities.preferredRGBFormat = GFXPixelFormat::RGB;
    capabilities.preferredRGBAFormat = GFXPixelFormat::RGBA;
    capabilities.avoidAlphaTest = capabilities.vendor == GPUVendor::Imagination;
    capabilities.stencilBuffer = GetCount(GL_STENCIL_BITS) > 0;
    capabilities.maxTextureSize = GetCount(GL_MAX_TEXTURE_SIZE);

    capabilities.s3tcTextures = HasExtension("GL_EXT_texture_compression_s3tc");
    capabilities.pvrtcTextures = HasExtension("GL_IMG_texture_compression_pvrtc");
    capabilities.etc1Textures = HasExtension("GL_OES_compressed_ETC1_RGB8_texture");
    capabilities.palettedTextures = HasExtension("GL_OES_compressed_paletted_texture");
    capabilities.bgraTextures =
        HasExtension("GL_EXT_texture_format_BGRA8888") || HasExtension("GL_IMG_texture_format_BGRA8888");
    capabilities.anisotropicFiltering = HasExtension("GL_EXT_texture_filter_anisotropic");
    if (capabilities.anisotropicFiltering)
        capabilities.maxAnisotropy = GetCount(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT);
    // The software rasteriser walks the whole long axis of a stretched footprint whatever the limit, at a cost that
    // grows with its square: one surface seen nearly edge on can hold a frame for a minute.
    if (Mentions(GL_RENDERER, "llvmpipe"))
        capabilities.maxAnisotropy = std::min(capabilities.maxAnisotropy, 1u);

    if (type == DriverType::GLES2)
        ReadProgrammableCapabilities(capabilities);
    else
        ReadFixedFunctionCapabilities(capabilities);

    // Other drivers stall on a buffer that is rewritten within a frame, and do better with client memory.
    capabilities.dynamicBufferObjects = capabilities.bufferObjects && (capabilities.vendor == GPUVendor::NVIDIA ||
                                                                       capabilities.vendor == GPUVendor::Broadcom);
    return capabilities;
}

void LogGLCapabilities(DriverType type, const GFXDeviceCapabilities& capabilities)
{
    const bool programmable = type == DriverType::GLES2;
    LogSurface();
    LogSeparator();
    Log::MessageF(kLog, "GPU Vendor : %s", GetText(GL_VENDOR));
    Log::MessageF(kLog, "GPU Device : %s", GetText(GL_RENDERER));
    Log::MessageF(kLog, "GPU Driver : %s", GetText(GL_VERSION));
    if (programmable)
        Log::MessageF(kLog, "GPU Language : %s", GetText(GL_SHADING_LANGUAGE_VERSION));
    LogSeparator();
    LogLimits(programmable, capabilities);
    LogSeparator();
    Log::Message(kLog, programmable ? "GLES2 Extensions :" : "GLES Extensions :");
    LogExtensions();
    LogSeparator();
}

void LogSeparator()
{
    Log::Message(kLog, "--------------------------------------------");
}

} // namespace Corvane::EngineCore
