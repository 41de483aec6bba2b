#include "EngineCore/HighLevel/Rendering/VisibleSet.h"

#include "EngineCore/HighLevel/Model/ObjectModel.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectSfxAttributes.h"
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectShapeAttributes.h"
#include "EngineCore/HighLevel/Rendering/FrustumLanes.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/HighLevel/Rendering/Renderer.h"
#include "EngineCore/HighLevel/Scene/ShapeLookAhead.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXParticleSystemInstance.h"
#include "EngineCore/LowLevel/Graphics/Effects/GFXPolygonTrailInstance.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

#include <algorithm>
#include <bit>

namespace Corvane::EngineCore {

namespace {

constexpr ObjectTypes kDrawnTypes{ObjectType::Shape, ObjectType::Light, ObjectType::Sfx, ObjectType::Reflector,
                                  ObjectType::Projector};

// Above any material's, so that occluders are in the depth buffer when the queries are issued.
constexpr uint32_t kOccluderPriority = 256;

constexpr uint64_t MakeKey(uint32_t high, uint32_t low)
{
    return uint64_t(high) << 32 | low;
}

// The bits of floats that are not negative sort as their values do. NaN counts as 0.
uint32_t GetDistanceOrder(float sqrDistance)
{
    return sqrDistance > 0 ? std::bit_cast<uint32_t>(sqrDistance) : 0;
}

template <class Entry>
void SortByKey(Array<Entry>& list)
{
    std::sort(list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
}

bool IsBlended(const RenderInfo& info, auto materialBlends, float time)
{
    if (info.opacity < 1 || materialBlends())
        return true;
    if (!info.instance->HasOverriddenParams())
        return false;

    const GFXMeshInstance::OverriddenParams& overrides = info.instance->GetOverriddenParams(info.subsetIndex);
    const GFXTexture* baseMap = info.instance->GetOverriddenBaseMapTexture(info.subsetIndex, time);
    return (baseMap && baseMap->HasAlphaChannel()) || (overrides.opacityFactor > 0 && overrides.opacity < 1);
}

bool IsBatchable(const RenderInfo& info, float fade)
{
    const GFXMeshInstance& instance = *info.instance;
    return !info.material->Has(MaterialFlag::DynamicLighting) &&
           info.vertices->GetVertexCount() <= ShapeBatch::kMaxSubsetVertices && fade >= 1 &&
           !instance.HasLightMap(info.subsetIndex) && !instance.HasOverriddenParams() && !instance.GetSkinningData();
}

} // namespace

class VisibleSet::Builder {
public:
    Builder(VisibleSet& set, const ScenePass& pass) : m_set(set), m_pass(pass) {}

    // Once for every object of the scene.
    [[gnu::always_inline]] inline void Add(Object& object);

private:
    // On the path of every shape.
    [[gnu::always_inline]] inline bool ShowsInPass(const Object& object) const;
    bool IsInVisibleSector(const Object& object) const;
    bool IsOccluded(const Object& object) const
    {
        return m_mayBeOccluded && !object.HasFlag(ObjectFlag::NeverCulled) && m_occlusion.IsOccluded(object);
    }
    // From inside, the box that a query draws would seem hidden.
    void OfferForOcclusionQuery(Object& object) const
    {
        if (m_queriesOcclusion && !object.HasFlag(ObjectFlag::NeverCulled) && !object.GetBoundingBox().IsInside(m_eye))
            m_occlusion.AddCandidate(object);
    }

    [[gnu::always_inline]] inline void AddShape(Object& object, float fade);
    [[gnu::always_inline]] inline void AddMesh(Object& object, GFXMeshInstance& instance, float fade, bool wholeInView);
    [[gnu::always_inline]] inline bool CullSubset(const RenderInfo& info, bool wholeInView);
    void AddLight(Object& object, float fade);
    void AddEffects(Object& object, float fade);
    // Neighbours in the scene mostly share their materials and meshes, which do not change while the set is built.
    bool Blends(const GFXMaterial& material)
    {
        if (&material != m_lastMaterial) {
            m_lastMaterial = &material;
            m_lastMaterialBlends = material.UseColorOrAlphaBlending();
        }
        return m_lastMaterialBlends;
    }
    bool IsCentreInMesh(const GFXMeshSubset& subset, const GFXMesh& mesh)
    {
        if (&subset != m_lastSubset) {
            m_lastSubset = &subset;
            m_lastSubsetCentreInMesh = mesh.GetBoundingBox().IsInside(subset.GetBoundingBox().GetCenter());
        }
        return m_lastSubsetCentreInMesh;
    }

