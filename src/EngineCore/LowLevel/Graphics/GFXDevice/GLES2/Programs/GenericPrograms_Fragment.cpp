#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/GenericPrograms.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramText.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"

namespace Corvane::EngineCore {

namespace {

constexpr int kFirstLightSlot = 5;

// Registers: rOut0 is the colour so far, rTmp2 the sum of the lights, rTmp0 and rTmp1 are scratch.
// uFPConstant1 is (2, 0.5, 0.01, 1), so its zzwz is very nearly the z axis.
class FragmentGenerator : ProgramText {
public:
    explicit FragmentGenerator(uint32_t key)
        : m_state(UnpackFragmentProgramKey(key)),
          m_mode(EffectMode(m_state.combineMode) <= EffectMode::Parallax ? EffectMode(m_state.combineMode)
                                                                         : EffectMode::None),
          m_lit(m_state.directionalLights + m_state.pointLights > 0),
          m_fresnel(m_state.fresnelOpacityRising || m_state.fresnelColor || m_state.fresnelOpacityFalling ||
                    m_state.fresnelTermOnly),
          m_tangentFrame(m_state.normalMap || m_mode == EffectMode::Parallax),
          m_baseCoordsInRegister(m_state.lightMap || m_mode == EffectMode::Distortion ||
                                 m_mode == EffectMode::Parallax),
          m_firstUnit(m_state.lightMap ? 1 : 0),
          m_nextUnit(m_firstUnit + (m_mode == EffectMode::None   ? 0
                                    : m_mode == EffectMode::Base ? 1
                                                                 : 2))
    {}

    std::string Generate()
    {
        Line("!!ARBfp1.0");
        Line("OPTION ARB_precision_hint_fastest;");
        DeclareCommon();
        if (m_tangentFrame)
            BuildTangentFrame();
        if (m_lit)
            Line("TEMP   rHalf;");
        if (m_state.lightMap) {
            Line("TEMP rLightMap;");
            Line("TEX  rLightMap, fragment.texcoord[0], texture[0], 2D;");
        }
        CombineMaps();

        if (m_fresnel || m_lit || m_mode == EffectMode::Parallax)
            ComputeNormal();
        if (m_fresnel)
            ComputeFresnelTerm();
        if (m_lit)
            ApplyLights();
        else
            ApplyVertexLighting();
        if (m_fresnel)
            ApplyFresnelColor();
        if (m_mode == EffectMode::Burst)
            AddEffect("_SAT", "rBurstMap", "uFPEffectParams.x, rBurstMap");

        ComputeAlpha();
        if (m_state.alphaTest)
            Line("DSC rOut0.a, uFPAlphaParams.x;");
        FinishColor();
        Line("MOV result.color, rOut0;");
        Line("END");
        return Take();
    }

private:
    void DeclareCommon()
    {
        Line("PARAM  uFPConstant1 = { 2.0, 0.5, 0.01, 1.0 };");
        Line("PARAM uFPAlphaParams = program.local[0];");
        Line("PARAM uFPEffectParams = program.local[1];");
        if (m_state.fog) {
            Line("ATTRIB vFogCoord = fragment.fogcoord;");
            Line("PARAM uFPFogParams = program.local[2];");
        }
        Line("TEMP rOut0;");
        Line("TEMP rTmp0;");
        if (m_baseCoordsInRegister)
            Line("TEMP rBaseUV;");
        Line("ATTRIB vColor = fragment.color;");
        if (m_mode == EffectMode::Parallax || m_state.pointLights > 0)
            Line("ATTRIB vEyePos = fragment.texcoord[7];");
    }

    // With tangents the vertex program sends the tangent in vNormal and the normal in vTangent.
    void BuildTangentFrame()
    {
        Line("TEMP rNormal;");
        Line("TEMP rBitangent;");
        Line("TEMP rTangent;");
        Line("ATTRIB vNormal = fragment.texcoord[4];");
        Line("ATTRIB vTangent = fragment.texcoord[6];");
        Line("NRM rNormal.xyz,    vNormal.xyz;");
        Line("NRM rTangent.xyz,   vTangent.xyz;");
        Line("XPD rBitangent, rNormal, rTangent;");
    }

