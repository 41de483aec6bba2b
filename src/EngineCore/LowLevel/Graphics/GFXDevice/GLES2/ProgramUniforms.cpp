#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/ProgramUniforms.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES/GLFunctions.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/ViewSpaceLights.h"

#include <cstring>

namespace Corvane::EngineCore {
namespace {

constexpr uint32_t kTexGenRows = 4;
constexpr uint32_t kTexModRows = 2;

// For a value that is known to differ from the one held.
inline void SendNew(GLint location, Vector4& held, const Vector4& value)
{
    if (location < 0)
        return;
    held = value;
    gl.Uniform4fv(location, 1, &held.x);
}

inline void SendIfChanged(GLint location, Vector4& held, const Vector4& value)
{
    if (held != value)
        SendNew(location, held, value);
}

// The others are filled from the context's matrices, material and lights.
bool TakesConstant(VertexUniform uniform)
{
    return uniform == VertexUniform::ModelMatrixRow1 || uniform == VertexUniform::HeightFogParams ||
           uniform >= VertexUniform::Custom0;
}

// The last row of `left * right`, summed in the order that the whole product sums it.
[[gnu::always_inline]] inline void SetLastRowOfProduct(Matrix44& product, const Matrix44& left, const Matrix44& right)
{
    const float* row = &left.m[12];
    float sums[4]; // apart from the factors, so that the compiler sums the four at once
    for (size_t column = 0; column < 4; ++column)
        sums[column] = row[0] * right.m[column] + row[1] * right.m[4 + column] + row[2] * right.m[8 + column] +
                       row[3] * right.m[12 + column];
    std::ranges::copy(sums, &product.m[12]);
}

// The rows of the inverse of the 3 x 3 part; a singular matrix gives its own.
std::array<Vector3, 3> GetInverseRows(const Matrix44& matrix)
{
    const Vector3 x = matrix.GetColumn(0).XYZ();
    const Vector3 y = matrix.GetColumn(1).XYZ();
    const Vector3 z = matrix.GetColumn(2).XYZ();
    const Vector3 yz = y.CrossProduct(z);
    const float determinant = x.DotProduct(yz);
    if (determinant == 0.0f)
        return {matrix.GetRow(0), matrix.GetRow(1), matrix.GetRow(2)};
    const float scale = 1.0f / determinant;
    return {yz * scale, z.CrossProduct(x) * scale, x.CrossProduct(y) * scale};
}

} // namespace

// Compared in place, because it repeats at nearly every draw.
bool ProgramUniforms::Basis::Repeats(const Matrix44& matrix)
{
    const auto same = [&](size_t row) { return matrix.GetRow(row) == rows[row]; };
    if (known && same(0) && same(1) && same(2))
        return true;
    rows = {matrix.GetRow(0), matrix.GetRow(1), matrix.GetRow(2)};
    known = true;
    return false;
}

ProgramUniforms::ProgramUniforms(const LinkedProgram& program, uint32_t textureUnitCount)
    : m_program(program),
      m_hasModelView(HasAny(VertexUniform::ModelViewRow0, 4)),
      m_hasNormalMatrix(HasAny(VertexUniform::ModelViewITRow0, 3)),
      m_hasCoordinateMatrices(
          HasAny(VertexUniform::TexGen0Row0, (kTexGenRows + kTexModRows) * kProgramCoordinateSetCount)),
      m_hasLights(HasAny(VertexUniform::LightDir0, 4 * kProgramLightCount))
{
    for (uint32_t stage = 0; stage < std::min(textureUnitCount, kProgramSamplerCount); ++stage) {
        if (program.samplerLocations[stage] >= 0) {
            gl.Uniform1i(program.samplerLocations[stage], GLint(stage));
            m_sampledStages |= 1u << stage;
        }
    }
}

void ProgramUniforms::Upload(GFXDeviceContext& context)
{
    if (m_products.DifferOnlyInPlace(context.model) && m_products.HaveCamera(context))
        UploadMovedMatrices(context.model);
    else
        UploadAllMatrices(context);
    UploadMaterial(context.states);
    if (m_hasCoordinateMatrices)
        UploadCoordinateMatrices(context);
    if (m_hasLights && context.states.lighting)
        UploadLights(context);
    UploadConstants(context);
}

bool ProgramUniforms::HasAny(VertexUniform first, uint32_t count) const
{
    return std::ranges::any_of(std::span(m_program.vertexLocations).subspan(size_t(first), count),
                               [](int32_t location) { return location >= 0; });
}

inline void ProgramUniforms::Send(VertexUniform uniform, const Vector4& value)
{
    SendIfChanged(m_program.Location(uniform), m_vertexValues[size_t(uniform)], value);
}

inline void ProgramUniforms::Send(FragmentUniform uniform, const Vector4& value)
{
    SendIfChanged(m_program.Location(uniform), m_fragmentValues[size_t(uniform)], value);
}

bool ProgramUniforms::Products::HaveCamera(const GFXDeviceContext& context) const
{
    return std::memcmp(view.m, context.view.m, sizeof(view.m)) == 0 &&
           std::memcmp(projection.m, context.projection.m, sizeof(projection.m)) == 0;
}

void ProgramUniforms::Products::Move(const Matrix44& model)
{
    SetLastRowOfProduct(modelView, model, view);
    SetLastRowOfProduct(modelViewProjection, modelView, projection);
}

void ProgramUniforms::Products::Make(const GFXDeviceContext& context)
{
    modelBasis = context.model;
    view = context.view;
    projection = context.projection;
    modelView = context.model * view;
    modelViewProjection = modelView * projection;
    known = true;
}

void ProgramUniforms::UploadModelMatrix(const GFXDeviceContext& context, bool turnsAlike)
{
    if (turnsAlike)
        UploadMovedMatrices(context.model);
    else
        UploadAllMatrices(context);
}

// The program holds all but the last element of each column already.
void ProgramUniforms::UploadMovedMatrices(const Matrix44& model)
{
    m_products.Move(model);
    // Four compares in a row, without the loop's own branch between them.
    const auto sendColumns = [&](VertexUniform first, const Matrix44& matrix) {
#pragma GCC unroll 4
        for (uint32_t row = 0; row < 4; ++row) {
            Vector4& held = m_vertexValues[size_t(first + row)];
            if (held.w != matrix.m[12 + row])
                SendNew(m_program.Location(first + row), held, matrix.GetColumn(row));
        }
    };
    sendColumns(VertexUniform::ModelViewProjRow0, m_products.modelViewProjection);
    if (m_hasModelView)
        sendColumns(VertexUniform::ModelViewRow0, m_products.modelView);
}

// Programs multiply column vectors, so their rows are the engine's columns.
void ProgramUniforms::UploadAllMatrices(const GFXDeviceContext& context)
{
    m_products.Make(context);
    const auto sendColumns = [&](VertexUniform first, const Matrix44& matrix) {
        for (uint32_t row = 0; row < 4; ++row)
            Send(first + row, matrix.GetColumn(row));
    };
    const Matrix44& modelView = m_products.modelView;
    sendColumns(VertexUniform::ModelViewProjRow0, m_products.modelViewProjection);
    if (m_hasModelView)
        sendColumns(VertexUniform::ModelViewRow0, modelView);
    // Objects that turn alike, or not at all, share the 3 x 3 part, and so its inverse, which the program holds.
    if (m_hasNormalMatrix && !m_normalBasis.Repeats(modelView)) {
        const std::array<Vector3, 3> inverse = GetInverseRows(modelView);
        for (uint32_t row = 0; row < 3; ++row)
            Send(VertexUniform::ModelViewITRow0 + row, {inverse[row], 0.0f});
    }
}

void ProgramUniforms::UploadMaterial(const RenderStates& states)
{
    const float shininess = float(states.shininess);
    Send(VertexUniform::Emissive, states.emission.ToVector4());
    Send(VertexUniform::Specular, {states.specular.ToVector4().XYZ(), shininess});
    Send(VertexUniform::Shininess, {shininess, 0, 0, 0});
}

void ProgramUniforms::UploadCoordinateMatrices(const GFXDeviceContext& context)
{
    for (uint32_t stage = 0; stage < kProgramCoordinateSetCount; ++stage) {
        for (uint32_t row = 0; row < kTexGenRows; ++row)
            Send(TexGenUniform(stage, row), context.stages[stage].generationMatrix.GetRow4(row));
        for (uint32_t row = 0; row < kTexModRows; ++row)
            Send(TexModUniform(stage, row), context.stages[stage].textureMatrix.GetColumn(row));
    }
}

void ProgramUniforms::UploadLights(const GFXDeviceContext& context)
{
    const GFXColor diffuse = context.states.diffuse;
    uint32_t slot = 0;
    for (const GFXDeviceContext::DirLight& light : context.dirLights) {
        if (slot == kProgramLightCount)
            return;
        const ViewSpaceDirection direction(light.direction, context.view);
        Send(VertexUniform::LightDir0 + slot, direction.towardLight);
        Send(VertexUniform::LightHalf0 + slot, direction.half);
        Send(VertexUniform::LightColor0 + slot, GetDiffuseTerm(light.color, diffuse, 0));
        ++slot;
    }
    for (const GFXDeviceContext::PntLight& light : context.pntLights) {
        if (slot == kProgramLightCount)
            return;
        Send(VertexUniform::LightPos0 + slot, {context.view.TransformCoord(light.position), light.inverseRange});
        Send(VertexUniform::LightColor0 + slot, GetDiffuseTerm(light.color, diffuse, light.inverseRange));
        ++slot;
    }
}

void ProgramUniforms::UploadConstants(GFXDeviceContext& context)
{
    context.vertexConstants.Drain([this](const auto& slot) {
        if (TakesConstant(slot.uniform))
            Send(slot.uniform, slot.value);
    });

    // The alpha reference is a render state, which may change after the constants have been set.
    if (const auto& first = context.fragmentConstants[0]; first.uniform == FragmentUniform::AlphaParams) {
        Vector4 value = first.value;
        value.x = context.states.alphaReference;
        context.SetFragmentProgramConstant(0, FragmentUniform::AlphaParams, value);
    }
    context.fragmentConstants.Drain([this](const auto& slot) { Send(slot.uniform, slot.value); });
}

} // namespace Corvane::EngineCore
