#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/SpecialPrograms.h"

namespace Corvane::EngineCore {

namespace {

// Every varying is a vec4, as in translated programs, so that any two halves can be linked.
constexpr char kPrelude[] = R"(attribute vec4 aPosition, aNormal, aColor;
attribute vec2 aTexCoord0;
uniform vec4 uVPModelViewProjRow0, uVPModelViewProjRow1, uVPModelViewProjRow2, uVPModelViewProjRow3;
uniform vec4 uVPCustom0, uVPCustom1, uVPCustom2;

vec4 Transform(vec4 v, vec4 row0, vec4 row1, vec4 row2, vec4 row3)
{
    return vec4(dot(row0, v), dot(row1, v), dot(row2, v), dot(row3, v));
}

vec4 Project(vec4 position)
{
    return Transform(position, uVPModelViewProjRow0, uVPModelViewProjRow1, uVPModelViewProjRow2, uVPModelViewProjRow3);
}
)";

// uVPCustom0 is (phase, amplitude); the next two hold the series of the sine and the cosine.
constexpr char kWind[] = R"(
varying vec4 vColor, vTexCoord0, vFogCoord;

void main()
{
    const float pi = 3.14159265;
    vec2 angle = mod(aPosition.xz + uVPCustom0.x + pi, 2.0 * pi) - pi;
    vec2 square = angle * angle;
    vec2 sine = angle * (uVPCustom1.x + square * (uVPCustom1.y + square * (uVPCustom1.z + square * uVPCustom1.w)));
    vec2 cosine = 1.0 + square * (uVPCustom2.x + square * (uVPCustom2.y + square * (uVPCustom2.z + square * uVPCustom2.w)));

    // The two top corners sway out of step, and the bottom stays rooted.
    float sway = mix(cosine.y * sine.x, sine.y * cosine.x, aTexCoord0.x) * uVPCustom0.y * aTexCoord0.y;
    gl_Position = Project(aPosition + vec4(vec3(sway), 0.0));
    vColor = aColor;
    vTexCoord0 = vec4(aTexCoord0, 0.0, 1.0);
    vFogCoord = vec4(gl_Position.w);
}
)";

constexpr char kBlur[] = R"(
varying vec4 vTexCoord0, vTexCoord1, vTexCoord2, vTexCoord3, vTexCoord4, vTexCoord5, vTexCoord6;

vec4 Tap(float offset)
{
    return vec4(aTexCoord0 * uVPCustom1.xy + vec2(offset, uVPCustom0.w).AXES, 0.0, 1.0);
}

void main()
{
    gl_Position = Project(aPosition);
    vTexCoord0 = Tap(-uVPCustom0.z);
    vTexCoord1 = Tap(-uVPCustom0.y);
    vTexCoord2 = Tap(-uVPCustom0.x);
    vTexCoord3 = Tap(0.0);
    vTexCoord4 = Tap(uVPCustom0.x);
    vTexCoord5 = Tap(uVPCustom0.y);
    vTexCoord6 = Tap(uVPCustom0.z);
}
)";

constexpr char kColored[] = R"(
varying vec4 vColor, vTexCoord0;

void main()
{
    gl_Position = Project(aPosition);
    vTexCoord0 = vec4(aTexCoord0, 0.0, 1.0);
    vColor = aColor;
}
)";

constexpr char kOverlay[] = R"(
uniform vec4 uVPEmissive;
varying vec4 vColor, vTexCoord0;

void main()
{
    gl_Position = Project(aPosition);
    vTexCoord0 = vec4(aTexCoord0 * uVPCustom1.xy + uVPCustom0.xy, 0.0, 1.0);
    vColor = uVPEmissive;
}
)";

constexpr char kPositionOnly[] = R"(
void main()
{
    gl_Position = Project(aPosition);
}
)";

constexpr char kShadowReceiver[] = R"(
uniform vec4 uVPModelViewRow0, uVPModelViewRow1, uVPModelViewRow2, uVPModelViewRow3;
uniform vec4 uVPModelViewITRow0, uVPModelViewITRow1, uVPModelViewITRow2;
uniform vec4 uVPTexGen0Row0, uVPTexGen0Row1, uVPTexGen0Row2, uVPTexGen0Row3;
uniform vec4 uVPTexGen1Row0, uVPTexGen1Row1, uVPTexGen1Row2, uVPTexGen1Row3;
uniform vec4 uVPTexGen2Row0, uVPTexGen2Row1, uVPTexGen2Row2, uVPTexGen2Row3;
uniform vec4 uVPTexGen3Row0, uVPTexGen3Row1, uVPTexGen3Row2, uVPTexGen3Row3;
varying vec4 vEyePos, vNormal, vTexCoord0, vTexCoord1, vTexCoord2, vTexCoord3;