    void ToTangentSpace(const char* result, const char* vector)
    {
        Line("DP3 %s.x, rNormal, %s;", result, vector);
        Line("DP3 %s.y, rBitangent, %s;", result, vector);
        Line("DP3 %s.z, rTangent, %s;", result, vector);
    }

    static const char* SampleOpcode(bool projective) { return projective ? "TXP" : "TEX"; }

    void FetchBaseAtRegister(int unit)
    {
        Line("%s  rOut0, rBaseUV, texture[%d], 2D;", SampleOpcode(m_state.projectiveBaseMap), unit);
    }

    void FetchBase()
    {
        if (m_baseCoordsInRegister) {
            Line("MOV rBaseUV, fragment.texcoord[%d];", m_firstUnit);
            FetchBaseAtRegister(m_firstUnit);
        } else {
            Line("%s  rOut0, fragment.texcoord[%d], texture[%d], 2D;", SampleOpcode(m_state.projectiveBaseMap),
                 m_firstUnit, m_firstUnit);
        }
    }

    void FetchEffect(const char* result, int unit)
    {
        Line("%s  %s, fragment.texcoord[%d], texture[%d], 2D;", SampleOpcode(m_state.projectiveEffectMap), result, unit,
             unit);
    }

    void FetchBaseAndEffect(const char* effect)
    {
        FetchBase();
        FetchEffect(effect, m_firstUnit + 1);
    }

    // Normal and specular maps follow the material's maps. The fifth unit has no coordinate set of its own.
    void FetchNextMap(const char* result, bool onBaseCoords)
    {
        const int unit = m_nextUnit++;
        if (!onBaseCoords && unit < int(kProgramCoordinateSetCount))
            Line("TEX %s, fragment.texcoord[%d], texture[%d], 2D;", result, unit, unit);
        else
            Line("TEX %s, %s, texture[%d], 2D;", result, m_baseCoordsInRegister ? "rBaseUV" : "fragment.texcoord[0]",
                 unit);
    }

    // Calls back with each scalar that weakens the effect map.
    void ForEachEffectWeight(auto weaken)
    {
        if (m_state.baseAlphaMasksEffect)
            weaken("rOut0.w");
        if (m_state.effectFactor)
            weaken("uFPEffectParams.x");
    }

    void AddEffect(const char* saturation, const char* effect, const char* weightedEffect)
    {
        if (m_state.baseAlphaMasksEffect) {
            if (m_state.effectFactor)
                Line("MUL rOut0.a, rOut0.w, uFPEffectParams.x;");
            Line("MAD%s rOut0.rgb, rOut0.w, %s, rOut0;", saturation, effect);
        } else if (m_state.effectFactor) {
            Line("MAD%s rOut0.rgb, %s, rOut0;", saturation, weightedEffect);
        } else {
            Line("ADD%s rOut0.rgb, %s, rOut0;", saturation, effect);
        }
    }

