// The OpenGL ES 1.1 back end: matrices, lights, materials, fog and texture combiners of the fixed pipeline.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLBackend.h"

namespace Corvane::EngineCore {

class GLESBackend final : public GLBackend {
public:
    explicit GLESBackend(GFXDeviceCapabilities& capabilities) : GLBackend(DriverType::GLES, capabilities) {}

    [[nodiscard]] bool InitCapabilities() override;
    void ForgetSentStates() override;
    bool BeginFrame() override;
    void ApplyStates(const GFXDeviceContext& context) override;
    bool RepeatTriangles(GFXDeviceContext& context, uint32_t indexCount, bool mirrored) override;

private:
    static constexpr uint32_t kLightCount = 8;

    struct Light {
        Sent<bool> enabled;
        Sent<std::pair<GFXColor, GFXColor>> colors; // its own and the material's
        Sent<Vector4> position;
        Sent<float> attenuation;
    };

    struct Unit {
        Sent<bool> enabled;
        Sent<Matrix44> matrix;
        Sent<GFXColor> environmentColor;
        Sent<Combiner> color;
        Sent<Combiner> alpha;
    };

    struct States {
        Sent<GLenum> matrixMode;
        Sent<Matrix44> projection;
        Sent<Matrix44> modelView;
        Sent<bool> alphaTest;
        Sent<std::pair<Comparison, float>> alphaFunction;
        Sent<bool> colorMaterial;
        Sent<bool> fog;
        Sent<float> fogDensity;
        Sent<GFXColor> fogColor;
        Sent<bool> lighting;
        Sent<bool> normalize;
        Sent<float> lineWidth;
        Sent<bool> lineSmooth;
        Sent<ShadeModel> shadeModel;
        Sent<GFXColor> currentColor;
        Sent<GFXColor> ambient;
        Sent<GFXColor> diffuse;
        Sent<GFXColor> emission;
        Sent<GFXColor> specular;
        Sent<uint32_t> shininess;
        std::array<Light, kLightCount> lights;
        std::array<Unit, GFXDeviceContext::kStageCount> units;
    };

    struct ClientArray {
        Sent<bool> enabled;
        Sent<std::pair<VertexStream, GLint>> stream; // with its number of components
    };

    struct ClientArrays {
        ClientArray position;
        ClientArray normal;
        ClientArray color;
        std::array<ClientArray, GFXDeviceContext::kStageCount> texCoords;
    };

    bool PrepareDraw(GFXDeviceContext& context) override;
    void DisableArrays() override;
    void ForgetArrays() override { m_arrays = {}; }

    uint32_t GetUnitCount() const { return std::min(m_capabilities.textureUnitCount, GFXDeviceContext::kStageCount); }
    void LoadMatrix(GLenum mode, const Matrix44& matrix);
    void ApplyMatrices(const GFXDeviceContext& context);
    void ApplySwitches(const RenderStates& states);
    void ApplyMaterial(const RenderStates& states);
    void ApplyLights(const GFXDeviceContext& context);
    void ApplyLight(uint32_t index, GFXColor color, GFXColor diffuse, const Vector4& position, float attenuation);
    void ApplyStage(uint32_t index, const TextureStage& stage, GFXColor environmentColor);
    void SendArray(ClientArray& array, GLenum kind, const VertexStream& stream, GLint components = 2);
    void SendTexCoordArray(uint32_t unit, const VertexStream& stream, GLint components = 2);

    States m_sent;
    ClientArrays m_arrays;
};

} // namespace Corvane::EngineCore
