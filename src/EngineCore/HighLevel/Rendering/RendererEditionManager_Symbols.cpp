// What stands for objects that have no geometry of their own, and the outlines of colliders and reflectors.
#include "EngineCore/EditionLevel/ObjectEditionData.h"
#include "EngineCore/EditionLevel/SceneEditionManager.h"
#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectCameraAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectColliderAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectOccluderAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectProjectorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSensorAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSfxAttributes.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/HighLevel/Rendering/RendererEditionManager.h"
#include "EngineCore/HighLevel/Scene/Scene.h"
#include "EngineCore/HighLevel/Scene/SceneObjectIterator.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystem.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemInstance.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Materials/GFXMaterial.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMesh.h"

#include <numbers>

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kOpaque = 255;
constexpr uint8_t kUnselected = 127;
constexpr uint8_t kFill = 63;
constexpr GFXColor kColliderColor{0x804040FF};
constexpr GFXColor kColliderAmbient{0x302020FF};
constexpr GFXColor kReflectorAmbient{0x202030FF};
constexpr float kColliderDepthBias = 3;
constexpr float kSmallSymbol = 0.1f;
constexpr float kMaxConeSpread = 100;
constexpr uint8_t kFilledVolume = 0x2; // of a sensor volume's flags

bool IsSelected(const Object& object)
{
    const ObjectEditionData* data = object.GetEditionData();
    return data && data->IsSelected();
}

uint8_t OpacityOf(const Object& object)
{
    return IsSelected(object) ? kOpaque : kUnselected;
}

GFXColor Faded(GFXColor color, const Object& object)
{
    if (!IsSelected(object))
        color.SetA(0x80);
    return color;
}

Matrix44 Placed(const Vector3& position, const Quaternion& rotation, const Vector3& scale)
{
    Matrix44 model;
    model.Set(position, rotation, scale);
    return model;
}

} // namespace

bool RendererEditionManager::BeginSymbols(uint32_t flag)
{
    const SceneEditionManager* edition = m_scene ? m_scene->GetEditionManager() : nullptr;
    if (!edition || !edition->IsFlagSet(flag))
        return false;
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, false);
    m_device.GetInputs().jointMatrices.RemoveAll();
    return true;
}

bool RendererEditionManager::IsSymbolShown(const Object& object, bool exceptCamera) const
{
    if (!object.IsVisible() || (exceptCamera && &object == m_scene->GetCurrentCamera()))
        return false;
    const auto* view = m_camera ? m_camera->GetAttributes<ObjectCameraAttributes>() : nullptr;
    return !view || object.IsInFrustum(view->GetFrustum());
}

void RendererEditionManager::DrawSymbolMesh(Mesh mesh, const Matrix44& model, bool everySubset)
{
    const GFXMesh& shape = GetMesh(mesh);
    m_device.SetModelMatrix(model, nullptr);
    for (uint32_t i = 0; i < (everySubset ? shape.GetSubsetCount() : 1u); ++i) {
        if (const GFXMeshSubset* subset = shape.GetSubset(i)) {
            BindPlainGeometry(m_device, *subset, 1);
            m_device.DrawPrimitives();
        }
    }
}

void RendererEditionManager::DrawThreeRings(const Vector3& position, float scale)
{
    static const std::array<Quaternion, 3> kTurns{
        Quaternion(),
        Quaternion::FromAxisAngle(-Vector3::UnitY(), std::numbers::pi_v<float> / 2),
        Quaternion::FromAxisAngle(Vector3::UnitX(), std::numbers::pi_v<float> / 2),
    };
    for (const Quaternion& turn : kTurns)
        DrawSymbolMesh(Mesh::Circle, Placed(position, turn, (Vector3::One() * scale)));
}

GFXMaterial& RendererEditionManager::BindSymbolMaterial(Material material, uint8_t opacity)
{
    GFXMaterial& bound = GetMaterial(material);
    bound.SetOpacity(opacity);
    m_device.SetMaterial(&bound);
    return bound;
}