    void CombineMaps()
    {
        switch (m_mode) {
        case EffectMode::None:
            if (m_baseCoordsInRegister)
                Line("MOV rBaseUV, fragment.texcoord[%d];", m_firstUnit);
            Line("MOV rOut0, uFPConstant1.w;");
            break;
        case EffectMode::Base: FetchBase(); break;
        case EffectMode::Modulate:
            FetchBaseAndEffect("rTmp0.rgb");
            ForEachEffectWeight([&](const char* by) { Line("LRP rTmp0.rgb, %s, rTmp0, uFPConstant1.wwww;", by); });
            Line("MUL  rOut0.rgb, rOut0, rTmp0;");
            break;
        case EffectMode::VertexBlend:
            FetchBaseAndEffect("rTmp0.rgb");
            ForEachEffectWeight([&](const char* by) { Line("LRP rTmp0.rgb, %s, rTmp0, rOut0;", by); });
            Line("LRP  rOut0.rgb, vColor.a, rOut0, rTmp0;");
            break;
        case EffectMode::Decal:
            FetchBaseAndEffect("rTmp0");
            ForEachEffectWeight([&](const char* by) { Line("MUL rTmp0.a, rTmp0.a, %s;", by); });
            Line("LRP  rOut0.rgb, rTmp0.a, rTmp0, rOut0;");
            break;
        case EffectMode::Distortion: FetchDistortedBase(); break;
        case EffectMode::Additive:
            FetchBaseAndEffect("rTmp0.rgb");
            AddEffect("", "rTmp0", "rTmp0, uFPEffectParams.x");
            break;
        case EffectMode::Burst:
            Line("TEMP rBurstMap;");
            FetchBaseAndEffect("rBurstMap");
            break;
        case EffectMode::AlphaMap:
            FetchBaseAndEffect("rTmp0");
            ForEachEffectWeight([&](const char* by) { Line("LRP rTmp0.a, %s, rTmp0.a, uFPConstant1.w;", by); });
            Line("MUL  rOut0.a, rOut0.w, rTmp0.w;");
            break;
        case EffectMode::Overlay:
            Line("TEMP rOverlayMap;");
            FetchBaseAndEffect("rOverlayMap");
            Line("MUL rOut0.a, rOut0.w, rOverlayMap.w;");
            break;
        case EffectMode::Parallax: FetchParallaxBase(); break;
        }
    }

    void FetchDistortedBase()
    {
        FetchEffect("rOut0", m_firstUnit);
        Line("ADD  rBaseUV, rOut0.xyzw, -rOut0.yxzw;");
        Line("MAD  rBaseUV, rBaseUV, uFPEffectParams.xyzz, fragment.texcoord[%d];", m_firstUnit + 1);
        FetchBaseAtRegister(m_firstUnit + 1);
    }

    void FetchParallaxBase()
    {
        ToTangentSpace("rTmp0", "vEyePos");
        Line("MOV rTmp0.x, -rTmp0.x;");
        Line("NRM rTmp0.xyz, rTmp0.xyz;");
        Line("SUB rTmp0.w, uFPConstant1.w, uFPConstant1.w;"); // a projective base map keeps its divisor

        FetchEffect("rOut0", m_firstUnit);
        Line("MUL rOut0.y, uFPEffectParams.y, uFPConstant1.y;");
        Line("MAD rOut0, rOut0.x, uFPEffectParams.x, rOut0.y;");
        Line("MAD rBaseUV, rOut0, rTmp0, fragment.texcoord[%d];", m_firstUnit + 1);
        FetchBaseAtRegister(m_firstUnit + 1);
    }

    // Despite its name, the register is in tangent space when there is a tangent frame.
    void ComputeNormal()
    {
        Line("TEMP rEyeSpaceNormal;");
        if (m_lit && m_state.normalMap) {
            DecodeNormalMap();
        } else if (m_tangentFrame) {
            Line("MOV rEyeSpaceNormal, uFPConstant1.zzwz;");
        } else {
            Line("ATTRIB vNormal = fragment.texcoord[4];");
            Line("MOV rEyeSpaceNormal, vNormal;");
        }
        Line("NRM rEyeSpaceNormal.xyz, rEyeSpaceNormal.xyz;");
    }

    void DecodeNormalMap()
    {
        FetchNextMap("rTmp0", m_state.normalMapOnBaseCoords);
        Line("MAD rEyeSpaceNormal, %s, uFPConstant1.x, -uFPConstant1.w;",
             m_state.twoChannelNormalMap ? "rTmp0.wyzw" : "rTmp0");
        if (m_state.twoChannelNormalMap) {
            Line("MAD rTmp0.x, -rEyeSpaceNormal.x, rEyeSpaceNormal.x, uFPConstant1.w;");
            Line("MAD rTmp0.x, -rEyeSpaceNormal.y, rEyeSpaceNormal.y, rTmp0.x;");
            // Compression and filtering leave texels outside the unit circle, where the root is undefined.
            Line("MUL rTmp0.y, uFPConstant1.z, uFPConstant1.z;");
            Line("MAX rTmp0.x, rTmp0.x, rTmp0.y;");
            Line("RSQ rTmp0.x, rTmp0.x;");
            Line("RCP rEyeSpaceNormal.z, rTmp0.x;");
        }
        if (m_state.normalFactor)
            Line("LRP rEyeSpaceNormal, uFPEffectParams.w, rEyeSpaceNormal, uFPConstant1.zzwz;");
    }

