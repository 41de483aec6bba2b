// The vocabulary of a device context. Each default is the value that a reset restores.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramKeys.h"

#include <array>

namespace Corvane::EngineCore {

enum class BlendFactor : uint8_t {
    Zero,
    One,
    SourceColor,      // destination only
    DestinationColor, // source only
    SourceAlpha,
    OneMinusSourceAlpha,
    OneMinusSourceColor, // destination only
};

enum class Comparison : uint8_t { Less, LessOrEqual, Greater, GreaterOrEqual, Never, Always, Equal, NotEqual };
enum class StencilOperation : uint8_t { Keep, Zero, Replace, Increment, Decrement, Invert };
enum class CullFace : uint8_t { Front, Back };
enum class ShadeModel : uint8_t { Flat, Smooth };
enum class FillMode : uint8_t { Solid, Wireframe }; // OpenGL ES has no wireframe

struct BlendFactors {
    BlendFactor source = BlendFactor::SourceAlpha;
    BlendFactor destination = BlendFactor::OneMinusSourceAlpha;

    bool operator==(const BlendFactors&) const = default;
};

struct StencilFunction {
    Comparison comparison = Comparison::Always;
    uint32_t reference = 0;
    uint32_t mask = ~0u;

    bool operator==(const StencilFunction&) const = default;
};

struct StencilOperations {
    StencilOperation fail = StencilOperation::Keep;
    StencilOperation depthFail = StencilOperation::Keep;
    StencilOperation pass = StencilOperation::Keep;

    bool operator==(const StencilOperations&) const = default;
};

struct RenderStates {
    bool blend = false;
    BlendFactors blendFactors;
    bool colorWrite = true;

    bool alphaTest = false;
    Comparison alphaFunction = Comparison::Greater;
    float alphaReference = 0;

    bool depthTest = false;
    bool depthWrite = false;
    Comparison depthFunction = Comparison::LessOrEqual;
    bool polygonOffsetFill = false;
    float polygonOffset = 0; // both factor and units

    bool stencilTest = false;
    uint32_t stencilWriteMask = ~0u;
    StencilFunction stencilFunction;
    StencilOperations stencilOperations;

    bool cull = false;
    CullFace cullFace = CullFace::Back;
    FillMode fillMode = FillMode::Solid;
    ShadeModel shadeModel = ShadeModel::Flat;
    bool lineSmooth = false;
    float lineWidth = 1;

    bool fog = false;
    GFXColor fogColor{0x000000FFu};
    float fogDensity = 0;
    float fogStart = 0; // kept by a reset
    float fogEnd = 0;   // kept by a reset

    bool lighting = false;
    bool normalizeNormals = false;
    bool colorMaterial = false;
    GFXColor currentColor{0u}; // kept by a reset
    GFXColor emission{0u};
    GFXColor ambient{0u};
    GFXColor diffuse{0x000000FFu};
    GFXColor specular{0u};
    uint32_t shininess = 64;
    GFXColor textureEnvironmentColor{0x000000FFu};
};

enum class TextureAddress : uint8_t { Repeat, Mirror, Clamp };
enum class TextureFilter : uint8_t { Nearest, Linear };
enum class MipFilter : uint8_t { None, Nearest, Linear };

struct Sampler {
    TextureAddress addressU = TextureAddress::Repeat;
    TextureAddress addressV = TextureAddress::Repeat;
    TextureFilter filter = TextureFilter::Nearest; // within a level, magnified or minified
    MipFilter mipFilter = MipFilter::None;         // ignored for a texture without a full chain
    uint32_t maxAnisotropy = 1;

    bool operator==(const Sampler&) const = default;
};

enum class CombineOperation : uint8_t { Modulate, Modulate2X, Add, Interpolate, Replace, BlendByConstant };
enum class CombineSource : uint8_t { Primary, Previous, Constant, Texture, Texture0, Texture1 };

// The colour half or the alpha half of a fixed-function stage.
struct Combiner {
    CombineOperation operation = CombineOperation::Replace;
    std::array<CombineSource, 3> sources{CombineSource::Previous, CombineSource::Previous, CombineSource::Previous};

    bool operator==(const Combiner&) const = default;
};

struct TextureStage {
    uint32_t texture = 0; // device handle
    Sampler sampler;
    float lodBias = 0; // OpenGL ES applies none
    Combiner color;
    Combiner alpha;
    ProgramTexGen generation = ProgramTexGen::None;
    bool useTextureMatrix = false;
    bool depthCompare = false; // OpenGL ES compares in the program

    // A reset keeps these three.
    Matrix44 generationMatrix; // one plane per row
    Matrix44 textureMatrix;
    std::array<float, 4> constant{}; // of BlendByConstant
};

enum class Stream : uint8_t {
    Position,
    Normal,
    Color,
    TexCoord0,
    TexCoord1,
    LightMapCoord,
    Weights,
    JointIndices,
    Tangent,
    Count,
};

struct VertexStream {
    const uint8_t* clientData = nullptr; // when the vertices are not in a device buffer
    uint32_t buffer = 0;
    uint32_t offset = 0;
    uint32_t stride = 0;

    bool IsInUse() const { return buffer != 0 || clientData != nullptr; }
    bool operator==(const VertexStream&) const = default;
};

// In pixels, from the lower left corner.
struct PixelRectangle {
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;

    bool operator==(const PixelRectangle&) const = default;
};

struct ClearMask {
    bool color = false;
    bool depth = false;
    bool stencil = false;
};

} // namespace Corvane::EngineCore
