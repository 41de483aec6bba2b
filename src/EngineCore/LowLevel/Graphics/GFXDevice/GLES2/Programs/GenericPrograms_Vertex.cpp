#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/GenericPrograms.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramText.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

constexpr char kComponents[] = "xyzw";
constexpr int kRowsPerJoint = 3;
constexpr int kMaxPaletteSize = 64;

// Registers: rObjPos, rTmp4 and rTmp5 hold the object-space position, normal and tangent; rTmp1 the clip position
// and later the colour; rTmp3 the eye-space normal. rTmp2 is scratch, and so is rTmp4 once the normals are out.
// uVPConstant0 is (3, 2, 1, 0).
class VertexGenerator : ProgramText {
public:
    VertexGenerator(const ProgramLimits& limits, uint32_t key)
        : m_state(UnpackVertexProgramKey(key)),
          m_stageCount(int(std::min(limits.textureUnits, kProgramCoordinateSetCount))),
          m_lightCount(m_state.directionalLights + m_state.pointLights),
          m_litHere(m_lightCount > 0 && !m_state.perPixelLighting)
    {
        const bool normalWanted = m_state.fresnelNormal || m_state.shadowNormal;
        m_outputsNormal = normalWanted || m_state.perPixelLighting;
        m_needsNormal = m_lightCount > 0 || normalWanted || CountStages(ProgramTexGen::None) < m_stageCount;
        m_needsEye = m_state.pointLights > 0 || m_state.shadowEyePosition || m_state.tangents ||
                     CountStages(ProgramTexGen::SphereMap) + CountStages(ProgramTexGen::EyeLinear) > 0;
        if (m_state.skinningWeights > 0)
            m_paletteSize = ComputePaletteSize(limits);
    }

    uint16_t GetPaletteSize() const { return uint16_t(m_paletteSize); }

    std::string Generate()
    {
        Line("!!ARBvp1.0");
        DeclareAttributes();
        DeclareParameters();
        DeclareOutputs();
        DeclareTemporaries();

        if (m_state.skinningWeights > 0)
            SkinVertex();
        else
            CopyVertex();
        TransformVertex();
        if (m_state.fog)
            WriteFog();
        WriteNormals();
        WriteColor();
        for (int stage = 0; stage < m_stageCount; ++stage)
            WriteCoordinates(stage);
        Line("END");
        return Take();
    }

private:
    int CountStages(ProgramTexGen mode) const
    {
        return int(std::count(m_state.texGen.begin(), m_state.texGen.begin() + m_stageCount, mode));
    }

    // The palette gets the uniform vectors that everything else leaves.
    int ComputePaletteSize(const ProgramLimits& limits) const
    {
        int used = 4 + 1 + 1; // projection, constant, emissive colour
        used += (m_needsEye ? 4 : 0) + (m_needsNormal ? 3 : 0) + (m_state.heightFog ? 2 : 0);
        for (int stage = 0; stage < m_stageCount; ++stage)
            used += TexGenRowCount(stage) + (m_state.textureMatrix[stage] ? 2 : 0);
        if (m_litHere)
            used += 2 + 3 * m_state.directionalLights + 2 * m_state.pointLights;
        return int(
            std::clamp<int64_t>((int64_t(limits.vertexUniformVectors) - used) / kRowsPerJoint, 0, kMaxPaletteSize));
    }

    int TexGenRowCount(int stage) const
    {
        switch (m_state.texGen[stage]) {
        case ProgramTexGen::ObjectLinear: return 2;
        case ProgramTexGen::EyeLinear: return 4;
        default: return 0;
        }
    }

    void DeclareAttributes()
    {
        const int firstSet = m_state.lightMap ? 1 : 0;
        Line("ATTRIB aPosition = vertex.position;");
        Line("ATTRIB aNormal = vertex.normal;");
        Line("ATTRIB aTexCoord0 = vertex.texcoord[%d];", firstSet);
        if (m_state.lightMap)
            Line("ATTRIB aLmpCoord = vertex.texcoord[0];");
        if (m_state.secondTexCoords)
            Line("ATTRIB aTexCoord1 = vertex.texcoord[%d];", firstSet + 1);
        if (m_state.vertexColor || m_state.vertexAlpha)
            Line("ATTRIB aColor = vertex.color;");
        if (m_state.skinningWeights > 0) {
            Line("ATTRIB aWeight = vertex.attrib[1];");
            Line("ATTRIB aMatrix = vertex.attrib[5];");
        }
        if (m_state.tangents)
            Line("ATTRIB aTangent = vertex.attrib[6];");
    }

