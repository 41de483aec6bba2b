// The handles with which the editor moves, turns and scales what is selected.
#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/HighLevel/Rendering/RendererEditionManager.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"

#include <numbers>

namespace Corvane::EngineCore {

namespace {

using Axis = SceneEditionManager::Axis;
using Mode = SceneEditionManager::ManipulationMode;

constexpr uint32_t kRoadPointTool = 13;
constexpr uint32_t kLastObjectTool = 9;
constexpr uint8_t kAllAxes = 4;
constexpr float kShaftThickness = 0.1f;
constexpr float kCenterCube = 0.15f;

} // namespace

void RendererEditionManager::DrawManipulator()
{
    SceneEditionManager& edition = *m_scene->GetEditionManager();
    const SceneEditionManager::Manipulator& manipulator = edition.GetManipulator();
    const uint32_t tool = edition.GetToolState();

    if (tool == kRoadPointTool) {
        const std::optional<Vector3> point =
            m_scene->GetTerrain() ? edition.GetLastSelectedPointPosition() : std::nullopt;
        if (!point)
            return;
        m_device.Clear(false, true, true);
        edition.UpdateHandleSize();
        if (manipulator.mode == Mode::Translate) {
            DrawArrowManipulator({.position = *point,
                                  .rotation = Quaternion(),
                                  .size = edition.GetHandleSize(),
                                  .activeAxis = uint8_t(manipulator.activeAxis),
                                  .enabled = {true, true, true}});
        }
        return;
    }
    if (tool > kLastObjectTool)
        return;

    const Object* object = edition.GetLastObject(kAllObjectTypes, false);
    if (!object || object == m_scene->GetCurrentCamera())
        return;
    m_device.Clear(false, true, true);
    edition.UpdateHandleSize();
    const Transform& transform = object->GetTransform();
    HandleSet handles{.position = transform.GetTranslation(Space::Global),
                      .rotation = transform.GetRotation(Space::Global),
                      .size = edition.GetHandleSize(),
                      .activeAxis = uint8_t(manipulator.activeAxis),
                      .enabled = {edition.IsManipulationAllowed(Axis::X), edition.IsManipulationAllowed(Axis::Y),
                                  edition.IsManipulationAllowed(Axis::Z)}};
    switch (manipulator.mode) {
    case Mode::Rotate: DrawBallManipulator(handles); break;
    case Mode::Scale: DrawBoxManipulator(handles); break;
    case Mode::Translate:
        if (!manipulator.local || manipulator.planar)
            handles.rotation = Quaternion();
        if (manipulator.planar)
            DrawPlanarArrowManipulator(handles);
        else
            DrawArrowManipulator(handles);
        break;
    default: break;
    }
}

void RendererEditionManager::BeginHandles()
{
    SetupOverlayLight();
    m_device.GetInputs().jointMatrices.RemoveAll();
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, true);
    m_device.GetInputs().fog.enabled = false;
    m_device.SetColorVertexBuffer(nullptr);
}

// The fixed pipeline takes the overlay light into the handle's own space through the inverse.
void RendererEditionManager::SetLitModelMatrix(const Matrix44& model)
{
    Matrix44 inverse;
    m_device.SetModelMatrix(model, inverse.SetInverse(model) ? &inverse : nullptr);
}

// The meshes point along +Z; a quarter turn lays them along X or Y.
void RendererEditionManager::DrawHandle(const HandleSet& handles, uint32_t axis, Mesh mesh, const Vector3& scale)
{
    static const std::array<Quaternion, 3> kTurns{
        Quaternion::FromAxisAngle(-Vector3::UnitY(), std::numbers::pi_v<float> / 2),
        Quaternion::FromAxisAngle(Vector3::UnitX(), std::numbers::pi_v<float> / 2),
        Quaternion(),
    };
    static constexpr std::array<Material, 3> kHeads{Material::Red, Material::Green, Material::Blue};

    Matrix44 model;
    model.Set(handles.position, handles.rotation * kTurns[axis], scale);
    SetLitModelMatrix(model);
    const GFXMesh& shape = GetMesh(mesh);

    const bool highlighted = handles.activeAxis == axis + 1 || handles.activeAxis == kAllAxes;
    const Material head = !handles.enabled[axis] ? Material::DarkGrey : highlighted ? Material::Olive : kHeads[axis];
    for (const auto& [subset, material] : {std::pair{0u, Material::DarkGreyGlowing}, std::pair{1u, head}}) {
        if (const GFXMeshSubset* part = shape.GetSubset(subset)) {
            m_device.SetMaterial(&GetMaterial(material));
            BindPlainGeometry(m_device, *part, 1);
            m_device.DrawPrimitives();
        }
    }
}

void RendererEditionManager::DrawArrowManipulator(const HandleSet& handles)
{
    BeginHandles();
    const float s = handles.size;
    for (uint32_t axis = 0; axis < 3; ++axis)
        DrawHandle(handles, axis, Mesh::Arrow, {kShaftThickness * s, kShaftThickness * s, s});
}

void RendererEditionManager::DrawPlanarArrowManipulator(const HandleSet& handles)
{
    BeginHandles();
    const float s = handles.size;
    for (const uint32_t axis : {0u, 2u})
        DrawHandle(handles, axis, Mesh::Arrow, {kShaftThickness * s, kShaftThickness * s, s});
}

void RendererEditionManager::DrawBallManipulator(const HandleSet& handles)
{
    BeginHandles();
    for (uint32_t axis = 0; axis < 3; ++axis)
        DrawHandle(handles, axis, Mesh::BallHandle, Vector3::One() * handles.size);
}

void RendererEditionManager::DrawBoxManipulator(const HandleSet& handles)
{
    BeginHandles();
    const float s = handles.size;
    for (uint32_t axis = 0; axis < 3; ++axis)
        DrawHandle(handles, axis, Mesh::BoxHandle, {kShaftThickness * s, kShaftThickness * s, s});
    Matrix44 model;
    model.Set(handles.position, handles.rotation, Vector3::One() * (kCenterCube * s));
    SetLitModelMatrix(model);
    m_device.SetMaterial(&GetMaterial(Material::DarkGrey));
    BindPlainGeometry(m_device, *GetMesh(Mesh::QueryBox).GetSubset(0), 1);
    m_device.DrawPrimitives();
}

} // namespace Corvane::EngineCore
