#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/SpecialPrograms.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

using enum SpecialFragmentProgram;

constexpr char kPrelude[] = R"(precision highp float;
uniform vec4 uFPCustom0, uFPCustom1, uFPCustom2, uFPCustom3;
varying vec4 vColor, vTexCoord0, vTexCoord1, vTexCoord2, vTexCoord3, vTexCoord4, vTexCoord5, vTexCoord6;
)";

constexpr char kColorSamplers[] = R"(uniform lowp sampler2D uFPTexture0, uFPTexture1, uFPTexture2, uFPTexture3;
#define T0 texture2D(uFPTexture0, vTexCoord0.xy)
#define T1 texture2D(uFPTexture1, vTexCoord0.xy)
)";

struct MainBody {
    SpecialFragmentProgram id;
    const char* statements;
};

constexpr MainBody kMainBodies[] = {
    {Luminance, "gl_FragColor = vec4(vec3(dot(T0.rgb, uFPCustom0.rgb)), uFPCustom0.w);"},
    {Monochrome, "gl_FragColor = vec4(dot(T0.rgb, vec3(0.299, 0.587, 0.114)) * uFPCustom0.rgb, uFPCustom0.w);"},
    {Contrast, R"(
    vec3 color = T0.rgb;
    gl_FragColor = vec4((color - uFPCustom0.rgb) * uFPCustom1.rgb + color, 1.0);)"},
    {Blur, R"(
    vec3 sum = texture2D(uFPTexture0, vTexCoord0.xy).rgb * uFPCustom0.w;
    sum += texture2D(uFPTexture0, vTexCoord1.xy).rgb * uFPCustom0.z;
    sum += texture2D(uFPTexture0, vTexCoord2.xy).rgb * uFPCustom0.y;
    sum += texture2D(uFPTexture0, vTexCoord3.xy).rgb * uFPCustom0.x;
    sum += texture2D(uFPTexture0, vTexCoord4.xy).rgb * uFPCustom0.y;
    sum += texture2D(uFPTexture0, vTexCoord5.xy).rgb * uFPCustom0.z;
    sum += texture2D(uFPTexture0, vTexCoord6.xy).rgb * uFPCustom0.w;
    gl_FragColor = vec4(sum, uFPCustom1.w);)"},
    {Copy, "gl_FragColor = vec4(T0.rgb, uFPCustom0.w);"},
    {BrightPass, R"(
    vec3 color = T0.rgb;
    color = mix(vec3(dot(color, uFPCustom1.rgb)), color, uFPCustom1.w);
    gl_FragColor = vec4(color * step(uFPCustom0.x, color), uFPCustom0.w);)"},
    {Combine, "gl_FragColor = vec4(uFPCustom0.rgb * T0.rgb + T1.rgb, uFPCustom0.w);"},
    {Distortion, R"(
    vec2 angle = vTexCoord0.xy * uFPCustom0.xy + uFPCustom0.z;
    vec2 wobble = vec2(cos(angle.x) + sin(angle.y), sin(angle.x) + cos(angle.y));
    vec2 fade = uFPCustom1.z - min(abs(vTexCoord0.xy * uFPCustom1.x + uFPCustom1.y), 1.0);
    gl_FragColor = texture2D(uFPTexture0, vTexCoord0.xy + wobble * fade * uFPCustom0.w);)"},
    {Overlay, "gl_FragColor = T0 * vColor * vec4(2.0, 2.0, 2.0, 1.0);"},
    {VertexColor, "gl_FragColor = vColor;"},
    {DoubledVertexColor, "gl_FragColor = vColor * vec4(2.0, 2.0, 2.0, 1.0);"},
    {Black, "gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);"},
    // Vegetation: uFPCustom0.x is the alpha reference, the same test as the fixed pipeline's alpha function.
    {Textured, R"(
    gl_FragColor = T0 * vColor;
    if (gl_FragColor.a <= uFPCustom0.x)
        discard;)"},
    {MultiplyingOverlay, R"(
    vec4 color = T0 * vColor * vec4(2.0, 2.0, 2.0, 1.0);
    gl_FragColor = vec4(mix(vec3(1.0), color.rgb, color.a), color.a);)"},
};

// The textures are the reflection, the refraction, the normal map and the foam. The constants are the camera; the
// deep-water colour and least haze; the fresnel power, its bias and the haze distance; and the two ripple strengths.
constexpr char kWater[] = R"(
varying vec4 vNormal, vPos, vReflectionUVs, vRefractionUVs, vNormalMapUVs, vFoamMapUVs;

