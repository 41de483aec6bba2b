// Queued shapes, and the tools that show in screen space.
#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/HighLevel/Rendering/RendererEditionManager.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"

#include <cstdio>

namespace Corvane::EngineCore {

namespace {

constexpr GFXColor kToolColor{0x808022FF};
constexpr GFXColor kBrushColor{0x80802244};
constexpr GFXColor kBandFill{0x22222244};
constexpr GFXColor kFrameColor{0xCCCCCCFF};
constexpr GFXColor kStatusFill{0x00000080};
constexpr float kMeasureTextHeight = 0.05f;
constexpr Vector2 kMeasureTextPosition{0, -0.75f};
constexpr float kAxesDistance = 35;
constexpr Vector2 kAxesCorner{-0.9f, -0.9f};
constexpr float kLabelHalfSize = 0.025f;

OverlayText MakeText(const Vector2& min, const Vector2& max, std::string_view text, GFXColor color, float height = 1)
{
    return {.min = min,
            .max = max,
            .text = text,
            .color = color,
            .height = height,
            .alignment = TextAlignment::Center,
            .verticalAlignment = TextVerticalAlignment::Center,
            .lineSpacing = 0.05f};
}

template <class... Ts>
struct Overloaded : Ts... {
    using Ts::operator()...;
};

Vector2 Lower(const Vector2& a, const Vector2& b)
{
    return {std::min(a.x, b.x), std::min(a.y, b.y)};
}

Vector2 Upper(const Vector2& a, const Vector2& b)
{
    return {std::max(a.x, b.x), std::max(a.y, b.y)};
}

Vector3 Anchored(const Object* anchor, const Vector3& point)
{
    return anchor ? anchor->GetTransform().GetTranslation(Space::Global) : point;
}

// Looks along the way; the up vector is only a hint, and cannot be the way itself.
Matrix44 Facing(const Vector3& position, const Vector3& way)
{
    const auto near = [&](const Vector3& v) {
        return std::fabs(way.x - v.x) <= 0.01f && std::fabs(way.y - v.y) <= 0.01f && std::fabs(way.z - v.z) <= 0.01f;
    };
    const Vector3 up = near(Vector3::UnitY())    ? Vector3::UnitZ()
                       : near(-Vector3::UnitY()) ? -Vector3::UnitZ()
                                                 : Vector3::UnitY();
    const Vector3 z = way.Normalized();
    const Vector3 x = up.CrossProduct(z).Normalized();
    const Vector3 y = z.CrossProduct(x).Normalized();
    return Matrix44::FromRows(x, y, z, position);
}

// Big enough for three numbers of any size.
using TextBuffer = std::array<char, 192>;

std::string_view Format(const RendererEditionManager::TextQuery& query, TextBuffer& buffer)
{
    const int length = std::visit(
        Overloaded{
            [&](const char* text) { return std::snprintf(buffer.data(), buffer.size(), "%s", text ? text : ""); },
            [&](float value) { return std::snprintf(buffer.data(), buffer.size(), "%.2f", double(value)); },
            [&](int32_t value) { return std::snprintf(buffer.data(), buffer.size(), "%d", value); },
            [&](const Vector2& v) {
                return std::snprintf(buffer.data(), buffer.size(), "[%.2f,%.2f]", double(v.x), double(v.y));
            },
            [&](const Vector3& v) {
                return std::snprintf(buffer.data(), buffer.size(), "[%.2f,%.2f,%.2f]", double(v.x), double(v.y),
                                     double(v.z));
            },
        },
        query.value);
    return {buffer.data(), std::min(size_t(std::max(length, 0)), buffer.size() - 1)};
}

} // namespace

bool RendererEditionManager::AddLineQuery(const Vector3& a, const Vector3& b, GFXColor color)
{
    return AddWorldQuery({LineQuery{.a = a, .b = b}, color});
}

bool RendererEditionManager::AddCircleQuery(const Vector3& center, const Vector3& normal, float radius, GFXColor color)
{
    return AddWorldQuery({CircleQuery{.center = center, .normal = normal.Normalized(), .radius = radius}, color});
}

bool RendererEditionManager::AddSphereQuery(const Vector3& center, float radius, GFXColor color)
{
    return AddWorldQuery({SphereQuery{.center = center, .radius = radius}, color});
}

bool RendererEditionManager::AddCylinderQuery(const Vector3& a, const Vector3& b, float radius, GFXColor color)
{
    return AddWorldQuery({CylinderQuery{.a = a, .b = b, .radius = radius}, color});
}

bool RendererEditionManager::AddBoxQuery(const Vector3& center, const Quaternion& rotation, const Vector3& size,
                                         GFXColor color)
{
    return AddWorldQuery({BoxQuery{.center = center, .size = size, .rotation = rotation}, color});
}

bool RendererEditionManager::AddBoxCornersQuery(const Vector3& center, const Quaternion& rotation, const Vector3& size,
                                                GFXColor color)
{
    return AddWorldQuery({BoxQuery{.center = center, .size = size, .rotation = rotation, .corners = true}, color});
}

bool RendererEditionManager::AddBoundsCornersQuery(const Vector3& min, const Vector3& max, GFXColor color)
{
    return AddWorldQuery({BoundsQuery{.min = min, .max = max, .corners = true}, color});
}

bool RendererEditionManager::AddTextQuery(const char* text, const Vector2& position, float halfHeight, GFXColor color)
{
    return AddScreenQuery({TextQuery{.value = text, .position = position, .halfHeight = halfHeight}, color});
}

bool RendererEditionManager::AddFloatQuery(float value, const Vector2& position, float halfHeight, GFXColor color)
{
    return AddScreenQuery({TextQuery{.value = value, .position = position, .halfHeight = halfHeight}, color});
}

void RendererEditionManager::DrawMesh(Mesh mesh, const Matrix44& model)
{
    const GFXMeshSubset* subset = GetMesh(mesh).GetSubset(0);
    if (!subset)
        return;
    BindPlainGeometry(m_device, *subset, 1);
    m_device.SetModelMatrix(model, nullptr);
    m_device.DrawPrimitives();
}

void RendererEditionManager::RenderDrawQuery(const DrawQuery& query)
{
    m_device.GetInputs().jointMatrices.RemoveAll();
    m_device.RemoveAllLights();
    GFXMaterial& material = GetMaterial(Material::Query);
    m_device.SetMaterial(&material);
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, false);
    material.SetEmissiveColor(query.color);
    material.SetAmbientColor(GFXColor::Black());
    material.SetDiffuseColor(GFXColor::Black());
    material.SetSpecularColor(GFXColor::Black());
    material.SetOpacity(query.color.GetA());
    m_device.SetModelMatrix(Matrix44::Identity(), nullptr);