    void DeclareMatrix(const char* name, const char* binding, int rowCount)
    {
        for (int row = 0; row < rowCount; ++row)
            Line("PARAM %sRow%d = state.matrix.%s.row[%d];", name, row, binding, row);
    }

    void DeclareParameters()
    {
        if (m_needsEye)
            DeclareMatrix("uVPModelView", "modelview", 4);
        if (m_needsNormal)
            DeclareMatrix("uVPModelViewIT", "modelview.invtrans", 3);
        DeclareMatrix("uVPModelViewProj", "mvp", 4);
        Line("PARAM uVPConstant0 = { 3.0, 2.0, 1.0, 0.0 };");
        if (m_state.heightFog) {
            Line("PARAM uVPModelMatrixRow1 = program.local[0];");
            Line("PARAM uVPHeightFogParams = program.local[1];");
        }
        for (int stage = 0; stage < m_stageCount; ++stage)
            DeclareStageParameters(stage);
        Line("PARAM uVPEmissive = state.material.emission;");
        if (m_litHere)
            DeclareLights();
        if (m_paletteSize > 0)
            Line("PARAM mMat[] = { program.local[2..%d] };", kRowsPerJoint * m_paletteSize + 1);
    }

    void DeclareStageParameters(int stage)
    {
        const char* space = m_state.texGen[stage] == ProgramTexGen::EyeLinear ? "eye" : "object";
        for (int row = 0; row < TexGenRowCount(stage); ++row)
            Line("PARAM uVPTexGen%dRow%d = state.texgen[%d].%s.%c;", stage, row, stage, space, "strq"[row]);
        for (int row = 0; row < 2 && m_state.textureMatrix[stage]; ++row)
            Line("PARAM uVPTexMod%dRow%d = state.matrix.texture[%d].row[%d];", stage, row, stage, row);
    }

    void DeclareLights()
    {
        Line("PARAM uVPShininess = state.material.shininess;");
        Line("PARAM uVPSpecular = state.material.specular;");
        for (int light = 0; light < m_lightCount; ++light) {
            if (light < m_state.directionalLights) {
                Line("PARAM uVPLight%dDir = state.light[%d].position;", light, light);
                Line("PARAM uVPLight%dHalf = state.light[%d].half;", light, light);
            } else {
                Line("PARAM uVPLight%dPos = state.light[%d].position;", light, light);
            }
            Line("PARAM uVPLight%dColor = state.light[%d].diffuse;", light, light);
        }
    }

    void DeclareOutputs()
    {
        Line("OUTPUT vColor = result.color;");
        if (m_state.fog)
            Line("OUTPUT vFogCoord = result.fogcoord;");
        if (m_state.tangents || m_outputsNormal)
            Line("OUTPUT vNormal = result.texcoord[4];");
        if (m_state.tangents)
            Line("OUTPUT vTangent = result.texcoord[6];");
        for (int stage = 0; stage < m_stageCount; ++stage)
            Line("OUTPUT vTexCoord%d = result.texcoord[%d];", stage, stage);
        if (m_needsEye)
            Line("OUTPUT vEyePos = result.texcoord[7];");
    }

    void DeclareTemporaries()
    {
        for (const char* name : {"rTmp1", "rTmp2", "rTmp3", "rTmp4", "rObjPos"})
            Line("TEMP %s;", name);
        if (m_state.tangents)
            Line("TEMP rTmp5;");
        if (m_needsEye)
            Line("TEMP rEyePos;");
        if (m_litHere && m_state.pointLights > 0)
            Line("TEMP rHalf;");
    }

    void CopyVertex()
    {
        Line("MOV rObjPos, aPosition;");
        Line("MOV rTmp4,   aNormal;");
        if (m_state.tangents)
            Line("MOV rTmp5, aTangent;");
    }

