#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/GenericPrograms.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/ProgramText.h"

#include <algorithm>

namespace Corvane::EngineCore {

namespace {

// How a lightmap joins the vertex colour. Only the first is what the generator does, but content was made to look
// right with each.
enum LightMapRule { Saturated = 0, Unsaturated = 1, DoubledAlone = 2 };

struct HandWrittenKey {
    uint32_t key;
    bool lowPrecision = false;
    LightMapRule lightMapRule = Saturated;
    bool clampsFog = false;
};

// clang-format off
constexpr HandWrittenKey kKeys[] = {
    // Unlit, or lit per vertex
    {.key = 0x100, .lowPrecision = true}, {.key = 0x20100, .lowPrecision = true},
    {0x101}, {0x20101}, {0x300}, {0x301}, {0x20301}, {0x302}, {0x20302},
    // One to three directional lights
    {.key = 0x500, .lowPrecision = true}, {0x501}, {0x20500}, {0x20501},
    {.key = 0x900, .lowPrecision = true}, {0x901}, {0x20900}, {0x20901}, {0x906},
    {.key = 0xd00, .lowPrecision = true}, {0xd01}, {0x20d00}, {0x20d01},
    // A point light on a normal map
    {0x49101}, {0x69101},
    // Lightmaps
    {.key = 0x200100, .lightMapRule = DoubledAlone}, {0x200101},
    {.key = 0x200300, .lightMapRule = Unsaturated}, {.key = 0x200301, .lightMapRule = Unsaturated}, {0x1020030a},
    // Alpha test
    {0x40000101}, {.key = 0x40000300, .clampsFog = true}, {0x40000301}, {0x40000302},
};
// clang-format on

constexpr char kText[] = R"(
#define MODE_NONE 0
#define MODE_MODULATE 2
#define MODE_ADDITIVE 6
#define MODE_PARALLAX 10
#define RULE_SATURATED 0
#define RULE_DOUBLED_ALONE 2

uniform lowp sampler2D uFPTexture0, uFPTexture1, uFPTexture2;
uniform vec4 uFPAlphaParams, uFPEffectParams, uFPFogParams, uFPSpecular;
uniform vec4 uFPLight0Dir, uFPLight0Half, uFPLight0Color, uFPLight0Pos;
uniform vec4 uFPLight1Dir, uFPLight1Half, uFPLight1Color;
uniform vec4 uFPLight2Dir, uFPLight2Half, uFPLight2Color;
varying vec4 vColor, vTexCoord0, vTexCoord1, vTexCoord2, vFogCoord, vNormal, vTangent, vEyePos;

#if POINT_LIGHT || MODE == MODE_PARALLAX
// vNormal carries the tangent and vTangent the normal. A vector times this matrix is in tangent space.
mat3 TangentFrame()
{
    vec3 x = normalize(vNormal.xyz);
    vec3 z = normalize(vTangent.xyz);
    return mat3(x, cross(x, z), z);
}
#endif

vec3 Light(vec3 normal, vec3 toLight, vec3 halfway, vec3 color)
{
    vec3 light = color * max(dot(normal, toLight), 0.0);
#if SPECULAR
    light += uFPSpecular.rgb * pow(max(dot(normal, halfway), 0.0), uFPSpecular.w);
#endif
    return light;
}

vec4 Surface()
{
#if MODE == MODE_NONE
    return vec4(1.0);
#elif MODE == MODE_PARALLAX
    vec3 eye = normalize(vEyePos.xyz * TangentFrame() * vec3(-1.0, 1.0, 1.0));
    float height = texture2D(uFPTexture1, vTexCoord1.xy).r * uFPEffectParams.x + uFPEffectParams.y * 0.5;
    return texture2D(uFPTexture2, vTexCoord2.xy + height * eye.xy);
#elif LIGHT_MAP
    return texture2D(uFPTexture1, vTexCoord1.xy);
#else
    vec4 base = texture2D(uFPTexture0, vTexCoord0.xy);
#if MODE == MODE_MODULATE
    base.rgb *= texture2D(uFPTexture1, vTexCoord1.xy).rgb;
#elif MODE == MODE_ADDITIVE
    base.rgb += texture2D(uFPTexture1, vTexCoord1.xy).rgb;
#endif
    return base;
#endif
}

// At half scale.
vec3 Lighting()
{
#if DIRECTIONAL_LIGHTS > 0
    vec3 normal = normalize(vNormal.xyz);
    vec3 sum = vColor.rgb + Light(normal, uFPLight0Dir.xyz, uFPLight0Half.xyz, uFPLight0Color.rgb);
#if DIRECTIONAL_LIGHTS > 1
    sum += Light(normal, uFPLight1Dir.xyz, uFPLight1Half.xyz, uFPLight1Color.rgb);
#endif
#if DIRECTIONAL_LIGHTS > 2
    sum += Light(normal, uFPLight2Dir.xyz, uFPLight2Half.xyz, uFPLight2Color.rgb);
#endif
    return min(sum, 1.0);
#elif POINT_LIGHT
    mat3 frame = TangentFrame();
    vec3 normal = normalize(texture2D(uFPTexture1, vTexCoord0.xy).xyz * 2.0 - 1.0);
    vec3 offset = uFPLight0Pos.xyz - vEyePos.xyz;
    vec3 toLight = normalize(offset);
    vec3 halfway = normalize(toLight - normalize(vEyePos.xyz));
    float attenuation = max(1.0 - dot(offset, offset) * uFPLight0Pos.w * uFPLight0Pos.w, 0.0);
    return min(vColor.rgb + Light(normal, toLight * frame, halfway * frame, uFPLight0Color.rgb) * attenuation, 1.0);
#elif LIGHT_MAP
    vec3 baked = texture2D(uFPTexture0, vTexCoord0.xy).rgb;
#if LIGHT_MAP_RULE == RULE_SATURATED
    return min(vColor.rgb + baked, 1.0);
#elif LIGHT_MAP_RULE == RULE_DOUBLED_ALONE
    return min(vColor.rgb * 0.5 + baked, 0.5);
#else
    return vColor.rgb + baked;
#endif
#else
    return vColor.rgb;
#endif
}

void main()
{
    vec4 color = Surface() * vec4(Lighting() * 2.0, uFPAlphaParams.a);
#if ALPHA_TEST
    if (color.a <= uFPAlphaParams.x)
        discard;
#endif
#if FOG
    float visibility = exp2(-vFogCoord.x * uFPFogParams.w);
#if CLAMP_FOG
    visibility = min(visibility, 1.0);
#endif
    color.rgb = mix(uFPFogParams.rgb, min(color.rgb, 1.0), visibility);
#endif
    gl_FragColor = color;
}
)";

} // namespace

std::string GetGenericFragmentProgramGLSL(uint32_t key)
{
    const HandWrittenKey* entry = std::ranges::find(kKeys, key, &HandWrittenKey::key);
    if (entry == std::end(kKeys))
        return {};

    const FragmentProgramState state = UnpackFragmentProgramKey(key);
    ProgramText text;
    text.Line("precision %s float;", entry->lowPrecision ? "lowp" : "highp");
    text.Line("#define MODE %d", int(state.combineMode));
    text.Line("#define DIRECTIONAL_LIGHTS %d", state.directionalLights);
    text.Line("#define POINT_LIGHT %d", state.pointLights);
    text.Line("#define SPECULAR %d", state.specular && state.directionalLights + state.pointLights > 0);
    text.Line("#define LIGHT_MAP %d", state.lightMap);
    text.Line("#define LIGHT_MAP_RULE %d", entry->lightMapRule);
    text.Line("#define ALPHA_TEST %d", state.alphaTest);
    text.Line("#define FOG %d", state.fog);
    text.Line("#define CLAMP_FOG %d", entry->clampsFog);
    return text.Take() + kText;
}

} // namespace Corvane::EngineCore
