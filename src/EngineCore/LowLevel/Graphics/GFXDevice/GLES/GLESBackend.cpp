#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLESBackend.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"

#include <GLES/gl.h>

namespace Corvane::EngineCore {
namespace {

constexpr GLfixed kOne = 1 << 16;
using FixedVector = std::array<GLfixed, 4>;

GLfixed ToFixed(float value)
{
    return Saturate<GLfixed>(value * float(kOne));
}

// 255 becomes exactly 1.
GLfixed ToFixed(uint8_t channel)
{
    return GLfixed(float(channel) * 257.00394f);
}

FixedVector ToFixed(GFXColor color, GLfixed alpha)
{
    return {ToFixed(color.GetR()), ToFixed(color.GetG()), ToFixed(color.GetB()), alpha};
}

FixedVector ToFixed(GFXColor color)
{
    return ToFixed(color, ToFixed(color.GetA()));
}

GLint ToGL(CombineSource source)
{
    static constexpr GLint kSources[] = {GL_PRIMARY_COLOR, GL_PREVIOUS, GL_CONSTANT,
                                         GL_TEXTURE,       GL_TEXTURE0, GL_TEXTURE1};
    return kSources[size_t(source)];
}

// One column each for colour and alpha; 0 where OpenGL ES 1.1 is not asked to do it.
struct OperationModes {
    GLint color;
    GLint alpha;
};

constexpr OperationModes kOperationModes[] = {
    {GL_MODULATE, GL_MODULATE}, {GL_MODULATE, 0},         {GL_ADD, GL_ADD},
    {GL_INTERPOLATE, 0},        {GL_REPLACE, GL_REPLACE}, {0, 0},
};

void SendSources(GLenum firstParameter, const Combiner& combiner)
{
    for (GLenum index = 0; index < combiner.sources.size(); ++index)
        gl.TexEnvi(GL_TEXTURE_ENV, firstParameter + index, ToGL(combiner.sources[index]));
}

void SendColorCombiner(const Combiner& combiner)
{
    gl.TexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_COMBINE);
    if (const GLint mode = kOperationModes[size_t(combiner.operation)].color) {
        gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_RGB, mode);
        gl.TexEnvi(GL_TEXTURE_ENV, GL_RGB_SCALE, combiner.operation == CombineOperation::Modulate2X ? 2 : 1);
    }
    SendSources(GL_SRC0_RGB, combiner);
}

void SendAlphaCombiner(const Combiner& combiner)
{
    if (const GLint mode = kOperationModes[size_t(combiner.operation)].alpha)
        gl.TexEnvi(GL_TEXTURE_ENV, GL_COMBINE_ALPHA, mode);
    SendSources(GL_SRC0_ALPHA, combiner);
}

void SendMaterialColor(Sent<GFXColor>& sent, GLenum parameter, GFXColor color, GLfixed alpha)
{
    if (sent.Update(color))
        gl.Materialxv(GL_FRONT_AND_BACK, parameter, ToFixed(color, alpha).data());
}

// Without generation of its own, the fixed pipeline takes a stage's planes from its texture matrix, which turns the
// positions given as coordinates. A sphere map needs the normals, and has no such form.
bool GeneratesFromPosition(const TextureStage& stage)
{
    return stage.generation == ProgramTexGen::ObjectLinear || stage.generation == ProgramTexGen::EyeLinear;
}

// A light map takes unit 0 and pushes the mesh's own two sets along.
const VertexStream& ChooseTexCoords(const GFXDeviceContext& context, uint32_t unit)
{
    const VertexStream& lightMap = context.GetStream(Stream::LightMapCoord);
    const VertexStream& secondSet = context.GetStream(Stream::TexCoord1);
    if (lightMap.IsInUse() && unit == 0)
        return lightMap;
    if (secondSet.IsInUse() && unit == (lightMap.IsInUse() ? 2u : 1u))
        return secondSet;
    return context.GetStream(Stream::TexCoord0);
}

} // namespace

