// Everything that the device's users have set for the next draw. Owned by the device; rendering thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Containers/Array.h"
#include "EngineCore/LowLevel/Core/Math/Matrix44.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXLight.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/PrimitiveType.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXIndexBuffer.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXVertexBuffer.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"

#include <array>
#include <cfloat>

namespace Corvane::EngineCore {

// Applied to a map's coordinates on top of the material's own modifier.
struct UVTransform {
    Vector2 offset;
    Vector2 scale{1, 1};
    Vector3 rotation; // the pivot in x and y, the angle in z
};

// What one draw changes about its material.
struct MaterialOverrides {
    struct Weighted {
        float value = 0;
        float weight = 0;

        float Over(float original) const { return weight * value + (1 - weight) * original; }
    };

    // The alpha of each is its weight against the material's colour.
    GFXColor emissive;
    GFXColor ambient;
    GFXColor diffuse;
    GFXColor specular;

    Weighted effectBlend;
    Weighted opacity;
    Weighted alphaReference;
    Weighted normalStrength;

    UVTransform baseMapUV;
    UVTransform effectMapUV;
    std::array<MapSlot, kMaterialMapCount> maps;

    MapSlot& Map(MaterialMap map) { return maps[size_t(map)]; }
    const MapSlot& Map(MaterialMap map) const { return maps[size_t(map)]; }
};

struct FogSettings {
    bool enabled = false;
    bool byHeight = false; // thickens below `heightBase` instead of with distance
    GFXColor color;
    float density = 0;
    float start = 0;
    float end = 1;
    float heightBase = 0;

    bool IsVisible() const { return enabled && density > 0; }
};

// Filled by the renderer's shadow manager and read by the receiver passes.
struct ShadowSettings {
    static constexpr uint32_t kCascadeCount = 4;

    struct Cascade {
        Ref<GFXTexture> texture;
        Ref<GFXTexture> depthTexture;
        Ref<GFXTexture> platformMap; // never sampled on this platform
        Matrix44 matrix;
        float splitDistance = FLT_MAX;
    };

    std::array<Cascade, kCascadeCount> cascades;
    GFXColor color{0x888888FFu};
    float fadeDistance = FLT_MAX;
    float maxDistance = FLT_MAX;
    float filterRadius = 0.5f; // in texels
    uint8_t filterSampleCount = 8;
    uint8_t bufferCount = 1;
    bool normalAware = false;
    bool receiverPass = false; // on while one is open
};

enum class ProjectorKind : uint8_t { AlphaBlend, Multiply, Add, DoubleMultiply };

struct GFXProjector {
    Matrix44 view;
    Matrix44 projection;
    float nearDistance = 0;
    float farDistance = 0;
    GFXColor color;
    ProjectorKind kind = ProjectorKind::AlphaBlend;
    MapSlot map;
};

// The view matrix, taken apart.
struct CameraFrame {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::One();
    Vector3 shear;
    Vector3 right = Vector3::UnitX();
    Vector3 up = Vector3::UnitY();
    Vector3 forward = Vector3::UnitZ();
};

// What outlasts a frame: the game's options, mostly.
struct DeviceOptions {
    int16_t screenRotation = 0; // degrees: 0, 90, 180 or -90
    uint8_t swapInterval = 0;
    uint32_t maxAnisotropy = 1;
    float mipmapLodBias = 0;
    bool useVertexPrograms = false;
    bool useFragmentPrograms = false;
    bool perPixelLightingEnabled = false;
    bool pointLightMaps = false;
    bool flipY = false; // for drawing into a texture
};

struct DrawInputs {
    DeviceOptions options;

    // Each auxiliary matrix is meant to be the inverse of its twin.
    Matrix44 projection;
    Matrix44 view;
    Matrix44 auxView{{}};
    Matrix44 model;
    Matrix44 auxModel{{}}; // only with hasAuxModel; otherwise the model stands in
    bool hasAuxModel = false;
    CameraFrame camera;
    Array<const Matrix44*> jointMatrices; // owned by the skinning data

    PrimitiveType primitiveType = PrimitiveType::TriangleList;
    Ref<GFXVertexBuffer> vertexBuffer;
    Ref<GFXVertexBuffer> colorBuffer;
    Ref<GFXVertexBuffer> tangentBuffer;
    Ref<GFXVertexBuffer> lightMapBuffer;
    Ref<GFXIndexBuffer> indexBuffer;
    Ref<GFXTexture> lightMapTexture;
    TextureMappingModifier lightMapModifier;
    Ref<GFXMaterial> material;
    MaterialOverrides overrides;

    // The lights stay their owner's, and must live until they are removed.
    Array<const GFXLight*> directionalLights;
    Array<const GFXLight*> pointLights;
    Array<GFXProjector> projectors;
    bool projectorsEnabled = false;

    GFXColor ambientColor = GFXColor::Black();
    GFXColor clearColor = GFXColor::Black();
    FogSettings fog;
    ShadowSettings shadows;

    bool colorWrite = false;
    bool depthTest = false;
    bool depthWrite = false;
    uint8_t stereoEye = 0; // 0 without stereo, else 1 or 2

    // Sampling a texture while drawing into it is undefined, so the white one is bound in its place.
    const GFXTexture* textureBeingDrawn = nullptr;

    // Where the drawn area lies in a map that is projected in screen space.
    Vector2 renderAreaUVOffset;
    Vector2 renderAreaUVScale{1, 1};

    float time = 0; // seconds; drives texture clips and animated coordinates

    const Matrix44& GetAuxModel() const { return hasAuxModel ? auxModel : model; }
};

} // namespace Corvane::EngineCore