void RendererEditionManager::DrawColliderMesh(const Object& object)
{
    const auto* collider = object.GetAttributes<ObjectColliderAttributes>();
    // Colliders that follow their object's activation keep to its own look.
    const ShapeRenderer::FlatStyle style{.color = kColliderColor,
                                         .outlinePass = !collider || !collider->FollowsActivation(),
                                         .colorAsDiffuse = true,
                                         .depthBias = kColliderDepthBias};
    if (m_renderer && m_camera)
        m_renderer->GetShapeRenderer().DrawObjectFlat(*m_camera, object, style);
}

void RendererEditionManager::DrawColliderSymbols()
{
    if (!BeginSymbols(kShowColliders))
        return;
    SetupOverlayLight();
    m_device.GetInputs().ambientColor = kColliderAmbient;
    SceneObjectIterator objects(*m_scene);
    for (Object* object = objects.GetFirstObject(ObjectType::Collider); object; object = objects.GetNextObject()) {
        if (IsSymbolShown(*object, true))
            DrawColliderMesh(*object);
    }
}

void RendererEditionManager::DrawHighlightedObject()
{
    const SceneEditionManager* edition = m_scene->GetEditionManager();
    const Object* object = edition ? edition->GetHighlightedObject() : nullptr;
    if (!object)
        return;
    m_device.SetColorWriteEnable(true);
    m_device.SetDepthTestAndWriteEnable(true, false);
    m_device.GetInputs().jointMatrices.RemoveAll();
    SetupOverlayLight();
    m_device.GetInputs().ambientColor = kColliderAmbient;
    DrawColliderMesh(*object);
}

// The rectangle goes through the object's matrix, scale and all, as the reflector's own bounds do.
void RendererEditionManager::DrawReflectorSymbols()
{
    if (!BeginSymbols(kShowReflectors))
        return;
    SetupOverlayLight();
    m_device.GetInputs().ambientColor = kReflectorAmbient;
    SceneObjectIterator objects(*m_scene);
    for (Object* object = objects.GetFirstObject(ObjectType::Reflector); object; object = objects.GetNextObject()) {
        if (!IsSymbolShown(*object, true))
            continue;
        const Matrix44& matrix = object->GetTransform().GetGlobalMatrix();
        const Vector3& scale = object->GetTransform().GetScale();
        const std::array<Vector3, 4> corners{
            matrix.TransformPoint({-scale.x, -scale.y, 0}), matrix.TransformPoint({-scale.x, scale.y, 0}),
            matrix.TransformPoint({scale.x, scale.y, 0}), matrix.TransformPoint({scale.x, -scale.y, 0})};
        const GFXColor color = Faded(GFXColor(0x2020FFFF), *object);
        for (size_t i = 0; i < corners.size(); ++i)
            AddLineQuery(corners[i], corners[(i + 1) % corners.size()], color);
    }
}

void RendererEditionManager::DrawCameraSymbols()
{
    if (!BeginSymbols(kShowCameras))
        return;
    SceneObjectIterator objects(*m_scene);
    for (Object* object = objects.GetFirstObject(ObjectType::Camera); object; object = objects.GetNextObject()) {
        if (!IsSymbolShown(*object, true))
            continue;
        const Transform& transform = object->GetTransform();
        m_device.RemoveAllLights();
        const bool selected = IsSelected(*object);
        GFXMaterial& material = selected ? BindSymbolMaterial(Material::DarkGreyGlowing, kOpaque)
                                         : BindSymbolMaterial(Material::Black, kUnselected);
        const bool lit = material.Has(MaterialFlag::DynamicLighting);
        if (!selected)
            material.Set(MaterialFlag::DynamicLighting, false);
        DrawSymbolMesh(Mesh::Camera,
                       Placed(transform.GetTranslation(Space::Global), transform.GetRotation(Space::Global),
                              (Vector3::One() * 0.5f)),
                       true);
        material.Set(MaterialFlag::DynamicLighting, lit);
        material.SetOpacity(kOpaque);
    }
}

