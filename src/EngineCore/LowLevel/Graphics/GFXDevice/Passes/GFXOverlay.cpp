#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/GFXOverlay.h"

#include "EngineCore/LowLevel/Graphics/GFXDevice/Passes/PassGeometry.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint32_t kRingSize = 4096;
constexpr uint32_t kQuarterSteps = 8;
constexpr float kArcStep = Math::kHalfPi / kQuarterSteps;

float GetScreenAngle(int16_t degrees)
{
    return degrees == 90 || degrees == 180 || degrees == -90 ? degrees * Math::kDegToRad : 0;
}

PrimitiveType GetPrimitiveType(const OverlayShape& shape)
{
    return shape.filled ? PrimitiveType::TriangleFan : PrimitiveType::LineStrip;
}

bool IsPlainRectangle(const OverlayShape& shape)
{
    const OverlayShape::Insets& insets = shape.insets;
    for (float value : {shape.angle, insets.left, insets.right, insets.top, insets.bottom}) {
        if (!Math::IsNearZero(value))
            return false;
    }
    return shape.uvOffset.IsEqualTo({0, 0}) && shape.uvScale.IsEqualTo({1, 1});
}

// Writes a shape's vertices, each given as a fraction of its box from the lower left corner.
class ShapeWriter : public VertexWriter {
public:
    ShapeWriter(GFXDevice& device, const OverlayShape& shape, uint32_t maxCount)
        : VertexWriter(device, VertexRingKind::Overlay, maxCount), m_shape(shape)
    {}

    void AddPoint(const Vector2& at)
    {
        Add(m_shape.min + (m_shape.max - m_shape.min) * at, m_shape.uvOffset + m_shape.uvScale * at);
    }

    void AddPointWithinInsets(const Vector2& at)
    {
        const OverlayShape::Insets& insets = m_shape.insets;
        AddPoint({Math::Clamp(at.x, insets.left, 1 - insets.right), Math::Clamp(at.y, insets.bottom, 1 - insets.top)});
    }

private:
    const OverlayShape& m_shape;
};

// As fractions of the box, and circular on the screen.
Vector2 GetCornerRadii(const Vector2& size, float radius, float aspect)
{
    const float limit = std::min(size.y, size.x * aspect) / 2;
    const float radiusY = size.x > size.y ? std::min(radius, limit) : std::min(radius * aspect, limit) / aspect;
    return Vector2(radiusY * aspect, radiusY) / size;
}

} // namespace

bool GFXOverlay::BeginOverlay(bool noRotation, float viewportScale)
{
    GFXDeviceContext& context = m_device.GetContext();
    context.Reset();
    VertexRing& ring = m_device.GetResources().GetRing(VertexRingKind::Overlay);
    if (!m_device.IsInitialized() || !ring.Ensure(kRingSize))
        return false;

    Matrix44 projection;
    projection.SetOrthographicProjection({-1, -1}, {1, 1}, -1, 1);
    if (const float angle = GetScreenAngle(m_device.GetOptions().screenRotation); angle != 0 && !noRotation)
        projection.Rotate(Quaternion::FromEulerAngles(0, 0, angle));
    m_device.RemoveAllLights();
    m_device.SetViewMatrix(Matrix44::Identity(), nullptr);
    m_device.SetProjectionMatrix(projection);
    m_device.SetupViewport(viewportScale);
    SetupPassDraw(m_device, ring.GetBuffer());

    SetupScreenStates(context.states);
    context.states.blend = true;
    context.states.lineSmooth = true;

    using enum CombineSource;
    const GFXDeviceCapabilities& capabilities = m_device.GetCapabilities();
    TextureStage& stage = context.stages[0];
    stage.sampler = kClampedLinear;
    if (!capabilities.fixedFunctionPipeline)
        return m_device.GetDrawSetup().BindSpecialPrograms(SpecialVertexProgram::Overlay,
                                                           SpecialFragmentProgram::Overlay);
    if (capabilities.textureCombiners) {
        stage.color = {CombineOperation::Modulate2X, {Texture, Constant, Previous}};
        stage.alpha = {CombineOperation::Modulate, {Texture, Constant, Previous}};
    } else if (capabilities.combinerModulate2X) {
        stage.color.operation = CombineOperation::Modulate2X;
    }
    return true;
}

void GFXOverlay::EndOverlay()
{
    m_device.GetContext().states.lineSmooth = false;
    EndScreenPass(m_device);
}