void main()
{
    gl_Position = Project(aPosition);
    vEyePos = Transform(aPosition, uVPModelViewRow0, uVPModelViewRow1, uVPModelViewRow2, uVPModelViewRow3);
    vTexCoord0 = Transform(aPosition, uVPTexGen0Row0, uVPTexGen0Row1, uVPTexGen0Row2, uVPTexGen0Row3);
#if MAPS > 1
    vTexCoord1 = Transform(aPosition, uVPTexGen1Row0, uVPTexGen1Row1, uVPTexGen1Row2, uVPTexGen1Row3);
#endif
#if MAPS > 2
    vTexCoord2 = Transform(aPosition, uVPTexGen2Row0, uVPTexGen2Row1, uVPTexGen2Row2, uVPTexGen2Row3);
#endif
#if MAPS > 3
    vTexCoord3 = Transform(aPosition, uVPTexGen3Row0, uVPTexGen3Row1, uVPTexGen3Row2, uVPTexGen3Row3);
#endif
#if LIT
    vNormal = Transform(vec4(aNormal.xyz, 0.0), uVPModelViewITRow0, uVPModelViewITRow1, uVPModelViewITRow2, vec4(0.0));
#endif
}
)";

// uVPCustom0 is the patch's origin and the foam's rise with height; uVPCustom1 the two maps' tilings.
constexpr char kWater[] = R"(!!ARBvp1.0
ATTRIB aPosition = vertex.position;
ATTRIB aNormal = vertex.normal;
PARAM uVPModelViewProjRow0 = state.matrix.mvp.row[0];
PARAM uVPModelViewProjRow1 = state.matrix.mvp.row[1];
PARAM uVPModelViewProjRow2 = state.matrix.mvp.row[2];
PARAM uVPModelViewProjRow3 = state.matrix.mvp.row[3];
PARAM uVPTexGen0Row0 = state.texgen[0].eye.s;
PARAM uVPTexGen0Row1 = state.texgen[0].eye.t;
PARAM uVPTexGen0Row2 = state.texgen[0].eye.r;
PARAM uVPTexGen0Row3 = state.texgen[0].eye.q;
PARAM uVPTexGen1Row0 = state.texgen[1].eye.s;
PARAM uVPTexGen1Row1 = state.texgen[1].eye.t;
PARAM uVPTexGen1Row2 = state.texgen[1].eye.r;
PARAM uVPTexGen1Row3 = state.texgen[1].eye.q;
PARAM uVPCustom0 = program.local[0];
PARAM uVPCustom1 = program.local[1];
PARAM uVPConstant0 = { 0.0, 0.0, 0.0, 0.0 };
OUTPUT vColor = result.color;
OUTPUT vFogCoord = result.fogcoord;
OUTPUT vReflectionUVs = result.texcoord[0];
OUTPUT vRefractionUVs = result.texcoord[1];
OUTPUT vNormalMapUVs = result.texcoord[2];
OUTPUT vFoamMapUVs = result.texcoord[3];
OUTPUT vNormal = result.texcoord[4];
OUTPUT vPos = result.texcoord[5];
TEMP rTmp;
DP4 rTmp.x, uVPModelViewProjRow0, aPosition;
DP4 rTmp.y, uVPModelViewProjRow1, aPosition;
DP4 rTmp.z, uVPModelViewProjRow2, aPosition;
DP4 rTmp.w, uVPModelViewProjRow3, aPosition;
MOV result.position, rTmp;
MOV vFogCoord, rTmp.w;
MOV vNormal, aNormal;
DP4 vReflectionUVs.x, uVPTexGen0Row0, aPosition;
DP4 vReflectionUVs.y, uVPTexGen0Row1, aPosition;
DP4 vReflectionUVs.z, uVPTexGen0Row2, aPosition;
DP4 vReflectionUVs.w, uVPTexGen0Row3, aPosition;
DP4 vRefractionUVs.x, uVPTexGen1Row0, aPosition;
DP4 vRefractionUVs.y, uVPTexGen1Row1, aPosition;
DP4 vRefractionUVs.z, uVPTexGen1Row2, aPosition;
DP4 vRefractionUVs.w, uVPTexGen1Row3, aPosition;
ADD rTmp, aPosition, uVPCustom0;
MOV vPos, rTmp;
MUL vNormalMapUVs, rTmp.xzyw, uVPCustom1.x;
MUL vFoamMapUVs, rTmp.xzyw, uVPCustom1.y;
MAX rTmp.x, aPosition.y, uVPConstant0.x;
MUL rTmp.x, rTmp.x, uVPCustom0.w;
MUL vColor, rTmp.x, rTmp.x;
END
)";

} // namespace

std::string GetSpecialVertexProgramGLSL(SpecialVertexProgram id)
{
    using enum SpecialVertexProgram;
    const std::string prelude = kPrelude;

    if (id >= ShadowOneMap && id <= LitShadowFourMaps) {
        const uint32_t variant = uint32_t(id) - uint32_t(ShadowOneMap);
        return prelude + "#define MAPS " + std::to_string(variant / 2 + 1) + "\n#define LIT " +
               std::to_string(variant % 2) + kShadowReceiver;
    }
    switch (id) {
    case Wind: return prelude + kWind;
    case HorizontalBlur: return prelude + "#define AXES xy" + kBlur;
    case VerticalBlur: return prelude + "#define AXES yx" + kBlur;
    case Colored: return prelude + kColored;
    case Overlay: return prelude + kOverlay;
    case PositionOnly: return prelude + kPositionOnly;
    default: return {};
    }
}

std::string GetSpecialVertexProgramARB(SpecialVertexProgram id)
{
    return id == SpecialVertexProgram::Water ? kWater : "";
}

} // namespace Corvane::EngineCore