// The box keeps its size on screen at any distance.
void RendererEditionManager::DrawDummySymbols()
{
    if (!BeginSymbols(kShowDummies))
        return;
    const Object* camera = m_scene->GetCurrentCamera();
    const auto* view = camera ? camera->GetAttributes<ObjectCameraAttributes>() : nullptr;
    SceneObjectIterator objects(*m_scene);
    for (Object* object = objects.GetFirstObject({}); object; object = objects.GetNextObject()) {
        if (!IsSymbolShown(*object, false))
            continue;
        const Transform& transform = object->GetTransform();
        const Vector3 position = transform.GetTranslation(Space::Global);
        const float distance = camera ? camera->GetTransform().GetTranslation(Space::Global).DistTo(position) : 0;
        const float size = std::max(distance * (view ? view->GetViewHeightFactor() : 0) * 0.015f, 0.001f);
        m_device.RemoveAllLights();
        BindSymbolMaterial(Material::OliveGlowing, OpacityOf(*object));
        DrawSymbolMesh(Mesh::Box, Placed(position, transform.GetRotation(Space::Global), (Vector3::One() * size)));
        GetMaterial(Material::OliveGlowing).SetOpacity(kOpaque);
    }
}

void RendererEditionManager::DrawLightSymbols()
{
    if (!BeginSymbols(kShowLights))
        return;
    SceneObjectIterator objects(*m_scene);
    for (Object* object = objects.GetFirstObject(ObjectType::Light); object; object = objects.GetNextObject()) {
        const auto* light = object->GetAttributes<ObjectLightAttributes>();
        if (!light || !IsSymbolShown(*object, true))
            continue;
        m_device.SetColorWriteEnable(true);
        m_device.SetDepthTestAndWriteEnable(true, false);
        m_device.RemoveAllLights();
        const Material material = light->IsDynamic() ? Material::OliveGlowing : Material::BrownGlowing;
        BindSymbolMaterial(material, OpacityOf(*object));
        const Transform& transform = object->GetTransform();
        const Vector3 position = transform.GetTranslation(Space::Global);
        const Quaternion rotation = transform.GetRotation(Space::Global);
        if (light->GetType() == ObjectLightAttributes::Type::Point) {
            DrawThreeRings(position, light->GetScaledRange());
            DrawSymbolMesh(Mesh::Sphere, Placed(position, Quaternion(), (Vector3::One() * 0.2f)));
        } else if (light->GetType() == ObjectLightAttributes::Type::Directional) {
            // A rod along the light's -Z with a cone at its end.
            DrawSymbolMesh(Mesh::Cylinder, Placed(position, rotation, {0.1f, 0.1f, -0.7f}));
            Matrix44 head = Placed(position, rotation, Vector3::One());
            head.Translate({0, 0, -0.7f});
            head.Scale(0.2f, 0.2f, -0.3f);
            DrawSymbolMesh(Mesh::Cone, head);
        }
        GetMaterial(material).SetOpacity(kOpaque);
    }
}