void main()
{
    vec3 normal = normalize(texture2D(uFPTexture2, vNormalMapUVs.xy).xzy * 2.0 - 1.0 + vNormal.xyz);
    vec3 toCamera = uFPCustom0.xyz - vPos.xyz;
    float range = length(toCamera);

    vec4 reflection = texture2D(uFPTexture0, vReflectionUVs.xy / vReflectionUVs.w + normal.xz * uFPCustom3.x);
    vec4 refraction = texture2D(uFPTexture1, vRefractionUVs.xy / vRefractionUVs.w + normal.xz * uFPCustom3.y);
    reflection = mix(uFPCustom1, reflection, min(min(range / uFPCustom2.z, 1.0) + uFPCustom1.w, 1.0));

    float grazing = max(1.0 - abs(dot(normal, toCamera / range)), 0.0);
    vec4 water = mix(refraction, reflection, min(pow(grazing, uFPCustom2.x) + uFPCustom2.y, 1.0));
    vec4 foam = texture2D(uFPTexture3, vFoamMapUVs.xy);
    gl_FragColor = mix(water, foam, vColor.w * foam.a);
}
)";

// The result multiplies the receiver. uFPCustom0 is the shadow colour; then come the cascades' splits, if there are
// several maps, and the fade's start and inverse length.
constexpr char kShadow[] = R"(
uniform highp sampler2D uFPTexture0, uFPTexture1, uFPTexture2, uFPTexture3;
uniform vec4 uFPLight0Dir;
varying vec4 vEyePos, vNormal;

bool IsLit(highp sampler2D map, vec4 position)
{
    vec3 projected = position.xyz / position.w;
    // Beyond the map's far plane, and behind its eye, nothing is known to be in the way.
    return projected.z >= 1.0 || projected.z < texture2D(map, projected.xy).r;
}

bool IsLitInCascade(float depth)
{
#if MAPS > 3
    if (depth >= uFPCustom1.z)
        return IsLit(uFPTexture3, vTexCoord3);
#endif
#if MAPS > 2
    if (depth >= uFPCustom1.y)
        return IsLit(uFPTexture2, vTexCoord2);
#endif
#if MAPS > 1
    if (depth >= uFPCustom1.x)
        return IsLit(uFPTexture1, vTexCoord1);
#endif
    return IsLit(uFPTexture0, vTexCoord0);
}

void main()
{
    float depth = -vEyePos.z;
#if MAPS == 1
    float strength = IsLitInCascade(depth) ? 0.0 : 1.0 - clamp((depth - uFPCustom1.x) * uFPCustom1.y, 0.0, 1.0);
#else
    if (IsLitInCascade(depth))
        discard;
    float strength = 1.0 - max((depth - uFPCustom2.x) * uFPCustom2.y, 0.0);
#endif
#if LIT
    strength *= max(dot(normalize(vNormal.xyz), uFPLight0Dir.xyz), 0.0);
#endif
    gl_FragColor = mix(vec4(1.0, 1.0, 1.0, 0.0), uFPCustom0, strength);
}
)";

struct ShadowVariant {
    SpecialFragmentProgram id;
    int maps;
    bool lit;
};

constexpr ShadowVariant kShadowVariants[] = {
    {ShadowOneMap, 1, false},    {LitShadowOneMap, 1, true},   {ShadowTwoMaps, 2, false},
    {LitShadowTwoMaps, 2, true}, {ShadowThreeMaps, 3, false},  {LitShadowThreeMaps, 3, true},
    {ShadowFourMaps, 4, false},  {LitShadowFourMaps, 4, true},
};

constexpr char kAssemblyHeader[] = "!!ARBfp1.0\n";

constexpr char kAssemblyConstants[] = R"(PARAM uFPCustom0 = program.local[0];
PARAM uFPCustom1 = program.local[1];
PARAM uFPCustom2 = program.local[2];
PARAM uFPCustom3 = program.local[3];
)";

// The first and the third texture are read on either side of the pixel, by the offset that is in rOffset.
constexpr char kEdges[] = R"(TEMP rOffset;
TEMP rTap;
TEMP rSum;
ADD rTap, fragment.texcoord[0], rOffset;
TEX rTap, rTap, texture[0], 2D;
MUL rSum, rTap, uFPCustom0.x;
TEX rTap, fragment.texcoord[0], texture[1], 2D;
MAD rSum, rTap, uFPCustom0.y, rSum;
SUB rTap, fragment.texcoord[0], rOffset;
TEX rTap, rTap, texture[2], 2D;
MAD rSum, rTap, uFPCustom0.x, rSum;
DP3 rSum.x, rSum, uFPCustom2.x;
SGE rSum.x, rSum.x, uFPCustom2.y;
SUB result.color.rgb, uFPCustom2.z, rSum.x;
MUL result.color.a, rSum.x, uFPCustom0.w;
END
)";

