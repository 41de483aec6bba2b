#include "EngineCore/HighLevel/HUD/HUDTree.h"

#include "EngineCore/LowLevel/Graphics/Textures/GFXRenderMap.h"
#include "EngineCore/LowLevel/Resource/ResourceFactory.h"

namespace Corvane::EngineCore {

bool HUDTree::SetComponentOffscreenOutput(HUDElement& component, std::string_view renderMapName)
{
    if (!Owns(&component) || component.GetParent())
        return false;
    if (renderMapName.empty()) {
        const bool attached = !IsRoot(component);
        DetachFromOutput(component);
        return attached && IsRoot(component);
    }

    const Owned<HUDOutput>* held = m_outputs.Get(renderMapName);
    if (held && (*held)->components.Contains(&component))
        return false;
    const Ref<GFXRenderMap> renderMap =
        held ? nullptr : Resource::GetFactory().GetResource<GFXRenderMap>(renderMapName);
    if (!held && !renderMap)
        return false;
    // One output at a time. Leaving one may destroy it, which moves the others in the table.
    DetachFromOutput(component);
    Owned<HUDOutput>* output = m_outputs.Get(renderMapName);
    if (!output) {
        Owned<HUDOutput> created = renderMap ? MakeOwned<HUDOutput>() : nullptr;
        if (!created || !m_outputs.Add(renderMapName, std::move(created)))
            return false;
        output = m_outputs.Get(renderMapName);
        (*output)->renderMap = renderMap;
    }
    if ((*output)->components.Add(&component) == kNoIndex) {
        if ((*output)->components.IsEmpty())
            DestroyOutputAt(m_outputs.SearchIndex(renderMapName));
        return false;
    }
    RemoveRoot(component);
    return true;
}

// Back to the end of the root components, unsorted, so that it is drawn above the others until the next sort.
void HUDTree::DetachFromOutput(HUDElement& component)
{
    for (uint32_t i = 0; i < m_outputs.GetCount(); ++i) {
        Array<HUDElement*>& components = m_outputs.GetAt(i)->components;
        if (!components.Remove(&component))
            continue;
        // A component in an output is never also a root.
        m_roots.Append(component);
        if (components.IsEmpty())
            DestroyOutputAt(i);
        return;
    }
}

void HUDTree::DestroyOutputAt(uint32_t index)
{
    if (index >= m_outputs.GetCount())
        return;
    for (HUDElement* component : m_outputs.GetAt(index)->components)
        m_roots.Append(*component);
    m_outputs.RemoveAt(index);
}

void HUDTree::DestroyAllOutputs()
{
    while (!m_outputs.IsEmpty())
        DestroyOutputAt(0);
}

} // namespace Corvane::EngineCore