void RendererEditionManager::DrawSensorSymbols()
{
    if (!BeginSymbols(kShowSensors))
        return;
    SceneObjectIterator objects(*m_scene);
    for (Object* object = objects.GetFirstObject(ObjectType::Sensor); object; object = objects.GetNextObject()) {
        const auto* sensors = object->GetAttributes<ObjectSensorAttributes>();
        if (!sensors || !IsSymbolShown(*object, true))
            continue;
        const Transform& transform = object->GetTransform();
        const Quaternion rotation = transform.GetRotation(Space::Global);
        for (const ObjectSensorAttributes::Sensor& sensor : sensors->GetSensors()) {
            const bool filled = (sensor.mode & kFilledVolume) != 0;
            if (sensor.shape == ObjectSensorAttributes::ShapeType::Box) {
                const Box box{sensor.centerOrMin * transform.GetScale(), sensor.max * transform.GetScale()};
                // Turned as the object is placed, which is the opposite of the quaternion's own turn.
                const auto turn = [&](const Vector3& v) {
                    return transform.LocalToGlobal(v, TransformParts::Direction());
                };
                const Vector3 center = turn(box.GetCenter()) + transform.GetTranslation(Space::Global);
                const Vector3 half = box.GetSize() * 0.5f;
                std::array<Vector3, 8> corners;
                for (uint32_t i = 0; i < 8; ++i) {
                    const Vector3 offset(i & 1 ? half.x : -half.x, i & 2 ? half.y : -half.y, i & 4 ? half.z : -half.z);
                    corners[i] = center + turn(offset);
                }
                const GFXColor color = Faded(GFXColor(0xFF00FFFF), *object);
                for (uint32_t i = 0; i < 8; ++i) {
                    for (const uint32_t axis : {1u, 2u, 4u}) {
                        if ((i & axis) == 0)
                            AddLineQuery(corners[i], corners[i | axis], color);
                    }
                }
                if (filled) {
                    BindSymbolMaterial(Material::PurpleGlowing, kFill);
                    DrawSymbolMesh(Mesh::QueryBox, Placed(center, rotation, box.GetSize()));
                }
            } else if (sensor.shape == ObjectSensorAttributes::ShapeType::Sphere) {
                const Sphere sphere = sensors->ComputeGlobalSphere(sensor);
                m_device.RemoveAllLights();
                BindSymbolMaterial(Material::PurpleGlowing, OpacityOf(*object));
                DrawThreeRings(sphere.center, sphere.radius);
                if (filled) {
                    GetMaterial(Material::PurpleGlowing).SetOpacity(kFill);
                    DrawSymbolMesh(Mesh::Sphere, Placed(sphere.center, Quaternion(), (Vector3::One() * sphere.radius)));
                }
            } else {
                break;
            }
            GetMaterial(Material::PurpleGlowing).SetOpacity(kOpaque);
        }
    }
}

void RendererEditionManager::DrawGroupSymbols()
{
    if (!BeginSymbols(kShowGroups))
        return;
    SceneObjectIterator objects(*m_scene);
    for (Object* object = objects.GetFirstObject(ObjectType::Group); object; object = objects.GetNextObject()) {
        if (!IsSymbolShown(*object, true))
            continue;
        const Vector3 position = object->GetTransform().GetTranslation(Space::Global);
        m_device.RemoveAllLights();
        GFXMaterial& material = BindSymbolMaterial(Material::GreenGlowing, OpacityOf(*object));
        DrawThreeRings(position, kSmallSymbol);
        material.SetOpacity(kFill);
        DrawSymbolMesh(Mesh::Sphere, Placed(position, Quaternion(), (Vector3::One() * kSmallSymbol)));
        material.SetOpacity(kOpaque);
    }
}

void RendererEditionManager::DrawOccluderSymbols()
{
    if (!BeginSymbols(kShowOccluders))
        return;
    SceneObjectIterator objects(*m_scene);
    for (Object* object = objects.GetFirstObject(ObjectType::Occluder); object; object = objects.GetNextObject()) {
        const auto* occluder = object->GetAttributes<ObjectOccluderAttributes>();
        if (!occluder || !IsSymbolShown(*object, true))
            continue;
        const Matrix44& matrix = object->GetTransform().GetGlobalMatrix();
        const GFXColor color = IsSelected(*object) ? GFXColor(0xFF00FFFF) : GFXColor(0x640064FF);
        for (const ObjectOccluderAttributes::Triangle& triangle : occluder->GetTriangles()) {
            const Vector3 a = matrix.TransformPoint(triangle[0]);
            const Vector3 b = matrix.TransformPoint(triangle[1]);
            const Vector3 c = matrix.TransformPoint(triangle[2]);
            AddLineQuery(a, b, color);
            AddLineQuery(b, c, color);
            AddLineQuery(a, c, color);
        }
    }
}

