// Turns the device's inputs into the states of the current context, one pass at a time. DrawPrimitives runs all of
// it; the overlay, effect and shadow passes pick the steps that they need. Owned by the device; rendering thread only.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/DrawInputs.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/SpecialPrograms.h"

#include <span>

namespace Corvane::EngineCore {

class DeviceResources;
class ProgramCache;
struct GFXDeviceCapabilities;

// From clip space to the 0 to 1 of a texture.
inline constexpr Matrix44 kClipToTexture =
    Matrix44::FromRows({0.5f, 0, 0}, {0, 0.5f, 0}, Vector3::UnitZ(), {0.5f, 0.5f, 0});

// Whatever its alpha.
constexpr bool IsBlack(GFXColor color)
{
    return color.rgba >> 8 == 0;
}

// What differs from one pass over the same inputs to the next.
struct DrawPass {
    std::span<const GFXLight* const> directionalLights;
    std::span<const GFXLight* const> pointLights;
    bool additive = false;
    bool depthBiasAlways = false;
    bool invertCulling = false;
    float opacityScale = 1;
    float depthBias = 0;
    float lineWidth = 1;

    bool IsLit() const { return !directionalLights.empty() || !pointLights.empty(); }
};

class DrawSetup {
public:
    DrawSetup(DrawInputs& inputs, const GFXDeviceCapabilities& capabilities, DeviceResources& resources,
              ProgramCache& programs);

    // The four steps of a pass, in order. A false result means that a program could not be built.
    void SetupDrawStates();
    void SetupVertexStates();
    bool SetupFragmentStates();
    bool SelectPrograms();

    // Ends a pass, drawn or not.
    void ResetDrawStates();
    // Whether the pass that is set up takes more from the model matrix than the place and winding of its triangles,
    // and on the fixed pipeline than its lights and renormalisation, which FollowModelMatrix remakes.
    bool DependsOnModelMatrix() const;
    // For the last pass drawn again under another model matrix on the fixed pipeline: places the context's lights in
    // the new object space. False when the pass would have to be set up anew.
    bool FollowModelMatrix();

    // Parts of the steps above.
    void SetupMatrices();
    void SetupVertexStreams();
    void SetupTextureCoordinates(const TextureMappingModifier* modifier, const UVTransform& transform, uint32_t stage);

    // Instead of the generic programs. Each is built on first use.
    bool BindSpecialPrograms(SpecialVertexProgram vertex, SpecialFragmentProgram fragment);

    // Between these calls the skinned vertices of one pass serve the next.
    void BeginMultiPass() { m_skinning = {.keep = true}; }
    void EndMultiPass() { m_skinning = {}; }

    // When the program cache is emptied.
    void ForgetPrograms() { m_lastSelection = {}; }

    // The material's colours after their overrides; there must be a material.
    GFXColor GetDiffuseColor() const;
    GFXColor GetSpecularColor() const;
    float GetOpacity(float scale) const;
    bool HasColorStream() const;

    DrawPass pass;
    VertexProgramState vertexProgramStates;
    FragmentProgramState fragmentProgramStates;

private:
    class CombinerChain;

    struct ProgramSelection {
        VertexProgramState vertexState;
        FragmentProgramState fragmentState;
        uint32_t vertexKey = 0;
        uint32_t fragmentKey = 0;
        const VertexProgram* vertex = nullptr;
        const FragmentProgram* fragment = nullptr;
        const LinkedProgram* linked = nullptr;
    };

    struct SkinningResult {
        bool keep = false;
        bool valid = false;
    };

    static GFXDeviceContext& Context() { return GFXDeviceContext::CurrentOrDetached(); }
    const MapSlot& GetMap(MaterialMap map) const;
    bool HasLightMap() const;
    bool HasTangents() const;
    bool IsLightMapped() const;
    float GetShininess() const;

    void SetupDepthBiasAndLineWidth();
    void SetupCulling();
    bool NeedsRenormalizing(bool lit) const;
    void PlaceLights(std::span<const GFXLight* const> directional, std::span<const GFXLight* const> point);
    void SetupBlending();
    void SetupFog();
    void SetupMaterialColors();
    void SetupLights();

    TextureStage& BindStage(uint32_t stage, const GFXTexture* texture);
    void SetupMapStage(MaterialMap map, uint32_t stage);
    void SetupLightMapStage(uint32_t stage);
    void SetupWhiteTextureStage(uint32_t stage);
    void SetupTextureStageFilter(TextureStage& stage, bool mipmapped) const;
    void SetupCoordinateGeneration(TextureMappingModifier::Mode mode, uint32_t stage);
    Matrix44 MakeScreenProjection() const;
    void SetupTextureCombiners();

    void ComputeVertexProgramStates();
    void ComputeFragmentProgramStates();
    void ComputePerPixelStates();
    bool ComputeEffectMapStates();
    EffectMode ChooseEffectMode(bool hasEffectMap) const;
    void ChooseSkinning();
    void SetupVertexProgramInputs();
    void UploadJointMatrices();
    bool SetupFragmentProgramInputs();
    void SetupProgramStages();
    void SetupFragmentConstants();
    void SetupPerPixelLights();
    bool LookupFragmentProgram();
    bool LookupPrograms();

    void SkinVertices();
    bool CoversVertices(const GFXVertexBuffer* buffer) const;
    void SetupColorStream();

    DrawInputs& m_inputs;
    const GFXDeviceCapabilities& m_capabilities;
    DeviceResources& m_resources;
    ProgramCache& m_programs;

    // Found by one step of a pass for the later ones.
    bool m_skinningEnabled = false;
    bool m_cpuSkinned = false;
    bool m_gpuSkinningEnabled = false;
    bool m_colorStreamBound = false;
    float m_opacity = 0;
    float m_effectMapFactor = 1;
    float m_normalMapFactor = 1;

    SkinningResult m_skinning;
    ProgramSelection m_lastSelection; // most draws want the programs of the one before
};

} // namespace Corvane::EngineCore
