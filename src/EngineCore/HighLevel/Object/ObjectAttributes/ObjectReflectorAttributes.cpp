#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectReflectorAttributes.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"
#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionRefractionMap = 28;
constexpr uint8_t kVersionFog = 32;
constexpr uint8_t kVersionHeightFog = 34;

void TransferMap(File& file, Ref<GFXRenderMap>& map)
{
    String name = map ? map->GetNameForSave() : String();
    file.Transfer(name);
    if (!file.IsReadOnly() || name.IsEmpty())
        return;
    if (Ref<GFXRenderMap> loaded = Resource::GetFactory().GetReferencedResource<GFXRenderMap>(name))
        map = std::move(loaded);
    else
        Log::WarningF(LogCategory::LoadSave, "Could not load render map : '%s'", name.CStr());
}

void CopyAllButFogHeight(ObjectReflectorAttributes::View& to, ObjectReflectorAttributes::View from)
{
    from.fogHeight = to.fogHeight;
    to = from;
}

} // namespace

ObjectReflectorAttributes::ObjectReflectorAttributes(Object& owner) : ObjectAttributes(owner) {}

ObjectReflectorAttributes::~ObjectReflectorAttributes() = default;

void ObjectReflectorAttributes::SetReflectionMap(GFXRenderMap* map)
{
    m_reflectionMap = map;
}

void ObjectReflectorAttributes::SetRefractionMap(GFXRenderMap* map)
{
    m_refractionMap = map;
}

Plane ObjectReflectorAttributes::ComputePlane() const
{
    const Transform& transform = GetOwner().GetTransform();
    return Plane(-transform.GetZAxis(Space::Global), transform.GetTranslation(Space::Global));
}

bool ObjectReflectorAttributes::Load(File& file, uint8_t version)
{
    return Transfer(file, version);
}

bool ObjectReflectorAttributes::Save(File& file)
{
    return Transfer(file, Object::kRecordVersion);
}

bool ObjectReflectorAttributes::Transfer(File& file, uint8_t version)
{
    return TransferSection(file, [&] {
        file.Transfer(m_reflection.farDistance);
        if (version >= kVersionFog) {
            file.Transfer(m_refraction.farDistance, m_reflection.clearColor, m_refraction.clearColor,
                          m_reflection.fogColor, m_refraction.fogColor, m_reflection.fogDensity,
                          m_refraction.fogDensity);
        } else {
            m_refraction.farDistance = m_reflection.farDistance;
        }
        TransferMap(file, m_reflectionMap);
        if (version >= kVersionRefractionMap)
            TransferMap(file, m_refractionMap);
        if (version >= kVersionHeightFog)
            file.Transfer(m_options, m_reflection.fogHeight, m_refraction.fogHeight);
    });
}

bool ObjectReflectorAttributes::Copy(const Object& source)
{
    if (const auto* reflector = source.GetAttributes<ObjectReflectorAttributes>()) {
        m_reflectionMap = reflector->m_reflectionMap;
        m_refractionMap = reflector->m_refractionMap;
        CopyAllButFogHeight(m_reflection, reflector->m_reflection);
        CopyAllButFogHeight(m_refraction, reflector->m_refraction);
    }
    return true;
}

bool ObjectReflectorAttributes::SearchReferencedResources(ResourceSearch& search) const
{
    const bool added = search.Add(m_reflectionMap);
    return search.Add(m_refractionMap) || added;
}

bool ObjectReflectorAttributes::ComputeBoundingBox(Box& box) const
{
    // The transform scales the corners once more. Stored scenes have their reflectors sized for that.
    const Transform& transform = GetOwner().GetTransform();
    const Vector3 corner(transform.GetScale().x, transform.GetScale().y, 0.0f);
    box = transform.LocalToGlobal(Box{-corner, corner});
    return true;
}

} // namespace Corvane::EngineCore
