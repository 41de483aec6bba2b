// Which casters and receivers belong to which light.
#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"
#include "EngineCore/HighLevel/Rendering/ObjectDrawing.h"
#include "EngineCore/HighLevel/Rendering/Shadows/RendererShadowManager.h"
#include "EngineCore/LowLevel/Graphics/Meshes/GFXMeshInstance.h"

namespace Corvane::EngineCore {

namespace {

// As Euler angles, each from one face of a point light to the next.
constexpr Vector3 kFaceTurns[] = {
    {}, {0, Math::kHalfPi, 0}, {0, Math::kHalfPi, 0}, {0, Math::kHalfPi, 0}, {Math::kHalfPi, 0, 0}, {Math::kPi, 0, 0},
};

// Of at least one object.
Box Enclose(std::span<Object* const> objects)
{
    Box box = objects.front()->GetBoundingBox();
    for (const Object* object : objects)
        box.Extend(object->GetBoundingBox());
    return box;
}

} // namespace

bool RendererShadowManager::BuildShadowSources(const ScenePass& pass)
{
    m_sourceCount = 0;
    for (const Object* light : m_lights) {
        const ObjectLightAttributes::Type type = light->GetAttributes<ObjectLightAttributes>()->GetType();
        if (type == ObjectLightAttributes::Type::Point && IsDesktopBackEnd())
            AddPointLightSources(pass, *light);
        if (type != ObjectLightAttributes::Type::Directional)
            continue;

        const Quaternion rotation = light->GetTransform().GetRotation(Space::Global);
        ShadowSource* source = AddSource(pass, *light, ShadowSource::Kind::Directional, rotation);
        if (source && m_cascadesActive) {
            const float maxDistance = pass.scene.GetEnvironment().quality.dynamicShadowsMaxDistance;
            source->FitCascades(pass, Enclose(m_receivers),
                                {m_cascadeCount, m_mapSize, maxDistance, m_constantSampling});
        } else if (source) {
            source->FitSingleMap();
        }
    }
    return m_sourceCount != 0;
}

void RendererShadowManager::AddPointLightSources(const ScenePass& pass, const Object& light)
{
    Quaternion rotation = light.GetTransform().GetRotation(Space::Global);
    for (const Vector3& turn : kFaceTurns) {
        rotation *= Quaternion::FromEulerAngles(turn.x, turn.y, turn.z);
        if (ShadowSource* source = AddSource(pass, light, ShadowSource::Kind::PointFace, rotation))
            source->FitSingleMap();
    }
}

// Null when none of its shadows could be seen.
ShadowSource* RendererShadowManager::AddSource(const ScenePass& pass, const Object& light, ShadowSource::Kind kind,
                                               const Quaternion& rotation)
{
    if (m_sourceCount == m_sources.GetCount() && m_sources.AddEmpty() == kNoIndex)
        return nullptr;

    ShadowSource& source = m_sources[m_sourceCount];
    source.kind = kind;
    source.range = light.GetAttributes<ObjectLightAttributes>()->GetScaledRange();
    source.position = light.GetTransform().GetTranslation(Space::Global);
    source.rotation = rotation;
    source.direction = rotation.Conjugate().TransformVector(-Vector3::UnitZ());
    source.receivers.RemoveAll();

    const float minScreenSize = pass.scene.GetEnvironment().quality.shadowCasterMinScreenSize;
    source.casters.RemoveAll();
    for (Object* caster : m_casters) {
        const Box& box = caster->GetBoundingBox();
        if (pass.view.ComputeScreenSize(box) > minScreenSize && source.ReachesView(box, pass, m_scratch))
            source.casters.Add(caster);
    }
    if (source.casters.IsEmpty())
        return nullptr;

    source.castersBox = Enclose(source.casters);
    ++m_sourceCount;
    return &source;
}

bool RendererShadowManager::BuildReceiverEntries(const ScenePass& pass)
{
    m_receiverEntries.RemoveAll();
    for (Object* receiver : m_receivers)
        AddReceiverEntries(pass, *receiver);
    return !m_receiverEntries.IsEmpty();
}

// The first source that reaches the receiver makes its entries, and the others share them.
void RendererShadowManager::AddReceiverEntries(const ScenePass& pass, Object& receiver)
{
    GFXMeshInstance* instance = FindMeshInstance(receiver);
    if (!instance)
        return;

    const auto makeEntries = [&] {
        const float screenSize = pass.view.ComputeScreenSize(receiver.GetBoundingBox());
        const GFXMesh& mesh = *instance->GetMesh();
        for (uint32_t i = 0; i < mesh.GetSubsetCount(); ++i) {
            GFXMeshSubset* subset = mesh.GetSubset(i);
            if (ShowsWith(*instance, i, MaterialFlag::ReceivesDynamicShadows) &&
                IsSubsetInFrustum(*subset, receiver.GetTransform(), pass.GetFrustum()))
                m_receiverEntries.Add(
                    {.object = &receiver, .instance = instance, .subset = subset, .screenSize = screenSize});
        }
    };

    const uint32_t first = m_receiverEntries.GetCount();
    for (ShadowSource& source : std::span(m_sources.GetData(), m_sourceCount)) {
        if (!receiver.IsInFrustum(source.receiverFrustum))
            continue;
        if (m_receiverEntries.GetCount() == first)
            makeEntries();
        for (uint32_t entry = first; entry < m_receiverEntries.GetCount(); ++entry)
            source.receivers.Add(entry);
    }
}

} // namespace Corvane::EngineCore