    void ComputeFresnelTerm()
    {
        Line("TEMP rFresnelTerm;");
        if (m_mode == EffectMode::Parallax || (m_lit && m_state.normalMap))
            ToTangentSpace("rFresnelTerm", "uFPConstant1.zzwz");
        else
            Line("MOV rFresnelTerm, uFPConstant1.zzwz;");
        Line("DP3_SAT rFresnelTerm.x, rEyeSpaceNormal, rFresnelTerm;");
        // The view vector is a little longer than 1, and a negative base has no power.
        Line("SUB_SAT rFresnelTerm.x, uFPConstant1.w, rFresnelTerm.x;");
        Line("POW rFresnelTerm.x, rFresnelTerm.x, uFPConstant1.x;");
    }

    void ApplyFresnelColor()
    {
        Line("PARAM uFPFresnel = program.local[4];");
        Line("MUL rTmp0.x, rFresnelTerm.x, uFPFresnel.w;");
        Line("LRP rOut0.rgb, rTmp0.x, uFPFresnel, rOut0;");
    }

    void ApplyVertexLighting()
    {
        if (m_state.vertexColor && m_state.lightMap) {
            Line("ADD_SAT rTmp0.rgb, vColor, rLightMap;");
            Line("MUL rOut0.rgb, rOut0, rTmp0;");
        } else if (m_state.vertexColor) {
            Line("MUL rOut0.rgb, rOut0, vColor;");
        } else if (m_state.lightMap) {
            Line("MUL rOut0.rgb, rOut0, rLightMap;");
        }
    }

    void ApplyLights()
    {
        Line("TEMP rTmp1;");
        Line("TEMP rTmp2;");
        Line("PARAM  uFPSpecular  = program.local[3];");
        if (m_state.pointLights > 0)
            Line("TEMP rTmp4;");
        if (m_state.specularMap) {
            Line("TEMP rSpecularMap;");
            FetchNextMap("rSpecularMap", m_state.specularMapOnBaseCoords);
        }
        Line("MOV rTmp2.rgb, %s;", m_state.vertexColor ? "vColor" : "uFPAlphaParams.z");

        int slot = kFirstLightSlot;
        int light = 0;
        for (; light < m_state.directionalLights; ++light, slot += 3) {
            ComputeDirectionalTerms(light, slot);
            AccumulateLight(light, slot + 2);
        }
        for (; light < m_state.directionalLights + m_state.pointLights; ++light, slot += 2) {
            ComputePointTerms(light, slot);
            AccumulateLight(light, slot + 1);
        }

        if (m_state.lightMap)
            Line("ADD_SAT rTmp2.rgb, rTmp2, rLightMap;");
        Line("MUL rOut0.rgb, rOut0, rTmp2;");
    }

    void DotWithNormal(const char* result, const char* vector)
    {
        if (m_tangentFrame) {
            ToTangentSpace("rTmp1", vector);
            vector = "rTmp1";
        }
        Line("DP3_SAT %s, rEyeSpaceNormal, %s;", result, vector);
    }

    // Leaves the diffuse term in rTmp0.w and the specular term in rHalf.w.
    void ComputeTerms(const std::string& toLight, const std::string& half)
    {
        DotWithNormal("rTmp0.w", toLight.c_str());
        if (m_state.specular) {
            DotWithNormal("rHalf.w", half.c_str());
            Line("POW rHalf.w, rHalf.w, uFPSpecular.w;");
        }
    }

    void AdjustTerms(const char* opcode, const char* operand)
    {
        Line("%s rTmp0.w, rTmp0.w, %s;", opcode, operand);
        if (m_state.specular)
            Line("%s rHalf.w, rHalf.w, %s;", opcode, operand);
    }

    void ComputeDirectionalTerms(int light, int slot)
    {
        Line("PARAM  uFPLight%dDir  = program.local[%d];", light, slot);
        if (m_state.specular)
            Line("PARAM  uFPLight%dHalf = program.local[%d];", light, slot + 1);
        const std::string name = "uFPLight" + std::to_string(light);
        ComputeTerms(name + "Dir", name + "Half");
    }