bool GLESBackend::InitCapabilities()
{
    for (GLenum hint : {GL_PERSPECTIVE_CORRECTION_HINT, GL_POINT_SMOOTH_HINT, GL_LINE_SMOOTH_HINT, GL_FOG_HINT})
        gl.Hint(hint, GL_FASTEST);
    return GLBackend::InitCapabilities();
}

void GLESBackend::ForgetSentStates()
{
    GLBackend::ForgetSentStates();
    m_sent = {};
}

// The scene's ambient light is already in each material's colours.
bool GLESBackend::BeginFrame()
{
    gl.LightModelxv(GL_LIGHT_MODEL_AMBIENT, FixedVector{kOne, kOne, kOne, 0}.data());
    return true;
}

void GLESBackend::ApplyStates(const GFXDeviceContext& context)
{
    const RenderStates& states = context.states;
    m_raster.Apply(states, context.viewport);
    m_raster.ApplyStencil(states);
    ApplyMatrices(context);
    ApplySwitches(states);
    ApplyMaterial(states);
    if (states.lighting)
        ApplyLights(context);
    for (uint32_t unit = 0; unit < GetUnitCount(); ++unit)
        ApplyStage(unit, context.stages[unit], states.textureEnvironmentColor);
}

// Of what a draw of the whole context would send, only the matrices and the lights can have changed.
bool GLESBackend::RepeatTriangles(GFXDeviceContext& context, uint32_t indexCount, bool mirrored)
{
    if ((context.model.Determinant33() < 0) != mirrored)
        return false;
    ApplyMatrices(context);
    if (context.states.lighting)
        ApplyLights(context);
    gl.DrawElements(GL_TRIANGLES, GLsizei(indexCount), GL_UNSIGNED_SHORT, nullptr);
    return true;
}

void GLESBackend::LoadMatrix(GLenum mode, const Matrix44& matrix)
{
    if (m_sent.matrixMode.Update(mode))
        gl.MatrixMode(mode);
    gl.LoadMatrixf(matrix.m);
}

void GLESBackend::ApplyMatrices(const GFXDeviceContext& context)
{
    if (m_sent.projection.Update(context.projection))
        LoadMatrix(GL_PROJECTION, context.projection);

    const Matrix44 modelView = context.model * context.view;
    if (m_sent.modelView.Update(modelView)) {
        LoadMatrix(GL_MODELVIEW, modelView);
        // GL takes a light's position through the model-view matrix of the moment when it is sent.
        for (Light& light : m_sent.lights)
            light.position.Forget();
    }
}

void GLESBackend::ApplySwitches(const RenderStates& states)
{
    SendSwitch(m_sent.alphaTest, GL_ALPHA_TEST, states.alphaTest);
    if (IsTestComparison(states.alphaFunction) &&
        m_sent.alphaFunction.Update({states.alphaFunction, states.alphaReference}))
        gl.AlphaFuncx(ToGL(states.alphaFunction), ToFixed(states.alphaReference));

    SendSwitch(m_sent.fog, GL_FOG, states.fog);
    if (m_sent.fogDensity.Update(states.fogDensity))
        gl.Fogx(GL_FOG_DENSITY, ToFixed(states.fogDensity));
    if (m_sent.fogColor.Update(states.fogColor))
        gl.Fogxv(GL_FOG_COLOR, ToFixed(states.fogColor, kOne).data());

    SendSwitch(m_sent.colorMaterial, GL_COLOR_MATERIAL, states.colorMaterial);
    SendSwitch(m_sent.lighting, GL_LIGHTING, states.lighting);
    SendSwitch(m_sent.normalize, GL_NORMALIZE, states.normalizeNormals);
    SendSwitch(m_sent.lineSmooth, GL_LINE_SMOOTH, states.lineSmooth);
    if (m_sent.lineWidth.Update(states.lineWidth))
        gl.LineWidthx(ToFixed(states.lineWidth));
    if (m_sent.shadeModel.Update(states.shadeModel))
        gl.ShadeModel(states.shadeModel == ShadeModel::Flat ? GL_FLAT : GL_SMOOTH);
}