    GFXOverlay& overlay = m_device.GetOverlay();
    std::visit(Overloaded{
                   [](std::monostate) {},
                   [&](const LineQuery& line) {
                       m_device.SetDepthTestAndWriteEnable(false, false);
                       const Vector3 a = Anchored(line.anchorA, line.a);
                       const Vector3 b = Anchored(line.anchorB, line.b);
                       if (a == b)
                           return;
                       Matrix44 model;
                       model.Set(a, Quaternion(), b - a);
                       DrawMesh(Mesh::Line, model);
                   },
                   [&](const CircleQuery& circle) {
                       const Vector3 center = Anchored(circle.anchor, circle.center);
                       Matrix44 model = Facing(center, circle.normal);
                       model.Scale(circle.radius);
                       DrawMesh(Mesh::Circle, model);
                   },
                   [&](const SphereQuery& sphere) {
                       Matrix44 model;
                       model.Set(Anchored(sphere.anchor, sphere.center), Quaternion(), sphere.radius);
                       DrawMesh(Mesh::Sphere, model);
                   },
                   [&](const CylinderQuery& cylinder) {
                       const Vector3 a = Anchored(cylinder.anchorA, cylinder.a);
                       const Vector3 way = Anchored(cylinder.anchorB, cylinder.b) - a;
                       const float length = way.Length();
                       if (length == 0)
                           return;
                       Matrix44 model = Facing(a, way / length);
                       model.Scale(cylinder.radius, cylinder.radius, length);
                       DrawMesh(Mesh::Cylinder, model);
                   },
                   [&](const BoxQuery& box) {
                       Matrix44 model;
                       model.Set(box.center, box.rotation, box.size);
                       DrawMesh(box.corners ? Mesh::BoxCorners : Mesh::QueryBox, model);
                   },
                   [&](const BoundsQuery& bounds) {
                       Matrix44 model;
                       model.Set((bounds.min + bounds.max) * 0.5f, Quaternion(), bounds.max - bounds.min);
                       DrawMesh(bounds.corners ? Mesh::BoxCorners : Mesh::QueryBox, model);
                   },
                   [&](const RectangleQuery& rectangle) {
                       if (!overlay.BeginOverlay(false, 1))
                           return;
                       overlay.DrawOverlayRectangle({.min = Lower(rectangle.a, rectangle.b),
                                                     .max = Upper(rectangle.a, rectangle.b),
                                                     .color = query.color});
                       overlay.EndOverlay();
                   },
                   [&](const TextQuery& text) {
                       TextBuffer buffer;
                       const Vector2 reach(1, text.halfHeight);
                       if (!overlay.BeginOverlay(false, 1))
                           return;
                       overlay.DrawOverlayText(
                           MakeText(text.position - reach, text.position + reach, Format(text, buffer), query.color));
                       overlay.EndOverlay();
                   },
               },
               query.shape);
    material.SetOpacity(255);
}

// Queries may queue others; they are drawn in the same pass.
void RendererEditionManager::DrawQueries()
{
    for (uint32_t i = 0; i < m_worldQueries.GetCount(); ++i) {
        const DrawQuery query = m_worldQueries[i];
        RenderDrawQuery(query);
    }
    for (uint32_t i = 0; i < m_screenQueries.GetCount(); ++i) {
        const DrawQuery query = m_screenQueries[i];
        RenderDrawQuery(query);
    }
    m_worldQueries.RemoveAll();
    m_screenQueries.RemoveAll();
}