// The blurred frame is laid over the sharp one by how far the linear depth lies outside the focus range.
constexpr char kDepthBlur[] = R"(TEMP rDepth;
TEMP rBlur;
TEX result.color.rgb, fragment.texcoord[0], texture[0], 2D;
TEX rDepth, fragment.texcoord[0], texture[1], 2D;
MAD rDepth.x, rDepth.x, uFPCustom3.y, uFPCustom3.x;
RCP rDepth.x, rDepth.x;
MUL rDepth.x, rDepth.x, uFPCustom3.z;
MUL_SAT rBlur.x, rDepth.x, uFPCustom0.x;
SUB rBlur.x, uFPCustom1.z, rBlur.x;
SUB_SAT rBlur.y, rDepth.x, uFPCustom1.y;
MAD_SAT rBlur.x, rBlur.y, uFPCustom1.x, rBlur.x;
MUL result.color.a, rBlur.x, uFPCustom0.w;
END
)";

// Leaves the shadow's strength in rShadow.x and the direction to the light in rLight.
constexpr char kRangedShadow[] = R"(ATTRIB vEyePos = fragment.texcoord[7];
TEMP rCoord;
TEMP rShadow;
TEMP rLight;
RCP rCoord.w, fragment.texcoord[0].w;
MUL rCoord.xyz, fragment.texcoord[0], rCoord.w;
TEX rShadow, rCoord, texture[0], 2D;
SGE rShadow.x, rCoord.z, rShadow.x;
SGE rShadow.y, fragment.texcoord[0].w, uFPCustom3.y;
MAD rShadow.y, rShadow.x, rShadow.y, uFPCustom3.w;
KIL rShadow.y;
SUB rShadow.x, -vEyePos.z, uFPCustom1.x;
MUL rShadow.x, rShadow.x, uFPCustom1.y;
SUB_SAT rShadow.x, uFPCustom3.x, rShadow.x;
SUB rLight, uFPCustom2, vEyePos;
DP3 rLight.w, rLight, rLight;
RSQ rLight.w, rLight.w;
MUL rLight.xyz, rLight, rLight.w;
MUL rLight.w, rLight.w, uFPCustom2.w;
RCP rLight.w, rLight.w;
SUB_SAT rShadow.y, uFPCustom3.x, rLight.w;
MUL rShadow.x, rShadow.x, rShadow.y;
)";

constexpr char kRangedShadowFacing[] = R"(ATTRIB vNormal = fragment.texcoord[4];
NRM rCoord.xyz, vNormal.xyz;
DP3_SAT rShadow.y, rCoord, rLight;
MUL rShadow.x, rShadow.x, rShadow.y;
)";

constexpr char kRangedShadowEnd[] = R"(LRP result.color, rShadow.x, uFPCustom0, uFPCustom3.xxxx;
END
)";

std::string Join(const auto&... parts)
{
    return (std::string() + ... + parts);
}

} // namespace

std::string GetSpecialFragmentProgramGLSL(SpecialFragmentProgram id)
{
    if (auto* body = std::ranges::find(kMainBodies, id, &MainBody::id); body != std::end(kMainBodies))
        return Join(kPrelude, kColorSamplers, "void main()\n{", body->statements, "\n}\n");
    if (auto* shadow = std::ranges::find(kShadowVariants, id, &ShadowVariant::id); shadow != std::end(kShadowVariants))
        return Join(kPrelude, "#define MAPS ", std::to_string(shadow->maps), "\n#define LIT ",
                    std::to_string(shadow->lit), kShadow);
    return id == Water ? Join(kPrelude, kColorSamplers, kWater) : "";
}

std::string GetSpecialFragmentProgramARB(SpecialFragmentProgram id)
{
    switch (id) {
    case HorizontalEdges: return Join(kAssemblyHeader, kAssemblyConstants, "MOV rOffset, uFPCustom1.xwww;\n", kEdges);
    case VerticalEdges: return Join(kAssemblyHeader, kAssemblyConstants, "MOV rOffset, uFPCustom1.wyww;\n", kEdges);
    case DepthBlur: return Join(kAssemblyHeader, kAssemblyConstants, kDepthBlur);
    case VelocityBlur: return kAssemblyHeader;
    case RangedShadow: return Join(kAssemblyHeader, kAssemblyConstants, kRangedShadow, kRangedShadowEnd);
    case LitRangedShadow:
        return Join(kAssemblyHeader, kAssemblyConstants, kRangedShadow, kRangedShadowFacing, kRangedShadowEnd);
    default: return {};
    }
}

} // namespace Corvane::EngineCore