void GLESBackend::ApplyMaterial(const RenderStates& states)
{
    if (m_sent.currentColor.Update(states.currentColor)) {
        const auto [red, green, blue, alpha] = ToFixed(states.currentColor);
        gl.Color4x(red, green, blue, alpha);
    }

    if (states.colorMaterial) {
        // GL overwrites these two with the vertex colours.
        m_sent.ambient.Forget();
        m_sent.diffuse.Forget();
    } else {
        SendMaterialColor(m_sent.ambient, GL_AMBIENT, states.ambient, 0);
        // The diffuse colour goes into the lights, where vertex colours cannot replace it.
        SendMaterialColor(m_sent.diffuse, GL_DIFFUSE, GFXColor::White(), kOne);
    }
    SendMaterialColor(m_sent.emission, GL_EMISSION, states.emission, 0);
    SendMaterialColor(m_sent.specular, GL_SPECULAR, states.specular, 0);
    if (m_sent.shininess.Update(states.shininess))
        gl.Materialx(GL_FRONT_AND_BACK, GL_SHININESS, ToFixed(float(states.shininess)));
}

void GLESBackend::ApplyLights(const GFXDeviceContext& context)
{
    const GFXColor diffuse = context.states.diffuse;
    uint32_t index = 0;
    for (const GFXDeviceContext::DirLight& light : context.dirLights)
        ApplyLight(index++, light.color, diffuse, {light.direction, 0.0f}, 0);
    for (const GFXDeviceContext::PntLight& light : context.pntLights)
        ApplyLight(index++, light.color, diffuse, {light.position, 1.0f}, light.inverseRange);
    for (; index < kLightCount; ++index)
        SendSwitch(m_sent.lights[index].enabled, GL_LIGHT0 + index, false);
}

void GLESBackend::ApplyLight(uint32_t index, GFXColor color, GFXColor diffuse, const Vector4& position,
                             float attenuation)
{
    if (index >= kLightCount)
        return;
    Light& sent = m_sent.lights[index];
    const GLenum light = GL_LIGHT0 + index;

    if (sent.enabled.Update(true)) {
        gl.Enable(light);
        gl.Lightxv(light, GL_AMBIENT, FixedVector{}.data());
        gl.Lightxv(light, GL_SPECULAR, FixedVector{kOne, kOne, kOne, 0}.data());
        gl.Lightx(light, GL_CONSTANT_ATTENUATION, kOne);
    }
    if (sent.colors.Update({color, diffuse})) {
        FixedVector product = ToFixed(color, 0);
        const FixedVector factors = ToFixed(diffuse);
        for (size_t channel = 0; channel < product.size(); ++channel)
            product[channel] = GLfixed(int64_t{product[channel]} * factors[channel] / kOne);
        gl.Lightxv(light, GL_DIFFUSE, product.data());
    }
    if (sent.position.Update(position)) {
        const FixedVector fixed{ToFixed(position.x), ToFixed(position.y), ToFixed(position.z), ToFixed(position.w)};
        gl.Lightxv(light, GL_POSITION, fixed.data());
    }
    if (sent.attenuation.Update(attenuation)) {
        gl.Lightx(light, GL_LINEAR_ATTENUATION, ToFixed(attenuation));
        gl.Lightx(light, GL_QUADRATIC_ATTENUATION, ToFixed(attenuation));
    }
}