    VisibleSet& m_set;
    const ScenePass& m_pass;
    Renderer& m_renderer = m_set.m_renderer;
    const GFXDevice& m_device = m_renderer.GetDevice();
    RendererShadowManager& m_shadows = m_renderer.GetShadowManager();
    RendererOcclusionManager& m_occlusion = m_renderer.GetOcclusionManager();
    const Frustum& m_frustum = m_pass.GetFrustum();
    const FrustumLanes m_frustumLanes{m_frustum};
    const Vector3 m_eye = m_pass.GetEye();
    const bool m_mainView = m_pass.IsMainView();
    // What the device can do, and its time for animated maps, hold for the whole pass.
    const bool m_drawsProjectors = m_device.GetCapabilities().supportsProjectors;
    const bool m_drawsMergedBuffers = m_device.GetCapabilities().mergedInstanceBuffers;
    const bool m_sortsByMaterial = m_device.GetCapabilities().preferMaterialOrder;
    const float m_time = m_device.GetCurrentTime();
    // Neither changes while the set is built.
    const bool m_queriesOcclusion = m_mainView && m_occlusion.TakesCandidates();
    const bool m_mayBeOccluded = m_occlusion.MayOccludeAny();
    const SceneSectorManager& m_sectors = m_pass.scene.GetSectorManager();
    const int32_t m_eyeSector = m_pass.GetEyeSector();
    // From no sector, and in a scene without any, every sector is in sight.
    const bool m_sectorless = uint32_t(m_eyeSector) >= m_sectors.GetSectors().size();
    const GFXMaterial* m_lastMaterial = nullptr;
    bool m_lastMaterialBlends = false;
    const GFXMeshSubset* m_lastSubset = nullptr; // of one mesh only
    bool m_lastSubsetCentreInMesh = false;
};

void VisibleSet::Clear()
{
    m_opaque.Clear();
    m_transparent.Clear();
    m_curves.RemoveAll();
    m_emitters.RemoveAll();
    m_trails.RemoveAll();
    m_lighting.Clear();
}

void VisibleSet::Build(const ScenePass& pass)
{
    Clear();
    m_opaque.Begin();
    m_transparent.Begin();
    if (pass.IsMainView())
        m_renderer.GetOcclusionManager().CollectResults();

    Builder builder(*this, pass);
    pass.scene.GetObjects().ForEach([&](Object& object) { builder.Add(object); }, ShapeLookAhead{});

    m_opaque.Sort();
    m_transparent.Sort();
    SortByKey(m_emitters);
}

void VisibleSet::Builder::Add(Object& object)
{
    if (!object.GetTypes().HasAny(kDrawnTypes) || !ShowsInPass(object))
        return;
    // Most objects are roots without distance clipping.
    const float fade =
        object.HasParent() || object.HasFlag(ObjectFlag::DistanceClipping) ? GetClippingFade(object) : 1.0f;
    if (!(fade > 0))
        return;

    if (object.HasType(ObjectType::Reflector) && m_mainView && object.IsInFrustum(m_frustum))
        OfferForOcclusionQuery(object);
    if (object.HasType(ObjectType::Shape) && IsInVisibleSector(object))
        AddShape(object, fade);
    if (object.HasType(ObjectType::Light))
        AddLight(object, fade);
    if (object.HasType(ObjectType::Sfx) && IsInVisibleSector(object))
        AddEffects(object, fade);
    if (object.HasType(ObjectType::Projector) && m_drawsProjectors && object.IsInFrustum(m_frustum))
        m_set.m_lighting.AddProjector(object, fade);
}

bool VisibleSet::Builder::ShowsInPass(const Object& object) const
{
    const ObjectModel* model = object.GetModel();
    if ((model && model->IsLoading()) || !object.IsVisible())
        return false;
    if (!m_pass.reflector)
        return true;
    return m_pass.Is(ReflectorView::Kind::Reflection) ? object.IsReflectable() : object.IsRefractable();
}

bool VisibleSet::Builder::IsInVisibleSector(const Object& object) const
{
    return object.HasFlag(ObjectFlag::NeverCulled) || m_sectorless ||
           m_sectors.AreSectorsMutuallyVisible(object.GetSector(), m_eyeSector);
}

void VisibleSet::Builder::AddShape(Object& object, float fade)
{
    const auto& shape = *object.GetAttributes<ObjectShapeAttributes>();
    GFXMeshInstance* instance = shape.GetMeshInstance();

    // A shadow may fall into the view from outside it.
    const bool hasShadows = m_mainView && instance && instance->GetOpacity() != 0;
    if (hasShadows && instance->GetShadowCastingMaterialCount() != 0)
        m_shadows.AddCaster(object);
    // As Object::ClassifyInFrustum does: the sphere holds the box.
    Frustum::Containment inView = m_frustumLanes.Classify(object.GetBoundingSphere());
    if (inView == Frustum::Containment::Intersecting && !m_frustum.IsInside(object.GetBoundingBox()))
        inView = Frustum::Containment::Outside;
    if (inView == Frustum::Containment::Outside)
        return;

    if (m_mainView && instance && instance->GetRenderFlags().Has(MeshRenderFlag::Occluder))
        m_occlusion.MarkOccluderVisible();
    else
        OfferForOcclusionQuery(object);
    if (IsOccluded(object))
        return;

    if (hasShadows && instance->GetShadowReceivingMaterialCount() != 0)
        m_shadows.AddReceiver(object);
    if (instance && instance->GetMesh())
        AddMesh(object, *instance, fade, inView == Frustum::Containment::Inside);
    for (const GFXCurve& curve : shape.GetCurves())
        m_set.m_curves.Add({&object, &curve, fade});
}

void VisibleSet::Builder::AddMesh(Object& object, GFXMeshInstance& instance, float fade, bool wholeInView)
{
    const GFXMesh& mesh = *instance.GetMesh();
    // The eye is where the camera of the view is.
    const Sphere& bounds = object.GetBoundingSphere();
    const float sqrDistance = m_eye.SqrDistTo(bounds.center);
    const uint32_t distance = GetDistanceOrder(sqrDistance);
    // The second halves of the keys, whose low bits the number of gathering fills.
    const uint64_t nearestFirst = MakeKey(distance, 0), farthestFirst = MakeKey(~distance, 0);

    RenderInfo info{.object = &object,
                    .instance = &instance,
                    .screenSize = m_pass.view.ComputeScreenSize(bounds.radius, sqrDistance),
                    .opacity = instance.GetOpacity() / 255.0f * fade};

    for (uint32_t i = 0; i < mesh.GetSubsetCount(); ++i) {
        info.subsetIndex = i;
        info.subset = mesh.GetSubset(i);
        info.vertices = m_drawsMergedBuffers ? instance.GetRuntimeVB(i) : info.subset->GetVB();
        if (!info.vertices || info.vertices->GetVertexCount() == 0 || CullSubset(info, wholeInView))
            continue;

        info.material = instance.GetMaterial(i) ? instance.GetMaterial(i) : &m_renderer.GetDefaultMaterial();
        info.batchable = IsBatchable(info, fade);

        uint32_t priority = info.material->GetRenderPriority();
        const auto materialBlends = [&] { return Blends(*info.material); };
        if (IsBlended(info, materialBlends, m_time)) {
            info.key = {MakeKey(~priority, 0), farthestFirst};
            m_set.m_transparent.Add(info);
        } else {
            if (instance.GetRenderFlags().Has(MeshRenderFlag::Occluder))
                priority = kOccluderPriority;
            const uint32_t material = m_sortsByMaterial ? info.material->GetSerialNumber() : 0;
            info.key = {MakeKey(~priority, material), nearestFirst};
            m_set.m_opaque.Add(info);
        }
    }
}

// True when nothing of the subset is in view. With a culling tree, the instance keeps the triangles that are.
bool VisibleSet::Builder::CullSubset(const RenderInfo& info, bool wholeInView)
{
    GFXMeshInstance& instance = *info.instance;
    const Transform& transform = info.object->GetTransform();

    // Skinned meshes and billboards are not where their boxes say. The subset test passes when the centre of the
    // subset's box is in view, and the object's bounds hold the mesh's box.
    const bool rigid = !instance.GetSkinningData() && !instance.IsBillboard();
    const bool centreInView = wholeInView && IsCentreInMesh(*info.subset, *instance.GetMesh());
    if (rigid && !centreInView && !IsSubsetInFrustum(*info.subset, transform, m_frustum))
        return true;

    const GFXIndexBuffer* inView = instance.GetRuntimeDynamicIB(info.subsetIndex);
    if (!inView)
        return false;
    return !instance.UpdateRuntimeDynamicIB(info.subsetIndex, m_frustum, &transform.GetInverseGlobalMatrix()) ||
           inView->GetDrawCount() == 0;
}

void VisibleSet::Builder::AddLight(Object& object, float fade)
{
    const auto& light = *object.GetAttributes<ObjectLightAttributes>();
    if (!light.IsDynamic() || !light.IsActive())
        return;
    if (light.GetType() != ObjectLightAttributes::Type::Directional && !object.IsInFrustum(m_frustum))
        return;

    m_set.m_lighting.AddLight(object, fade);
    if (m_mainView && light.HasFlag(ObjectLightAttributes::Flag::CastsDynamicShadows))
        m_shadows.AddLight(object);
}

void VisibleSet::Builder::AddEffects(Object& object, float fade)
{
    if (!object.IsInFrustum(m_frustum))
        return;
    OfferForOcclusionQuery(object);
    if (IsOccluded(object))
        return;

    const auto& effects = *object.GetAttributes<ObjectSfxAttributes>();
    for (const Owned<GFXParticleSystemInstance>& emitter : effects.GetParticleSystems()) {
        const GFXParticleSystem* system = emitter->GetParticleSystem();
        if (!system || emitter->GetParticleCount() == 0)
            continue;
        const uint32_t priority = system->GetSettings().renderOrder;
        m_set.m_emitters.Add({MakeKey(~priority, m_set.m_emitters.GetCount()), &object, emitter.get(), fade});
    }

    // Trails have no priorities, and so need no sorting.
    for (const Owned<GFXPolygonTrailInstance>& trail : effects.GetTrails()) {
        if (trail->GetPointCount() != 0)
            m_set.m_trails.Add({m_set.m_trails.GetCount(), &object, trail.get(), fade});
    }
}

} // namespace Corvane::EngineCore