void RendererEditionManager::DrawSfxSymbols()
{
    if (!BeginSymbols(kShowSfx))
        return;
    SceneObjectIterator objects(*m_scene);
    for (Object* object = objects.GetFirstObject(ObjectType::Sfx); object; object = objects.GetNextObject()) {
        const auto* sfx = object->GetAttributes<ObjectSfxAttributes>();
        if (!sfx || !IsSymbolShown(*object, true))
            continue;
        const Transform& transform = object->GetTransform();
        const uint8_t opacity = OpacityOf(*object);
        for (const Owned<GFXParticleSystemInstance>& instance : sfx->GetParticleSystems()) {
            const GFXParticleSystem* system = instance ? instance->GetParticleSystem() : nullptr;
            if (!system)
                continue;
            const EmitterSettings& emitter = instance->GetSettings();
            const ParticleSettings& settings = system->GetSettings();
            const Vector3 position = transform.LocalToGlobal(emitter.translation);
            m_device.SetColorWriteEnable(true);
            m_device.SetDepthTestAndWriteEnable(true, false);
            m_device.RemoveAllLights();
            GFXMaterial& material = BindSymbolMaterial(Material::BlueGlowing, opacity);
            DrawThreeRings(position, kSmallSymbol);

            Quaternion own = emitter.rotation;
            own.w = -own.w;
            const Quaternion rotation = transform.GetRotation(Space::Global) * own;
            const float radius = settings.emitterParamB * transform.GetUniformScale();
            switch (settings.emitterType) {
            case EmitterType::Cone: {
                material.SetOpacity(uint8_t(std::clamp(opacity * 255 / 1020, 0, 255)));
                const float spread = std::min(std::tan(settings.emitterParamA), kMaxConeSpread);
                Matrix44 cone = Placed(position, rotation, {spread, spread, 1});
                cone.Translate({0, 0, -1});
                DrawSymbolMesh(Mesh::Cone, cone);
                break;
            }
            case EmitterType::Disc:
            case EmitterType::Ring:
                DrawSymbolMesh(Mesh::Circle, Placed(position, rotation, (Vector3::One() * radius)));
                break;
            case EmitterType::Sphere: DrawThreeRings(position, radius); break;
            default: break;
            }
            material.SetOpacity(kOpaque);
        }
        // A trail as the line between the two points of the object that it leaves behind.
        for (const Owned<GFXPolygonTrailInstance>& trail : sfx->GetTrails()) {
            if (!trail)
                continue;
            const Vector3 start = transform.LocalToGlobal(trail->GetAnchor0());
            const Vector3 end = transform.LocalToGlobal(trail->GetAnchor1());
            if (start == end)
                continue;
            m_device.SetColorWriteEnable(true);
            m_device.SetDepthTestAndWriteEnable(true, false);
            m_device.RemoveAllLights();
            GFXMaterial& material = BindSymbolMaterial(Material::BlueGlowing, opacity);
            DrawSymbolMesh(Mesh::Line, Placed(start, Quaternion(), end - start));
            material.SetOpacity(kOpaque);
        }
    }
}

void RendererEditionManager::DrawProjectorSymbols()
{
    if (!BeginSymbols(kShowProjectors))
        return;
    SceneObjectIterator objects(*m_scene);
    for (Object* object = objects.GetFirstObject(ObjectType::Projector); object; object = objects.GetNextObject()) {
        const auto* projector = object->GetAttributes<ObjectProjectorAttributes>();
        if (!projector || !IsSymbolShown(*object, true))
            continue;
        const Plane* planes = projector->GetFrustum().planes;
        constexpr std::array<std::pair<int, int>, 4> kSides{{{2, 1}, {2, 0}, {3, 0}, {3, 1}}};
        std::array<Vector3, 4> nearCorners;
        std::array<Vector3, 4> farCorners;
        for (size_t i = 0; i < kSides.size(); ++i) {
            const auto [first, second] = kSides[i];
            planes[5].ComputeIntersectionPoint(planes[first], planes[second], nearCorners[i]);
            planes[4].ComputeIntersectionPoint(planes[first], planes[second], farCorners[i]);
        }
        const GFXColor color = Faded(GFXColor(0x20FF20FF), *object);
        const Vector3 position = object->GetTransform().GetTranslation(Space::Global);
        for (const Vector3& corner : nearCorners)
            AddLineQuery(position, (position + corner) * 0.5f, color);
        for (size_t i = 0; i < 4; ++i) {
            AddLineQuery(nearCorners[i], nearCorners[(i + 1) % 4], color);
            AddLineQuery(farCorners[i], farCorners[(i + 1) % 4], color);
            AddLineQuery(nearCorners[i], farCorners[i], color);
        }
    }
}

} // namespace Corvane::EngineCore