void RendererEditionManager::DrawMeasure(const SceneEditionManager& edition)
{
    const SceneEditionManager::Tools& tools = edition.GetTools();
    if (tools.measureState != 1)
        return;
    AddLineQuery(tools.measureStart, tools.measureEnd, kToolColor);
    AddFloatQuery(tools.measureStart.DistTo(tools.measureEnd), kMeasureTextPosition, kMeasureTextHeight, kToolColor);
}

void RendererEditionManager::DrawEditionModeShapes(const SceneEditionManager& edition)
{
    const SceneEditionManager::Tools& tools = edition.GetTools();
    switch (edition.GetEditionMode()) {
    case 1:
        AddSphereQuery(tools.brushPosition, tools.brushSize, kBrushColor);
        AddCircleQuery(tools.brushPosition, tools.brushNormal, tools.brushSize, kToolColor);
        break;
    case 2:
    case 3:
    case 4:
        for (const Array<Vector3>& outline : tools.outlines) {
            const uint32_t count = outline.GetCount();
            if (count <= 2)
                continue;
            for (uint32_t i = 0; i < count; ++i)
                AddLineQuery(outline[i], outline[(i + 1) % count], kToolColor);
        }
        break;
    default: break;
    }
}

void RendererEditionManager::DrawSelectionRectangle(const SceneEditionManager& edition)
{
    const SceneEditionManager::Tools& tools = edition.GetTools();
    GFXOverlay& overlay = m_device.GetOverlay();
    if (tools.rectangleSelectionState != 1 || !overlay.BeginOverlay(false, 1))
        return;
    OverlayShape band{.min = Lower(tools.rectangleSelectionStart, tools.rectangleSelectionEnd),
                      .max = Upper(tools.rectangleSelectionStart, tools.rectangleSelectionEnd),
                      .color = kBandFill};
    overlay.DrawOverlayRectangle(band);
    band.filled = false;
    band.color = kFrameColor;
    overlay.DrawOverlayRectangle(band);
    overlay.EndOverlay();
}

void RendererEditionManager::DrawStatusText(const SceneEditionManager& edition)
{
    const String& status = edition.GetTools().statusText;
    GFXOverlay& overlay = m_device.GetOverlay();
    if (status.IsEmpty() || !overlay.BeginOverlay(false, 1))
        return;
    constexpr float kCornerRadius = 0.05f;
    OverlayShape box{.min = {-0.75f, -0.8f}, .max = {0.75f, -0.6f}, .color = kStatusFill};
    overlay.DrawOverlayRoundRectangle(box, kCornerRadius);
    box.filled = false;
    box.color = kFrameColor;
    overlay.DrawOverlayRoundRectangle(box, kCornerRadius);
    overlay.DrawOverlayText(MakeText({-0.6f, -0.8f}, {0.6f, -0.6f}, status.View(), GFXColor::White(), 0.45f));
    overlay.EndOverlay();
}

void RendererEditionManager::DrawAxesIndicator(const SceneEditionManager& edition)
{
    const Object* camera = m_scene ? m_scene->GetCurrentCamera() : nullptr;
    const auto* view = camera ? camera->GetAttributes<ObjectCameraAttributes>() : nullptr;
    GFXOverlay& overlay = m_device.GetOverlay();
    if (!edition.IsFlagSet(kShowAxes) || !view || !overlay.BeginOverlay(false, 1))
        return;

    const Transform& transform = camera->GetTransform();
    const Vector3 middle =
        transform.GetTranslation(Space::Global) + transform.GetDirection(Space::Global) * kAxesDistance;
    // The field of view is taken out, so that the axes keep their length on screen whatever the zoom.
    const float scale = 1.5f * view->GetViewHeightFactor();
    const auto place = [&](const Vector3& point) {
        const Vector3 seen = view->ProjectPoint(point);
        return Vector2(scale * seen.x, scale * seen.y) + kAxesCorner;
    };
    const Vector3 centerSeen = view->ProjectPoint(middle);
    const Vector2 center = Vector2(centerSeen.x, centerSeen.y) + kAxesCorner;

    struct Axis {
        Vector3 way;
        GFXColor color;
        const char* label;
    };
    static constexpr std::array<Axis, 3> kAxes{{
        {Vector3::UnitX(), GFXColor{0xFF0000FF}, "X"},
        {Vector3::UnitY(), GFXColor{0x00FF00FF}, "Y"},
        {Vector3::UnitZ(), GFXColor{0x0000FFFF}, "Z"},
    }};
    for (const Axis& axis : kAxes)
        overlay.DrawOverlayLine(center, place(middle + axis.way), axis.color);
    const Vector2 half(kLabelHalfSize, kLabelHalfSize);
    for (const Axis& axis : kAxes) {
        const Vector2 label = place(middle + axis.way * 1.5f);
        overlay.DrawOverlayText(MakeText(label - half, label + half, axis.label, axis.color));
    }
    overlay.EndOverlay();
}

} // namespace Corvane::EngineCore