    void ComputePointTerms(int light, int slot)
    {
        Line("PARAM  uFPLight%dPos  = program.local[%d];", light, slot);
        Line("SUB rTmp0, uFPLight%dPos, vEyePos;", light);
        Line("DP3 rTmp4.x, rTmp0, rTmp0;");
        Line("RSQ rTmp4.x, rTmp4.x;");
        Line("MUL rTmp0.xyz, rTmp0, rTmp4.x;");
        if (m_state.specular) {
            Line("NRM rHalf.xyz, vEyePos.xyz;");
            Line("SUB rHalf.xyz, rTmp0, rHalf;");
            Line("NRM rHalf.xyz, rHalf.xyz;");
        }
        ComputeTerms("rTmp0", "rHalf");

        // The position's w is 1 / range.
        Line("RCP rTmp4.x, rTmp4.x;");
        Line("MUL_SAT rTmp4.x, rTmp4.x, uFPLight%dPos.w;", light);
        Line("MAD rTmp4.x, -rTmp4.x, rTmp4.x, uFPConstant1.w;");
        AdjustTerms("MUL", "rTmp4.x");
    }

    void AccumulateLight(int light, int colorSlot)
    {
        if (m_state.steppedLighting)
            AdjustTerms("SGE", "uFPConstant1.z");
        Line("PARAM  uFPLight%dColor = program.local[%d];", light, colorSlot);
        Line("MUL rTmp1, uFPLight%dColor, rTmp0.w;", light);
        if (m_state.specular && !m_state.specularMap)
            Line("MAD_SAT rTmp1, rHalf.w, uFPSpecular, rTmp1;");
        Line("ADD_SAT rTmp2.rgb, rTmp2, rTmp1;");
        if (m_state.specular && m_state.specularMap) {
            Line("MUL rTmp1, rSpecularMap, uFPSpecular;");
            Line("MAD_SAT rTmp2.rgb, rHalf.w, rTmp1, rTmp2;");
        }
    }

    void ComputeAlpha()
    {
        const char* alpha = "uFPAlphaParams.a";
        if (!m_state.baseAlphaMasksEffect) {
            Line("MUL rOut0.a, rOut0.a, uFPAlphaParams.a;");
            alpha = "rOut0.a";
        }
        if (m_state.fresnelOpacityFalling)
            Line("LRP rOut0.a, rFresnelTerm.x, uFPConstant1.z, %s;", alpha);
        else if (m_state.fresnelOpacityRising)
            Line("LRP rOut0.a, rFresnelTerm.x, %s, uFPConstant1.z;", alpha);
        else if (m_state.baseAlphaMasksEffect)
            Line("MOV rOut0.a, uFPAlphaParams.a;");
    }

    // Lighting works at half scale. The doubled colour is saturated only if something is still mixed into it.
    void FinishColor()
    {
        const bool overlay = m_mode == EffectMode::Overlay;
        Line("MUL%s rOut0.rgb, rOut0, uFPConstant1.x;", overlay || m_state.fog ? "_SAT" : "");
        if (overlay)
            Line("LRP  rOut0.rgb, rOut0.a, rOut0, rOverlayMap;");
        if (m_state.fog) {
            Line("MUL     rTmp0.x, vFogCoord.x, uFPFogParams.w;");
            Line("EX2     rTmp0.x, -rTmp0.x;");
            Line("LRP     rOut0.rgb, rTmp0.x, rOut0, uFPFogParams;");
        }
    }

    const FragmentProgramState m_state;
    const EffectMode m_mode;
    const bool m_lit;
    const bool m_fresnel;
    const bool m_tangentFrame;
    const bool m_baseCoordsInRegister;
    const int m_firstUnit; // of the material's maps; a lightmap comes before them
    int m_nextUnit;
};

} // namespace

std::string GenerateGenericFragmentProgramARB(uint32_t key)
{
    return FragmentGenerator(key).Generate();
}

} // namespace Corvane::EngineCore
