// The values that one linked program's uniforms hold. GL keeps them with the program, so a draw has to send only
// those that differ from the last draw with the same program. Owned by the OpenGL ES 2.0 back end.
#pragma once

#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDeviceContext.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GLES2/Programs/LinkedProgram.h"

#include <cstring>

namespace Corvane::EngineCore {

class ProgramUniforms {
public:
    // The program is in use, and as it was linked: every uniform is zero.
    ProgramUniforms(const LinkedProgram& program, uint32_t textureUnitCount);

    uint32_t GetProgramName() const { return m_program.name; }
    uint32_t GetSampledStages() const { return m_sampledStages; } // one bit each

    // The program is in use. Takes the context's pending constants.
    void Upload(GFXDeviceContext& context);
    // Whether the model matrix differs from the last one drawn with this program only in its place.
    bool DiffersOnlyInPlace(const Matrix44& model) const { return m_products.DifferOnlyInPlace(model); }
    // For a draw straight after the last one with this program, of whose context only the model matrix has changed,
    // with what DiffersOnlyInPlace tells of it.
    void UploadModelMatrix(const GFXDeviceContext& context, bool turnsAlike);

private:
    bool HasAny(VertexUniform first, uint32_t count) const;
    void Send(VertexUniform uniform, const Vector4& value);
    void Send(FragmentUniform uniform, const Vector4& value);

    // Inline, since it runs for nearly every draw; the other rarely.
    [[gnu::always_inline]] inline void UploadMovedMatrices(const Matrix44& model);
    [[gnu::noinline]] void UploadAllMatrices(const GFXDeviceContext& context);
    void UploadMaterial(const RenderStates& states);
    void UploadCoordinateMatrices(const GFXDeviceContext& context);
    void UploadLights(const GFXDeviceContext& context);
    void UploadConstants(GFXDeviceContext& context);

    LinkedProgram m_program;
    uint32_t m_sampledStages = 0;

    // What the program has no uniform for is not computed.
    bool m_hasModelView;
    bool m_hasNormalMatrix;
    bool m_hasCoordinateMatrices;
    bool m_hasLights;

    // The 3 x 3 part of the model-view matrix whose inverse the program holds. Equal values have equal inverses.
    struct Basis {
        bool Repeats(const Matrix44& matrix);
        std::array<Vector3, 3> rows{};
        bool known = false;
    };
    Basis m_normalBasis;

    // The products of the last draw and what they were made of. Each row of a product comes from the same row of its
    // left factor, so a model matrix that differs only in its place changes only the last rows.
    struct Products {
        // Compared bit for bit: the same bits give the same products.
        bool DifferOnlyInPlace(const Matrix44& model) const
        {
            return known && std::memcmp(modelBasis.m, model.m, 12 * sizeof(float)) == 0;
        }
        bool HaveCamera(const GFXDeviceContext& context) const;
        // The last rows, for such a model matrix.
        [[gnu::always_inline]] inline void Move(const Matrix44& model);
        void Make(const GFXDeviceContext& context);
        Matrix44 modelBasis; // rows 0 to 2
        Matrix44 view;
        Matrix44 projection;
        Matrix44 modelView;
        Matrix44 modelViewProjection;
        bool known = false;
    };
    Products m_products;

    std::array<Vector4, size_t(VertexUniform::Count)> m_vertexValues{};
    std::array<Vector4, size_t(FragmentUniform::Count)> m_fragmentValues{};
};

} // namespace Corvane::EngineCore