    void SkinVertex()
    {
        Line("ADDRESS  a0;");
        Line("MUL rTmp1, aMatrix, uVPConstant0.x;");
        for (int influence = 0; influence < std::min<int>(m_state.skinningWeights, 4); ++influence) {
            Line("ARL a0.x, rTmp1.%c;", kComponents[influence]);
            AddInfluence(influence, "DP4", "rObjPos", "aPosition");
            if (m_needsNormal)
                AddInfluence(influence, "DP3", "rTmp4", "aNormal");
            if (m_state.tangents)
                AddInfluence(influence, "DP3", "rTmp5", "aTangent");
        }
        Line("MOV rObjPos.w, aPosition.w;");
        Line("MOV rTmp4.w, aNormal.w;");
    }

    void AddInfluence(int influence, const char* dot, const char* sum, const char* source)
    {
        for (int row = 0; row < kRowsPerJoint; ++row)
            Line("%s rTmp2.%c, mMat[a0.x + %d], %s;", dot, kComponents[row], row, source);
        if (influence == 0)
            Line("MUL %s, rTmp2, aWeight.x;", sum);
        else
            Line("MAD %s, rTmp2, aWeight.%c, %s;", sum, kComponents[influence], sum);
    }

    void Multiply(const char* dot, const std::string& result, const std::string& matrix, int rows, const char* vector)
    {
        for (int row = 0; row < rows; ++row)
            Line("%s %s.%c, %sRow%d, %s;", dot, result.c_str(), kComponents[row], matrix.c_str(), row, vector);
    }

    void TransformVertex()
    {
        Multiply("DP4", "rTmp1", "uVPModelViewProj", 4, "rObjPos");
        if (m_needsEye) {
            Multiply("DP4", "rEyePos", "uVPModelView", 4, "rObjPos");
            Line("MOV vEyePos, rEyePos;");
        }
        if (m_needsNormal) {
            Multiply("DP3", "rTmp3", "uVPModelViewIT", 3, "rTmp4");
            Line("NRM rTmp3.xyz, rTmp3.xyz;");
        }
        Line("MOV result.position, rTmp1;");
    }

    void WriteFog()
    {
        if (m_state.heightFog) {
            Line("DP4 rTmp2.x, uVPModelMatrixRow1, rObjPos;");
            Line("SUB rTmp2.x, uVPHeightFogParams.x, rTmp2.x;");
            Line("MAX vFogCoord.x, rTmp2.x, uVPConstant0.w;");
        } else {
            Line("MOV vFogCoord.x,  rTmp1.w;");
        }
    }

    void WriteNormals()
    {
        if (m_state.tangents) {
            // Crossed on purpose: the fragment programs take vNormal as their frame's x axis and vTangent as its z.
            Multiply("DP3", "vNormal", "uVPModelView", 3, "rTmp5");
            Multiply("DP3", "vTangent", "uVPModelView", 3, "rTmp4");
        } else if (m_outputsNormal) {
            Line("MOV vNormal, rTmp3;");
        }
    }

    void WriteColor()
    {
        Line("MOV rTmp1, %s;", m_state.vertexColor ? "aColor" : "uVPEmissive");
        for (int light = 0; light < m_lightCount && m_litHere; ++light) {
            if (light < m_state.directionalLights)
                ComputeDirectionalTerms(light);
            else
                ComputePointTerms(light);
            Line("MAD rTmp1.xyz, rTmp2.x, uVPLight%dColor, rTmp1;", light);
            Line("MAD rTmp1.xyz, rTmp2.y, uVPSpecular, rTmp1;");
        }
        Line("MOV rTmp1.w, %s;", m_state.vertexAlpha ? "aColor.w" : "uVPConstant0.z");
        Line("MOV vColor, rTmp1;");
    }

    // Leaves the diffuse term in rTmp2.x and the specular term in rTmp2.y.
    void ComputeTerms(const std::string& toLight, const std::string& half)
    {
        Line("DP3_SAT rTmp2.x, rTmp3, %s;", toLight.c_str());
        Line("DP3_SAT rTmp2.y, rTmp3, %s;", half.c_str());
        Line("POW rTmp2.y, rTmp2.y, uVPShininess.x;");
    }

