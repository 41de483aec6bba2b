#include "EngineCore/LowLevel/Graphics/Effects/GFXEffectResource.h"

#include "EngineCore/LowLevel/Core/Log.h"
#include "EngineCore/LowLevel/Graphics/Textures/GFXTexture.h"
#include "EngineCore/LowLevel/Resource/ResourceField.h"

namespace Corvane::EngineCore {

GFXEffectResource::GFXEffectResource(Type type) : Resource(type)
{
    SetSavable(true);
}

GFXEffectResource::~GFXEffectResource() = default;

void GFXEffectResource::SetTexture(GFXTexture* texture)
{
    m_texture = texture;
}

bool GFXEffectResource::Reload()
{
    m_texture = nullptr;
    return Load();
}

bool GFXEffectResource::GetReferencedResources(ResourceSearch& search) const
{
    return search.Add(m_texture);
}

void GFXEffectResource::TransferTexture(File& file)
{
    if (!file.IsReadOnly()) {
        file << m_texture;
    } else if (const auto name = file.Read<String>(); !name.IsEmpty()) {
        m_texture = GetFactory().GetReferencedResource<GFXTexture>(name);
        if (!m_texture)
            Log::Warning(LogCategory::LoadSave, "Could not load texture");
    }
}

} // namespace Corvane::EngineCore
