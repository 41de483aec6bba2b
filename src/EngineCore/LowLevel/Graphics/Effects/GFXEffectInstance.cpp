#include "EngineCore/LowLevel/Graphics/Effects/GFXEffectInstance.h"

#include "EngineCore/LowLevel/Core/Math/Saturate.h"
#include "EngineCore/LowLevel/Core/Math/Transform.h"

#include <algorithm>

namespace Corvane::EngineCore {

Vector3 GFXEffectInstance::ToWorld(const Vector3& point) const
{
    return m_transform ? m_transform->LocalToGlobal(point) : point;
}

uint32_t GFXEffectInstance::DrawSampleIndex(uint32_t count)
{
    return std::min(Saturate<uint32_t>(Math::Rand(1.0f, float(count - 1))), count - 1);
}

void GFXEffectInstance::BlendBoundingBox(const Box& sampled, float blend)
{
    blend = Math::Clamp01(blend);
    const Box shrunk = {Math::Lerp(m_boundingBox.min, sampled.min, blend),
                        Math::Lerp(m_boundingBox.max, sampled.max, blend)};
    m_boundingBox = sampled;
    m_boundingBox.Extend(shrunk);
}

} // namespace Corvane::EngineCore
