#include "EngineCore/HighLevel/Rendering/SceneLighting.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectProjectorAttributes.h"
#include "EngineCore/LowLevel/Graphics/GFXDevice/GFXDevice.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshSubset.h"

namespace Corvane::EngineCore {

namespace {

bool IsBelow(const Object& object, const Object* ancestor)
{
    for (const Object* link = object.GetParent(); link; link = link->GetParent()) {
        if (link == ancestor)
            return true;
    }
    return false;
}

} // namespace

bool SceneLighting::Reach::Includes(const Object& shape) const
{
    return shapes && (!onlyParent || &shape == parent) && (!onlyBelowParent || IsBelow(shape, parent));
}

bool SceneLighting::Light::Touches(const Object& object, const GFXMeshSubset& subset) const
{
    const Vector3& position = record.vector;
    const Sphere& sphere = object.GetBoundingSphere();
    const float sqrDistance = position.SqrDistTo(sphere.center);
    if (sqrDistance > (range + sphere.radius) * (range + sphere.radius))
        return false;
    if (sqrDistance <= range * range)
        return true;

    // Out of range of any one face of the subset's box is out of range of all that is in it.
    const Matrix44& toWorld = object.GetTransform().GetGlobalMatrix();
    const Vector3 pastMin = toWorld.TransformPoint(subset.GetBoundingBox().min) - position;
    const Vector3 pastMax = position - toWorld.TransformPoint(subset.GetBoundingBox().max);
    for (size_t axis = 0; axis < 3; ++axis) {
        const Vector3 normal = toWorld.GetRow(axis).Normalized();
        if (normal.DotProduct(pastMin) > range || normal.DotProduct(pastMax) > range)
            return false;
    }
    return true;
}

void SceneLighting::Clear()
{
    m_lights.RemoveAll();
    m_projectors.RemoveAll();
}

void SceneLighting::AddLight(const Object& object, float fade)
{
    using Flag = ObjectLightAttributes::Flag;
    const auto& attributes = *object.GetAttributes<ObjectLightAttributes>();

    Light light;
    light.record.color = attributes.GetColor() * fade;
    if (IsBlack(light.record.color))
        return;

    switch (attributes.GetType()) {
    case ObjectLightAttributes::Type::Point:
        light.range = attributes.GetScaledRange();
        light.record.kind = GFXLight::Kind::Point;
        light.record.vector = object.GetTransform().GetTranslation(Space::Global);
        light.record.inverseRange = Math::InvIfNotNull(light.range);
        break;
    case ObjectLightAttributes::Type::Directional:
        light.record.kind = GFXLight::Kind::Directional;
        light.record.vector = object.GetTransform().GetDirection(Space::Global);
        break;
    default: return;
    }

    light.reach = {.parent = object.GetParent(),
                   .onlyParent = attributes.HasFlag(Flag::LightsOnlyParent),
                   .onlyBelowParent = attributes.HasFlag(Flag::LightsOnlyBelowParent),
                   .shapes = !attributes.HasFlag(Flag::SparesShapes),
                   .terrain = !attributes.HasFlag(Flag::SparesTerrain)};
    m_lights.Add(light);
}

void SceneLighting::SetupLights(GFXDevice& device, auto applies) const
{
    uint32_t count = 0;
    for (const Light& light : m_lights) {
        if (!applies(light))
            continue;
        device.AddLight(light.record);
        if (++count == kMaxLightsPerDraw)
            return;
    }
}

void SceneLighting::SetupObjectLights(GFXDevice& device, const Object& object, const GFXMeshSubset& subset) const
{
    SetupLights(device, [&](const Light& light) {
        return light.reach.Includes(object) && (light.IsDirectional() || light.Touches(object, subset));
    });
}

bool SceneLighting::LightsEveryShapeAlike() const
{
    return std::ranges::all_of(m_lights, [](const Light& light) {
        const Reach& reach = light.reach;
        return !reach.shapes || (light.IsDirectional() && !reach.onlyParent && !reach.onlyBelowParent);
    });
}

void SceneLighting::SetupBoxLights(GFXDevice& device, const Box& box) const
{
    SetupLights(device, [&](const Light& light) {
        return light.reach.terrain &&
               (light.IsDirectional() || box.Intersect(Sphere{light.record.vector, light.range}));
    });
}

void SceneLighting::AddProjector(const Object& object, float fade)
{
    using Option = ObjectProjectorAttributes::Option;
    const auto& attributes = *object.GetAttributes<ObjectProjectorAttributes>();
    GFXColor color = attributes.GetColor();
    if (color.GetA() == 0 || !attributes.GetMap())
        return;
    color.SetA(Saturate<uint8_t>(color.GetA() * fade));

    m_projectors.Add({.record = {.view = object.GetTransform().GetInverseGlobalMatrix(),
                                 .projection = attributes.GetProjectionMatrix(),
                                 .nearDistance = attributes.GetLens().minClipDistance,
                                 .farDistance = attributes.GetLens().maxClipDistance,
                                 .color = color,
                                 .kind = attributes.GetBlendKind(),
                                 .map = attributes.GetMap()},
                      .object = &object,
                      .reach = {.parent = object.GetParent(),
                                .onlyParent = attributes.HasOption(Option::ParentOnly),
                                .onlyBelowParent = attributes.HasOption(Option::ParentDescendantsOnly),
                                .shapes = !attributes.HasOption(Option::SkipsShapes),
                                .terrain = !attributes.HasOption(Option::SkipsTerrain)}});
}

bool SceneLighting::SetupProjectors(GFXDevice& device, const Box& box, auto applies) const
{
    bool added = false;
    for (const auto& [record, object, reach] : m_projectors) {
        if (applies(reach) && object->GetBoundingBox().Intersect(box) &&
            object->template GetAttributes<ObjectProjectorAttributes>()->GetFrustum().IsInside(box)) {
            device.AddProjector(record);
            added = true;
        }
    }
    return added;
}

bool SceneLighting::SetupObjectProjectors(GFXDevice& device, const Object& object) const
{
    return SetupProjectors(device, object.GetBoundingBox(), [&](const Reach& reach) { return reach.Includes(object); });
}

bool SceneLighting::SetupBoxProjectors(GFXDevice& device, const Box& box) const
{
    return SetupProjectors(device, box, [](const Reach& reach) { return reach.terrain; });
}

} // namespace Corvane::EngineCore