void GLESBackend::ApplyStage(uint32_t index, const TextureStage& stage, GFXColor environmentColor)
{
    Unit& sent = m_sent.units[index];
    // Each of a unit's states is set through the active unit, which is switched only when one has changed.
    const auto changed = [&](auto& state, const auto& value) {
        if (!state.Update(value))
            return false;
        m_textures.Activate(index);
        return true;
    };

    const bool enabled = stage.texture != 0;
    if (changed(sent.enabled, enabled))
        (enabled ? gl.Enable : gl.Disable)(GL_TEXTURE_2D);
    if (!enabled)
        return;

    m_textures.Bind(index, stage.texture, stage.sampler);
    const Matrix44 modifier = stage.useTextureMatrix ? stage.textureMatrix : Matrix44::Identity();
    // The planes are the rows of the generation matrix; GL divides s and t by the q that they give.
    const Matrix44 matrix = GeneratesFromPosition(stage) ? stage.generationMatrix.Transposed() * modifier : modifier;
    if (changed(sent.matrix, matrix))
        LoadMatrix(GL_TEXTURE, matrix);
    if (changed(sent.environmentColor, environmentColor))
        gl.TexEnvxv(GL_TEXTURE_ENV, GL_TEXTURE_ENV_COLOR, ToFixed(environmentColor).data());
    if (changed(sent.color, stage.color))
        SendColorCombiner(stage.color);
    if (changed(sent.alpha, stage.alpha))
        SendAlphaCombiner(stage.alpha);
}

bool GLESBackend::PrepareDraw(GFXDeviceContext& context)
{
    SendArray(m_arrays.position, GL_VERTEX_ARRAY, context.GetStream(Stream::Position));
    SendArray(m_arrays.normal, GL_NORMAL_ARRAY, context.GetStream(Stream::Normal));
    SendArray(m_arrays.color, GL_COLOR_ARRAY, context.GetStream(Stream::Color));
    // A draw from a colour array leaves the current colour undefined.
    if (context.GetStream(Stream::Color).IsInUse())
        m_sent.currentColor.Forget();

    bool textured = true;
    for (uint32_t unit = 0; unit < GetUnitCount(); ++unit) {
        const TextureStage& stage = context.stages[unit];
        textured = textured && stage.texture != 0;
        if (!textured)
            SendTexCoordArray(unit, {});
        else if (GeneratesFromPosition(stage))
            SendTexCoordArray(unit, context.GetStream(Stream::Position), 3);
        else
            SendTexCoordArray(unit, ChooseTexCoords(context, unit));
    }
    return true;
}

void GLESBackend::DisableArrays()
{
    SendArray(m_arrays.position, GL_VERTEX_ARRAY, {});
    SendArray(m_arrays.normal, GL_NORMAL_ARRAY, {});
    SendArray(m_arrays.color, GL_COLOR_ARRAY, {});
    for (uint32_t unit = 0; unit < GetUnitCount(); ++unit)
        SendTexCoordArray(unit, {});
}

void GLESBackend::SendArray(ClientArray& array, GLenum kind, const VertexStream& stream, GLint components)
{
    const bool inUse = stream.IsInUse();
    if (array.enabled.Update(inUse))
        (inUse ? gl.EnableClientState : gl.DisableClientState)(kind);
    if (!inUse || !array.stream.Update({stream, components}))
        return;

    const void* pointer = m_buffers.BindStream(stream);
    const GLsizei stride = GLsizei(stream.stride);
    switch (kind) {
    case GL_VERTEX_ARRAY: return gl.VertexPointer(3, GL_FLOAT, stride, pointer);
    case GL_NORMAL_ARRAY: return gl.NormalPointer(GL_FLOAT, stride, pointer);
    case GL_COLOR_ARRAY: return gl.ColorPointer(4, GL_UNSIGNED_BYTE, stride, pointer);
    default: return gl.TexCoordPointer(components, GL_FLOAT, stride, pointer);
    }
}

void GLESBackend::SendTexCoordArray(uint32_t unit, const VertexStream& stream, GLint components)
{
    ClientArray& array = m_arrays.texCoords[unit];
    const bool inUse = stream.IsInUse();
    if (array.enabled.Is(inUse) && (!inUse || array.stream.Is({stream, components})))
        return;
    gl.ClientActiveTexture(GL_TEXTURE0 + unit);
    SendArray(array, GL_TEXTURE_COORD_ARRAY, stream, components);
}

} // namespace Corvane::EngineCore