    void ComputeDirectionalTerms(int light)
    {
        const std::string name = "uVPLight" + std::to_string(light);
        ComputeTerms(name + "Dir", name + "Half");
    }

    void ComputePointTerms(int light)
    {
        Line("SUB rTmp4, uVPLight%dPos, rEyePos;", light);
        Line("DP3 rTmp2.z, rTmp4, rTmp4;");
        Line("RSQ rTmp2.z, rTmp2.z;");
        Line("MUL rTmp4.xyz, rTmp4, rTmp2.z;");
        Line("NRM rHalf.xyz, rEyePos.xyz;");
        Line("SUB rHalf.xyz, rTmp4, rHalf;");
        Line("NRM rHalf.xyz, rHalf.xyz;");
        ComputeTerms("rTmp4", "rHalf");

        // The colour's w is 1 / range.
        Line("RCP rTmp2.z, rTmp2.z;");
        Line("MUL rTmp2.z, rTmp2.z, uVPLight%dColor.w;", light);
        Line("MAD rTmp2.z, -rTmp2.z, rTmp2.z, uVPConstant0.z;");
        Line("MAX rTmp2.z, rTmp2.z, uVPConstant0.w;");
        Line("MUL rTmp2.xy, rTmp2, rTmp2.z;");
    }

    const char* CoordinateAttribute(int stage) const
    {
        if (m_state.lightMap && stage == 0)
            return "aLmpCoord";
        const int secondSetStage = m_state.lightMap ? 2 : 1;
        return m_state.secondTexCoords && stage == secondSetStage ? "aTexCoord1" : "aTexCoord0";
    }

    void WriteCoordinates(int stage)
    {
        const std::string number = std::to_string(stage);
        const char* source = CoordinateAttribute(stage);
        if (m_state.texGen[stage] != ProgramTexGen::None) {
            GenerateCoordinates(m_state.texGen[stage], "uVPTexGen" + number);
            source = "rTmp4";
        }
        Line("MOV vTexCoord%d, %s;", stage, source);
        if (m_state.textureMatrix[stage])
            Multiply("DP4", "vTexCoord" + number, "uVPTexMod" + number, 2, source);
    }

    void GenerateCoordinates(ProgramTexGen mode, const std::string& planes)
    {
        if (mode == ProgramTexGen::EyeLinear) {
            Multiply("DP4", "rTmp4", planes, 4, "rEyePos");
            return;
        }
        if (mode == ProgramTexGen::ObjectLinear)
            Multiply("DP4", "rTmp4", planes, 2, "rObjPos");
        else
            GenerateSphereMap();
        Line("MOV rTmp4.z, uVPConstant0.w;");
        Line("MOV rTmp4.w, uVPConstant0.z;");
    }

    void GenerateSphereMap()
    {
        Line("NRM rTmp4.xyz, rEyePos.xyz;");
        Line("DP3 rTmp2.x, rTmp3, rTmp4;");
        Line("MUL rTmp2.x, rTmp2.x, uVPConstant0.y;");
        Line("MAD rTmp4.xyz, -rTmp2.x, rTmp3, rTmp4;");
        Line("ADD rTmp4.z, rTmp4.z, uVPConstant0.z;");
        Line("NRM rTmp4.xyz, rTmp4.xyz;");
        Line("RCP rTmp2.x, uVPConstant0.y;");
        Line("MAD rTmp4.xy, rTmp4, rTmp2.x, rTmp2.x;");
    }

    const VertexProgramState m_state;
    const int m_stageCount;
    const int m_lightCount;
    const bool m_litHere;
    bool m_outputsNormal = false;
    bool m_needsNormal = false;
    bool m_needsEye = false;
    int m_paletteSize = 0;
};

} // namespace

std::string GenerateGenericVertexProgramARB(const ProgramLimits& limits, uint32_t key, uint16_t* paletteSize)
{
    VertexGenerator generator(limits, key);
    if (paletteSize)
        *paletteSize = generator.GetPaletteSize();
    return generator.Generate();
}

} // namespace Corvane::EngineCore