// The turn happens in square units, so that the shape stays rigid on any screen.
Matrix44 GFXOverlay::RotationAboutCenter(const Vector2& min, const Vector2& max, float angle) const
{
    if (Math::IsNearZero(angle))
        return Matrix44::Identity();

    const Vector2 center = (min + max) * 0.5f;
    const float aspect = m_device.GetViewportAspect();
    Matrix44 matrix = Matrix44::CreateTranslation(center.x, center.y, 0);
    matrix.Scale(aspect, 1, 1);
    matrix.Rotate(Quaternion::FromEulerAngles(0, 0, angle));
    matrix.Scale(1 / aspect, 1, 1);
    matrix.Translate({-center.x, -center.y, 0});
    return matrix;
}

void GFXOverlay::SetModel(const Matrix44& model)
{
    m_device.SetModelMatrix(model, nullptr);
    m_device.GetDrawSetup().SetupMatrices();
}

bool GFXOverlay::SetColor(GFXColor color)
{
    GFXDeviceContext& context = m_device.GetContext();
    const GFXDeviceCapabilities& capabilities = m_device.GetCapabilities();
    if (capabilities.NeedsDoubledColors())
        color += GFXColor::FromBytes(color.GetR(), color.GetG(), color.GetB(), 0);

    // Each pipeline reads another of these.
    RenderStates& states = context.states;
    states.currentColor = states.ambient = states.textureEnvironmentColor = states.emission = color;
    if (capabilities.fixedFunctionPipeline)
        return true;

    context.SetVertexProgramConstant(0, VertexUniform::Custom0, {0, 0, 0, 0});
    context.SetVertexProgramConstant(1, VertexUniform::Custom0 + 1, {1, 1, 1, 1});
    return m_device.GetDrawSetup().BindSpecialPrograms(SpecialVertexProgram::Overlay,
                                                       m_multiplying ? SpecialFragmentProgram::MultiplyingOverlay
                                                                     : SpecialFragmentProgram::Overlay);
}

void GFXOverlay::ApplyOverlayBlendMode(OverlayBlend blend)
{
    using enum BlendFactor;
    BlendFactors& factors = m_device.GetContext().states.blendFactors;
    switch (blend) {
    case OverlayBlend::Alpha: factors = {SourceAlpha, OneMinusSourceAlpha}; break;
    case OverlayBlend::Multiply: factors = {Zero, SourceColor}; break;
    case OverlayBlend::Add: factors = {SourceAlpha, One}; break;
    }
}

void GFXOverlay::SetBlending(OverlayBlend blend)
{
    GFXDeviceContext& context = m_device.GetContext();
    context.states.blend = true;
    ApplyOverlayBlendMode(blend);

    // A second stage, or the programs' own variant, fades transparent texels to white, which leaves the frame as it is.
    m_multiplying = blend == OverlayBlend::Multiply;
    TextureStage& stage = context.stages[1];
    stage.texture = 0;
    if (m_multiplying && m_device.GetCapabilities().textureCombiners) {
        using enum CombineSource;
        stage.texture = m_device.GetResources().GetWhiteTexture()->GetDeviceHandle();
        stage.color = {CombineOperation::Interpolate, {Previous, Texture, Previous}};
        stage.alpha = {};
    }
}

bool GFXOverlay::SetupShape(const OverlayShape& shape)
{
    SetModel(RotationAboutCenter(shape.min, shape.max, shape.angle));

    GFXDeviceContext& context = m_device.GetContext();
    BindPassTexture(m_device, shape.texture);
    context.stages[0].sampler = {shape.clampU ? TextureAddress::Clamp : TextureAddress::Repeat,
                                 shape.clampV ? TextureAddress::Clamp : TextureAddress::Repeat,
                                 shape.linearFiltering ? TextureFilter::Linear : TextureFilter::Nearest};

    SetBlending(shape.blend);
    const bool transparent = shape.color.GetA() < 255 || (shape.texture && shape.texture->HasAlphaChannel());
    context.states.blend = transparent || !shape.filled || shape.blend != OverlayBlend::Alpha;
    return SetColor(shape.color);
}

