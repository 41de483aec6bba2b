#include "EngineCore/HighLevel/Object/ObjectAttributes/ObjectLightAttributes.h"

#include "EngineCore/HighLevel/Object/Object.h"
#include "EngineCore/HighLevel/Object/RecordSection.h"

namespace Corvane::EngineCore {

namespace {

constexpr uint8_t kVersionActiveFlag = 18;
constexpr uint8_t kVersionStaticFactors = 24;

} // namespace

float ObjectLightAttributes::GetScaledRange() const
{
    float range = kBaseRange;
    for (const Object* object = &GetOwner(); object; object = object->GetParent())
        range *= object->GetMeanScale();
    return range;
}

bool ObjectLightAttributes::Load(File& file, uint8_t version)
{
    return TransferSection(file, [&] {
        file >> m_type >> m_color >> m_flags;
        if (version < kVersionStaticFactors)
            m_flags.Clear(Flag::HasStaticFactors);
        if (version < kVersionActiveFlag)
            m_flags.Set(Flag::Active);
        if (HasFlag(Flag::HasStaticFactors))
            file >> m_staticFactors.first >> m_staticFactors.second;
    });
}

bool ObjectLightAttributes::Save(File& file)
{
    m_flags.Clear(IsDynamic() ? Flag::HasStaticFactors : Flag::CastsDynamicShadows);
    return TransferSection(file, [&] {
        file << m_type << m_color << m_flags;
        if (HasFlag(Flag::HasStaticFactors))
            file << m_staticFactors.first << m_staticFactors.second;
    });
}

bool ObjectLightAttributes::Copy(const Object& source)
{
    if (const auto* light = source.GetAttributes<ObjectLightAttributes>()) {
        m_type = light->m_type;
        m_flags = light->m_flags;
        m_color = light->m_color;
        m_staticFactors = light->m_staticFactors;
    }
    return true;
}

bool ObjectLightAttributes::ComputeBoundingBox(Box& box) const
{
    const bool bounded = m_type == Type::Point;
    box = bounded ? Box::Around({GetOwner().GetTransform().GetTranslation(Space::Global), GetScaledRange()}) : Box();
    return bounded;
}

} // namespace Corvane::EngineCore
