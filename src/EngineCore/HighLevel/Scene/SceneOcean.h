// A scene's ocean: a square grid that follows the camera, with its rim stretched to the horizon. The settings last as
// long as the scene; the surface exists between Create and Destroy. The scene owns it. Main thread only.
#pragma once

#include "EngineCore/LowLevel/Core/Math/GFXColor.h"
#include "EngineCore/LowLevel/Core/Math/Vector2.h"
#include "EngineCore/LowLevel/Core/Memory/Owned.h"
#include "EngineCore/LowLevel/Core/Memory/Ref.h"

namespace Corvane::EngineCore {

class File;
class GFXMeshInstance;
class GFXTexture;
class GFXVertexBuffer;
class Object;
class Transform;

class SceneOcean {
public:
    // Written directly, by scripts and files.
    struct Settings {
        float wavesMeanHeight = 0.0f;
        float wavesAmplitude = 2.0f;
        float wavesFrequency = 0.2f;                               // the speed of the ocean's clock
        Vector2 wavesDirection = Vector2(1.0f, 1.0f).Normalized(); // of the wind; read by Create
        float reflectorBias = 0.0f;                                // the reflector's height above the mean
        float normalMapTiling = 0.05f;
        float foamMapTiling = 0.25f;
        float fresnelPower = 8.0f;
        float fresnelBias = 0.1f;
        float reflectionNoiseScale = 0.1f;
        float refractionNoiseScale = 0.1f;
        float surfaceColorMaxDistance = 1000.0f; // where the surface colour reaches its full strength
    };

    SceneOcean();
    ~SceneOcean();

    // The grid size, in vertices a side, is a power of two. The tiling is the side of the patch of waves.
    bool Create(uint16_t gridSize, float unitSize, float wavesTiling);
    void Destroy(bool keepFoamMap);
    bool Exists() const { return m_surface != nullptr; }
    // Without a camera only the clock runs.
    void Update(float dt, const Object* camera);

    // In global space, as of the last update. Both take the grid as even, though its rim is stretched.
    float GetHeight(float x, float z) const;
    Vector3 GetNormal(float x, float z) const;

    Settings& GetSettings() { return m_settings; }
    const Settings& GetSettings() const { return m_settings; }
    uint16_t GetGridSize() const { return m_gridSize; }
    float GetUnitSize() const { return m_unitSize; }
    float GetWavesTiling() const { return m_wavesTiling; }
    float GetClock() const { return m_clock; }
    // Where the mesh is drawn.
    Vector3 GetOrigin() const { return {m_originX, m_settings.wavesMeanHeight, m_originZ}; }

    // The reflector follows these three. The alpha of the surface colour is its factor.
    GFXColor GetSurfaceColor() const { return m_surfaceColor; }
    GFXColor GetUnderwaterFogColor() const { return m_underwaterFogColor; }
    float GetUnderwaterFogDensity() const { return m_underwaterFogDensity; }
    void SetSurfaceColor(GFXColor color);
    void SetUnderwaterFogColor(GFXColor color);
    void SetUnderwaterFogDensity(float density);

    GFXTexture* GetFoamMap() const { return m_foamMap; }
    void SetFoamMap(GFXTexture* texture);

    // Null without a surface. Only a device with vertex and fragment programs gets a normal map.
    GFXMeshInstance* GetMeshInstance() const;
    Object* GetReflectorObject() const;
    GFXTexture* GetNormalMap() const;

    // Both are a whole section. The version is the scene file's.
    [[nodiscard]] bool Load(File& file, uint8_t version);
    [[nodiscard]] bool Save(File& file);

private:
    struct Surface;

    GFXVertexBuffer* GetVertices() const;
    void CreateReflector();
    void UpdateReflectorColors();
    void FollowCamera(const Vector3& eye);
    void UpdateHeights(GFXVertexBuffer& vertices, const Vector3& localEye) const;
    void UpdateShading(GFXVertexBuffer& vertices, const Vector3& localEye, const Vector3& cameraAxis) const;
    template <class Value, class Read>
    Value Sample(float x, float z, Value outside, Read read) const;
    void TransferParameters(File& file);

    Settings m_settings;
    uint16_t m_gridSize = 128;
    float m_unitSize = 1.0f;
    float m_wavesTiling = 4.0f;
    float m_originX = 0.0f;
    float m_originZ = 0.0f;
    float m_clock = 0.0f;
    GFXColor m_surfaceColor{0xFFFFFF7F};
    GFXColor m_underwaterFogColor{0x405060FF};
    float m_underwaterFogDensity = 0.05f;
    Ref<GFXTexture> m_foamMap;
    Owned<Surface> m_surface;
};

} // namespace Corvane::EngineCore