void GFXOverlay::DrawUnitSquare(const OverlayShape& shape)
{
    const Vector2 size = shape.max - shape.min;
    SetModel(Matrix44::FromRows({size.x, 0, 0}, {0, size.y, 0}, Vector3::UnitZ(), {shape.min.x, shape.min.y, 0}));

    DeviceResources& resources = m_device.GetResources();
    m_device.SetVertexBuffer(resources.GetOverlayQuadVertexBuffer());
    m_device.GetDrawSetup().SetupVertexStreams();
    m_device.SetPrimitiveType(GetPrimitiveType(shape));
    m_device.DriverDrawPrimitives({0, shape.filled ? 4u : 5u});

    m_device.SetVertexBuffer(resources.GetRing(VertexRingKind::Overlay).GetBuffer());
    m_device.GetDrawSetup().SetupVertexStreams();
}

bool GFXOverlay::DrawOverlayRectangle(const OverlayShape& shape)
{
    if (!SetupShape(shape))
        return false;

    if (IsPlainRectangle(shape)) {
        DrawUnitSquare(shape);
    } else if (ShapeWriter writer{m_device, shape, shape.filled ? 4u : 5u}) {
        const Vector2 low{shape.insets.left, shape.insets.bottom};
        const Vector2 high{1 - shape.insets.right, 1 - shape.insets.top};
        for (const Vector2& corner : {low, {high.x, low.y}, high, {low.x, high.y}})
            writer.AddPoint(corner);
        if (!shape.filled)
            writer.AddPoint(low);
        writer.Draw(GetPrimitiveType(shape));
    }
    return true;
}

bool GFXOverlay::DrawOverlayRoundRectangle(const OverlayShape& shape, float cornerRadius)
{
    const Vector2 size = shape.max - shape.min;
    if (!(size.x >= Math::kEpsilon && size.y >= Math::kEpsilon))
        return true;
    if (!SetupShape(shape))
        return false;
    ShapeWriter writer(m_device, shape, 4 * (kQuarterSteps + 1) + (shape.filled ? 2 : 1));
    if (!writer)
        return true;

    const Vector2 radii = GetCornerRadii(size, cornerRadius, m_device.GetViewportAspect());
    const Vector2 middle{0.5f, 0.5f};
    if (shape.filled)
        writer.AddPointWithinInsets(middle);

    // Counter-clockwise from the upper right corner. Each arc turns from one direction to the next.
    constexpr Vector2 kDirections[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}, {1, 0}};
    for (size_t corner = 0; corner < 4; ++corner) {
        const Vector2 from = kDirections[corner];
        const Vector2 to = kDirections[corner + 1];
        const Vector2 center = middle + (from + to) * (middle - radii);
        for (uint32_t step = 0; step <= kQuarterSteps; ++step) {
            const float angle = step * kArcStep;
            const Vector2 direction = from * Math::FastSin(Math::kHalfPi - angle) + to * Math::FastSin(angle);
            writer.AddPointWithinInsets(center + direction * radii);
        }
    }
    writer.AddPointWithinInsets({1, 1 - radii.y});
    writer.Draw(GetPrimitiveType(shape));
    return true;
}

bool GFXOverlay::DrawOverlayEllipse(const OverlayShape& shape)
{
    if (!SetupShape(shape))
        return false;
    ShapeWriter writer(m_device, shape, 4 * kQuarterSteps + 2);
    if (!writer)
        return true;

    if (shape.filled)
        writer.AddPoint({0.5f, 0.5f});
    for (uint32_t step = 0; step <= 4 * kQuarterSteps; ++step)
        writer.AddPoint({(std::cos(step * kArcStep) + 1) / 2, (std::sin(step * kArcStep) + 1) / 2});
    if (!shape.filled)
        writer.AddPoint({1, 0.5f});
    writer.Draw(GetPrimitiveType(shape));
    return true;
}

bool GFXOverlay::DrawOverlayLine(const Vector2& from, const Vector2& to, GFXColor color, OverlayBlend blend)
{
    SetModel(Matrix44::Identity());
    BindPassTexture(m_device, nullptr);
    SetBlending(blend);
    if (!SetColor(color))
        return false;

    if (VertexWriter writer{m_device, VertexRingKind::Overlay, 2}) {
        writer.Add(from, {});
        writer.Add(to, {});
        writer.Draw(PrimitiveType::LineList);
    }
    return true;
}

bool GFXOverlay::DrawFade(GFXColor color, float opacity)
{
    if (!BeginOverlay())
        return false;
    color *= 0.5f;
    color.SetAF(opacity);
    const bool drawn = DrawOverlayRectangle({.color = color});
    EndOverlay();
    return drawn;
}

} // namespace Corvane::EngineCore
